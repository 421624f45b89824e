#pragma once
// "Edit frame…": one frame's identifier, period, data bytes, enable flag
// and rules in a small dialog.  OK checks the fields (frame_fields.h); a
// refusal keeps the dialog open with its message, so nothing typed is lost.

#include <QDialog>

#include "frame_fields.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TFrameDialog : public QDialog {
 public:
  TFrameDialog(const TFrameContent& frame, bool enabled, QWidget* parent = nullptr);

  QLineEdit* IdEdit;
  QCheckBox* ExtendedBox;  // 29-bit
  QSpinBox* PeriodEdit;    // milliseconds
  QLineEdit* DataEdit;
  QCheckBox* EnabledBox;
  QCheckBox* FdBox;   // a CAN FD frame
  QCheckBox* BrsBox;  // FD only: bit-rate switching
  QLineEdit* RulesEdit;
  QLabel* MessageLabel;  // why OK was refused; empty otherwise
  QDialogButtonBox* Buttons;

  // The frame and flag as accepted (after OK went through).
  const TFrameContent& Frame() const { return frame_; }
  bool Enabled() const { return enabled_; }

  void accept() override;

 private:
  TFrameFields Fields() const;

  TFrameContent frame_;
  bool enabled_ = false;
};

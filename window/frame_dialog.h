#pragma once
// "Edit frame…": one frame's identifier, period, data bytes, enable flag,
// rules, and how it is sent (at its period, on a frame heard, while an
// identifier is silent) with what it follows, in a small dialog.  OK checks
// the fields (frame_fields.h, trigger_fields.h) and then the trigger against
// the frame and its database; a refusal keeps the dialog open with its
// message, so nothing typed is lost.

#include <QDialog>
#include <functional>
#include <string>

#include "frame_fields.h"
#include "trigger_fields.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TFrameDialog : public QDialog {
 public:
  // check: "" when the frame may be sent so, else why not (a trigger that
  // cannot work with this frame or its database).
  using TCheck = std::function<std::string(const TFrameContent&, const TTriggerWords&)>;
  TFrameDialog(const TFrameContent& frame, bool enabled, const TTriggerWords& triggers = {}, TCheck check = {},
               QWidget* parent = nullptr);

  QLineEdit* IdEdit;
  QCheckBox* ExtendedBox;  // 29-bit
  QSpinBox* PeriodEdit;    // milliseconds
  QLineEdit* DataEdit;
  QCheckBox* EnabledBox;
  QCheckBox* FdBox;   // a CAN FD frame
  QCheckBox* BrsBox;  // FD only: bit-rate switching
  QLineEdit* RulesEdit;
  QComboBox* SentBox;         // at its period, on a frame heard, while silent
  QLineEdit* TriggerEdit;     // the identifier (with a mask) or a signal's condition
  QLineEdit* PatternEdit;     // the data bytes it waits for, ** for any
  QSpinBox* DelayEdit;        // milliseconds from the trigger to the answer
  QSpinBox* SilenceEdit;      // milliseconds of silence
  QLineEdit* FollowsEdit;     // what it follows
  QLabel* MessageLabel;  // why OK was refused; empty otherwise
  QDialogButtonBox* Buttons;

  // The frame and flag as accepted (after OK went through).
  const TFrameContent& Frame() const { return frame_; }
  bool Enabled() const { return enabled_; }
  const TTriggerWords& Triggers() const { return triggers_; }

  void accept() override;

 private:
  TFrameFields Fields() const;
  TTriggerFields TriggerFieldsShown() const;
  void ShowSentOn();
  void CreateTriggerControls(const TTriggerFields& fields);

  TFrameContent frame_;
  bool enabled_ = false;
  TTriggerWords triggers_;
  TCheck check_;
};

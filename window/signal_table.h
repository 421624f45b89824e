#pragma once
// The signal table: a window of its own beside the main window, which keeps
// its fixed width, showing the signals of the frame selected in the grid
// (signal_view.h) and following it as the selection and the frame's bytes
// change.  It stays open while the operator works in the grid.
//
// A value typed into the Value column (Enter applies it, Escape leaves it)
// or a name chosen in the Named column's drop-down is handed to OnSet; what
// comes back is shown in the status line under the table: the value the
// bits now stand for (rounded where it had to be), or in red why it was
// refused.  Signals that cannot be set in the frame as it stands (another
// multiplexor value's, a counter's or checksum's) are greyed, their
// tooltip says why.

#include <QWidget>
#include <functional>
#include <string>

#include "signal_view.h"

class QLabel;
class QTableWidget;
class QComboBox;

class TSignalTable : public QWidget {
 public:
  enum Column { kName, kValue, kNamed, kRaw, kRange, kColumns };

  explicit TSignalTable(QWidget* owner);

  // Shows the view; rows whose text is unchanged are left alone, so that an
  // edit under way or an open drop-down is not disturbed by a refresh.
  void Show(const TSignalView& view);
  const TSignalView& Shown() const { return view_; }

  // Sets signal `row` of the frame shown to the text (a physical value or
  // a name); returns "" with what was set, or the refusal, as the status
  // line shows it.
  struct TOutcome {
    bool Ok = false;
    std::string Text;
  };
  std::function<TOutcome(int frame, int row, const std::string& text)> OnSet;

  QLabel* Header;
  QTableWidget* Table;
  QLabel* Status;

  // The Named column's drop-down of a row, or nullptr for a signal without
  // a value table.
  QComboBox* NamedBox(int row) const;

  // Hands a value to OnSet as the editors do, and shows the outcome.
  void Set(int row, const std::string& text);

 private:
  void Rebuild();
  void Fill(int row);
  void ShowOutcome(const TOutcome& outcome);

  TSignalView view_;
};

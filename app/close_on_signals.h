#pragma once
// The window ends on the signals with which a desktop or a terminal ends a
// program (its terminal closed: SIGHUP; Ctrl+C there: SIGINT; the session
// ending: SIGTERM) as when the operator closes it: the settings and the
// template are written, a run is shut down and its log written.  Only a
// repeated SIGINT or SIGTERM while the close goes on ends the program at
// once.  A signal that was ignored when the program started (nohup) stays
// ignored.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TCloseOnSignals : public QObject {
 public:
  // close closes the window as the operator would, asking nothing (there
  // may be nobody to answer).
  explicit TCloseOnSignals(std::function<void()> close);
  ~TCloseOnSignals() override;
  TCloseOnSignals(const TCloseOnSignals&) = delete;
  TCloseOnSignals& operator=(const TCloseOnSignals&) = delete;

 private:
  void Arrived();

  std::function<void()> close_;
  QSocketNotifier* notifier_ = nullptr;
  bool closing_ = false;
};

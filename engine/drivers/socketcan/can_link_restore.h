#pragma once
// Putting a CAN interface back as a run found it: down again if the run
// brought it up, then its bit timing and CAN FD as they were.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "can_link.h"

struct TCanLinkChange {
  std::string Name;
  TCanLink Found;              // as read before the change
  bool BroughtUp = false;      // the run brought it up
  bool TimingChanged = false;  // the run set its bit timing
  bool FdChanged = false;      // and CAN FD's bit with it
};

// Puts the interface back; 0, or the errno of the change that failed.  An
// interface gone meanwhile has nothing left to put back; one that others
// brought up again keeps its timing.
int PutBackCanLink(const TCanLinkChange& change);

// The commands that do the same by hand, for root:
// "ip link set can0 down; ip link set can0 type can bitrate 500000 fd off".
std::string PutBackCommand(const TCanLinkChange& change);

// The changes of interfaces not yet put back, for the whole process, so
// that a program ended at once (a second Ctrl+C) still puts them back, or
// says how.  A change is noted before it is made, and noting and making it
// are one step against every put-back: the put-back at the program's end
// finds a change either made in full or not begun, and once it has begun
// no change begins any more, so that nothing is brought up after it.  Only
// an attempt's bring-up and shut-down take these steps, never the
// transmit loop.
class TCanLinkChanges {
 public:
  using TPutBack = std::function<int(const TCanLinkChange&)>;
  // How long the put-back at the end waits for a change under way: the
  // kernel answers at once; one that does not must not keep the program
  // from ending.
  static constexpr std::chrono::milliseconds kChangeWait{1000};

  explicit TCanLinkChanges(TPutBack putBack = PutBackCanLink) : putBack_(std::move(putBack)) {}

  // Notes the change, in place of any earlier one of the same name, and
  // makes it (make: 0 or the errno of the change; a change that failed
  // stays noted, as it may have been made in part).  ECANCELED, with
  // nothing noted or made, once the program is ending.
  int Make(const TCanLinkChange& change, const std::function<int()>& make);
  // Puts the change back and forgets it: 0, or the errno of the change
  // that failed.
  int PutBack(const TCanLinkChange& change);
  // From the path that ends the program at once: puts back every change
  // still noted, and refuses every change after; a line for each that
  // could not be put back, naming the interface and the commands.
  std::vector<std::string> PutBackAll();

 private:
  // Waits until no change or put-back is under way and takes the turn;
  // gives it to the next.
  void TakeTurn(std::unique_lock<std::mutex>& lock);
  void GiveTurn();

  TPutBack putBack_;
  std::mutex mutex_;  // over the fields below, never held while the kernel is asked
  std::condition_variable turnGiven_;
  bool underWay_ = false;  // a change or a put-back
  bool ending_ = false;
  std::vector<TCanLinkChange> noted_;
};

// The process's changes.
TCanLinkChanges& NotedCanLinkChanges();

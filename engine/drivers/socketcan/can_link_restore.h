#pragma once
// Putting a CAN interface back as a run found it: down again if the run
// brought it up, then its bit timing and CAN FD as they were.  The changes
// not yet put back are noted for the whole process, so that a program
// ended at once (a second Ctrl+C) still puts them back, or says how.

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

// The change of the interface is noted, in place of any earlier one of
// the same name; forgotten once it is put back.
void NoteCanLinkChange(const TCanLinkChange& change);
void ForgetCanLinkChange(const std::string& name);

// From the path that ends the program at once: puts back every change
// still noted; a line for each that could not be, naming the interface
// and the commands.
std::vector<std::string> PutBackNotedCanLinks();

#pragma once
// Where a driver puts what it hears of the bus: every frame it reads that
// is not the confirmation it waits for (other nodes' frames, another
// program's, its own read late), the controller's error frames, and the
// port's reports.  The worker implements it: the frame goes into the
// receive record's ring and, with the CAN log on, into the log.  It is
// called on the worker's thread, in the order the frames were read, and
// must never wait.

#include "bus_frame.h"
#include "bus_status.h"

class TBusSink {
 public:
  virtual ~TBusSink() = default;
  virtual void Heard(const TBusFrame& frame) = 0;
  virtual TBusStatus& Status() = 0;
};

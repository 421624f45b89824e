#pragma once
// The command line's reader of what a run sees on the bus: a thread of its
// own takes the frames from the receive record's ring, keeps those the
// filter passes, counts the received ones per identifier for the summary,
// and writes every one to the receive file (if any) as a line.  The worker
// never waits for it: when it falls behind, the ring's oldest frames are
// lost, and counted.  A file that cannot be written any more (a full disk,
// a reader that went away) is said once; the run goes on, and the frames
// from then on are counted as not written.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bus_filter.h"
#include "bus_ring.h"
#include "bus_table.h"
#include "frame_decode.h"
#include "headless_options.h"

struct TReceiveWriterSetup {
  TBusFilter Filter;
  int Fd = -1;           // the receive file's descriptor; -1: none (the summary only)
  std::string FileName;  // as messages name it
  std::string Port;      // the word of the candump lines
  TReceiveFormat Format = TReceiveFormat::Candump;
  // For decoded lines; held by the thread, which may outlive the writer.
  std::shared_ptr<const TMessageIndex> Messages;
  // At the end, a file that takes nothing for this long is given up.
  double StuckSeconds = 5.0;
};

// How the receive file and the summary fared.
struct TReceiveTally {
  uint64_t Received = 0;   // data and remote frames from the bus that the filter passed
  uint64_t Lost = 0;       // frames the ring had overwritten before the thread came to them
  uint64_t Written = 0;    // lines written whole to the file
  uint64_t Unwritten = 0;  // lines for the file that were not (after a failed write)
  int WriteError = 0;      // the errno of the write that failed; 0: none
  bool GivenUp = false;    // the file stopped taking anything at the end
};

class TReceiveWriter {
 public:
  // Starts the thread, which reads the frames put into the ring from now
  // on.
  TReceiveWriter(const TBusRing& ring, TReceiveWriterSetup setup);
  ~TReceiveWriter();
  TReceiveWriter(const TReceiveWriter&) = delete;
  TReceiveWriter& operator=(const TReceiveWriter&) = delete;

  // Once the worker has put in its last frame: takes what is left and
  // ends the thread.  A file whose reader takes nothing for the setup's
  // StuckSeconds is given up (said once), and the thread left to itself.
  TReceiveTally Finish();

  // The received frames per identifier, after a Finish that did not give
  // up (empty otherwise).
  const TBusTable& Table() const;
  // What the writer has to say since it was last asked (a file that can
  // no longer be written), for the command line's thread to print.
  std::vector<std::string> News();

 private:
  struct TState;
  void Run();

  // Shared with the thread, which may outlive the writer when its file
  // stops taking anything.
  std::shared_ptr<TState> state_;
  std::thread thread_;
};

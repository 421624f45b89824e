#include "run_receiving.h"

#include <set>

#include "adapter_kinds.h"
#include "database_binding.h"
#include "dbc_reader.h"
#include "frame_log.h"
#include "receive_summary.h"

struct TRunReceiving::TDatabases {
  std::vector<TDbcRead> Read;
  TMessageIndex Index;
};

namespace {

// The command line's one record: like the link block it lives as long as
// the process, since a writer given up at the end may still be reading
// its ring.
TReceiveRecord& CommandLineRecord() {
  static TReceiveRecord* const record = new TReceiveRecord;
  return *record;
}

}  // namespace

bool TRunReceiving::Prepare(const THeadlessOptions& options, const std::vector<TTemplateFrame>& frames,
                            TTemplateDatabases& templateDatabases, std::string& error,
                            std::vector<std::string>& notes) {
  options_ = options;
  port_ = CandumpPortName(options.Port);
  if (options.NoReceive) return true;
  databases_ = std::make_shared<TDatabases>();
  std::vector<TDbcRead>& read = databases_->Read;
  for (const std::string& path : options.Databases) {
    read.push_back(ReadDbcFile(path));
    if (!read.back().Ok()) {
      error = read.back().Error;
      return false;
    }
  }
  // The databases the template's frames are bound to decode too, after
  // those named, each read afresh for the writer, which keeps it.
  std::set<std::string> bound;
  for (const TTemplateFrame& frame : frames) {
    if (!BindingOf(frame.Tail).Bound()) continue;
    const TBoundMessage message = templateDatabases.Find(frame.Tail);
    if (message.Database == nullptr || !bound.insert(message.File).second) continue;
    if (TDbcRead again = ReadDbcFile(message.File); again.Ok()) read.push_back(std::move(again));
  }
  for (const TDbcRead& database : read) databases_->Index.Add(database.Database);
  if (options.ReceiveFormat == TReceiveFormat::Decoded && databases_->Index.Empty()) {
    error = "--receive-format decoded needs the messages of a database to decode with: --database FILE, or a "
            "template made from one";
    return false;
  }
  if (options.ReceivePath && !OpenReceiveFile(*options.ReceivePath, file_, error)) return false;
  if (options.ReceivePath && !KindHears(options.AdapterKind))
    notes.push_back(KindName(options.AdapterKind) +
                    " adapters cannot receive: the receive file gets the run's own frames only");
  record_ = &CommandLineRecord();
  record_->Wanted.store(true, std::memory_order_release);
  // The summary is of the frames received; the run's own are the receive
  // file's alone.
  record_->WantedOwn.store(options.ReceivePath.has_value(), std::memory_order_release);
  return true;
}

void TRunReceiving::Start() {
  if (record_ == nullptr) return;
  TReceiveWriterSetup setup;
  setup.Filter = options_.Filter.value_or(TBusFilter{});
  setup.Fd = options_.ReceivePath ? file_.Fd : -1;
  setup.FileName = file_.Name;
  setup.Port = port_;
  setup.Format = options_.ReceiveFormat.value_or(TReceiveFormat::Candump);
  setup.Messages = std::shared_ptr<const TMessageIndex>(databases_, &databases_->Index);
  writer_ = std::make_unique<TReceiveWriter>(record_->Ring, std::move(setup));
}

std::vector<std::string> TRunReceiving::News() { return writer_ ? writer_->News() : std::vector<std::string>{}; }

std::vector<std::string> TRunReceiving::Finish(TRunOutcome& outcome, std::vector<std::string>& news) {
  if (!writer_) return {};
  const TReceiveTally tally = writer_->Finish();
  news = writer_->News();
  // A writer given up may still be in a write to the file: it keeps it.
  if (tally.GivenUp) file_.Owned = false;
  std::vector<std::string> lines;
  const TReceiveLosses lost{.Kernel = record_->Status.KernelDrops.load(std::memory_order_relaxed),
                            .Ring = tally.Lost,
                            .Port = record_->Status.PortDrops.load(std::memory_order_relaxed)};
  if (options_.ReceivePath) {
    outcome.ReceiveFile = file_.Name;
    outcome.ReceiveError = tally.WriteError;
    outcome.ReceiveUnwritten = tally.Unwritten;
    outcome.ReceiveGivenUp = tally.GivenUp;
    outcome.ReceiveLost = LossText(lost);
    outcome.ReceiveLostAny = lost.Kernel + lost.Ring + lost.Port != 0;
  }
  // What the bus brought, for a port that heard it: a run that never got
  // to hear anything has nothing to sum up.
  const bool heard = outcome.ReachedExchange || tally.Received != 0;
  if (record_->Ability.load(std::memory_order_acquire) == TReceiveAbility::Receiving && heard && !tally.GivenUp) {
    const std::vector<std::string> summary =
        ReceiveSummary(writer_->Table(), tally.Received, record_->Status, lost, &databases_->Index);
    lines.insert(lines.end(), summary.begin(), summary.end());
  }
  return lines;
}

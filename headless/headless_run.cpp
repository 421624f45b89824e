#include "headless_run.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "adapter_kinds.h"
#include "bit_timing.h"
#include "bus_load_text.h"
#include "can_fd_start.h"
#include "can_interface.h"
#include "can_link_restore.h"
#include "command_line_program.h"
#include "files_folder.h"
#include "headless_options.h"
#include "link_block.h"
#include "listen_run.h"
#include "os_message.h"
#include "process_start.h"
#include "run_control.h"
#include "run_monitor.h"
#include "run_outcome.h"
#include "run_receiving.h"
#include "run_report.h"
#include "run_triggers.h"
#include "status_text.h"
#include "template_databases.h"
#include "template_run.h"
#include "template_table.h"
#include "usage.h"
#include "virtual_port.h"

namespace {

// Static, as the window's is: the worker holds on to it until its last
// step, and a second Ctrl+C ends the program without waiting for that.
TLinkBlock CommandLineBlock;
TTriggerRecord CommandLineTriggers;

using TClock = std::chrono::steady_clock;

// The worker polls every 20 ms; this watches a little faster, and shows
// what it sees at the window's 100 ms rate.
constexpr std::chrono::milliseconds kPollPeriod{10};
constexpr int kPollsPerTick = 10;

int UsageError(const std::string& message) {
  PrintUsageError(message);
  return kExitUsage;
}

int Refused(const std::string& message) {
  Say(message);
  return kExitUsage;
}

// A hang-up (SIGHUP) ends the run as Ctrl+C does; signals ignored when the
// program started (nohup, a script's background job) stay ignored.
sigset_t EndSignals() { return HeededSignals({SIGINT, SIGTERM, SIGHUP}); }

// Only a repeated request of the operator ends the program at once: a
// terminal that hangs up sends SIGHUP twice within a millisecond, and the
// end of --seconds is no request of the operator's at all.
bool IsOperatorRequest(int signal) { return signal == SIGINT || signal == SIGTERM; }

// The folder for the log files, with its trailing '/'; "" with a message
// in error when the one asked for cannot take them.
std::string LogFolder(const THeadlessOptions& options, std::string& error) {
  if (!options.LogDir) {
    const TFilesFolder files = ChooseFilesFolder(ProgramFolder());
    if (!files.Error.empty()) Say(files.Error);
    return files.Path;
  }
  const std::string& dir = *options.LogDir;
  std::error_code ignored;
  if (!std::filesystem::is_directory(dir, ignored)) {
    error = "the log folder " + dir + " does not exist";
    return "";
  }
  if ((options.AdapterLog || options.CanLog) && access(dir.c_str(), W_OK) != 0) {
    error = "log files cannot be written into " + dir + ": " + SystemMessage(static_cast<uint32_t>(errno));
    return "";
  }
  return WithSlash(dir);
}

// What Start does in the window: the parameters, then the command word.
void StartRun(TLinkBlock& block, const THeadlessOptions& options, const TTemplateRun& run) {
  PublishRunParams(block, {.PortName = options.Port,
                           .Rto = 1000,
                           .CanBaud = run.CanBaud,
                           .SamplePoint = run.SamplePoint,
                           .SjwPercent = run.SjwPercent,
                           .AdapterLog = options.AdapterLog,
                           .CanLog = options.CanLog,
                           .AdapterKind = options.AdapterKind,
                           .LogFormat = options.LogFormat.value_or(TLogFormat::Pellarin),
                           .PreciseTiming = options.PreciseTiming,
                           .DataBaud = options.DataBitRate.value_or(0),
                           .DataSamplePoint = options.DataSamplePoint});
  block.Command.store(cmdAlive | cmdRun, std::memory_order_release);
}

// The load the enabled frames plan, before anything goes out; a warning
// when they need more than the bus carries, and the run goes ahead.
TPlannedLoad TellBusLoad(const TLinkBlock& block, uint32_t canBaud, uint32_t dataBitRate) {
  const TPlannedLoad load =
      PlannedLoadOf(block, AdapterBitRate(canBaud).value_or(canBaud), dataBitRate, &CommandLineTriggers);
  std::fprintf(stderr, "%s\n", BusLoadLine(load).c_str());
  if (const std::string warning = BusLoadWarning(load); !warning.empty())
    Say("warning: " + warning);
  return load;
}

// Frames due while the link is away are lost: a run asked to end then has
// not done all it was asked to.
void NoteLinkAtEnd(const TLinkBlock& block, TRunOutcome& outcome) {
  outcome.InExchangeAtEnd = block.State.load(std::memory_order_relaxed) == lsExchange;
  outcome.StatusAtEnd = StatusText(block).value_or("?");
  outcome.ErrorsAtEnd = ErrorText(block);
}

// What ends a run besides a second request: the signals, the seconds, a
// stop line of the control input.  And what the receive file's writer has
// to say meanwhile.
struct TEnds {
  sigset_t Signals;
  std::optional<double> Seconds;
  TRunControl* Control = nullptr;
  TRunReceiving* Receiving = nullptr;
};

// Waits one poll period for a signal; steers the run meanwhile until it is
// ending.  The signal, SIGTERM for a stop line, or 0.
int NextRequest(const TEnds& ends, bool ending) {
  const timespec wait{0, std::chrono::nanoseconds(kPollPeriod).count()};
  const int signal = sigtimedwait(&ends.Signals, nullptr, &wait);
  if (signal > 0) return signal;
  // Once the run is ending its control input is left unread: a second stop
  // of a script must not end the program before the shut-down.
  return !ending && ends.Control && ends.Control->Poll() ? SIGTERM : 0;
}

// Watches the run until the worker has ended.  The run ends as a close of
// the window ends it (the adapter shut down, the log written) once the
// seconds are up or a signal or a stop line comes; a second SIGINT or
// SIGTERM ends the program.  Notes in outcome how the link stood when the
// end was asked.
void Watch(TLinkBlock& block, const TEnds& ends, TRunMonitor& monitor, TRunOutcome& outcome) {
  const TClock::time_point start = TClock::now();
  bool ending = false;
  bool operatorAsked = false;
  for (int poll = 0;; ++poll) {
    const int signal = NextRequest(ends, ending);
    const double elapsed = std::chrono::duration<double>(TClock::now() - start).count();
    if (IsOperatorRequest(signal) && std::exchange(operatorAsked, true)) {
      monitor.Finish();
      Say("ended at once");
      // The worker is left where it is, but an interface this run set up is
      // not left up with the run's timing, nor brought up after this.
      for (const std::string& line : NotedCanLinkChanges().PutBackAll()) Say(line);
      _exit(128 + signal);
    }
    if (!ending && (signal > 0 || (ends.Seconds && elapsed >= *ends.Seconds))) {
      ending = true;
      NoteLinkAtEnd(block, outcome);
      RequestWorkerEnd(block);
    }
    monitor.Poll();
    if (ends.Receiving)
      for (const std::string& news : ends.Receiving->News()) monitor.Print(Said(news));
    const bool done = ending && block.Command.load(std::memory_order_acquire) == stWorkerDone;
    if (done || poll % kPollsPerTick == 0) monitor.Tick(elapsed);
    if (done) return;
  }
}

// The table on standard output (on standard error when standard output
// carries the frames received); the errno when it did not get there whole
// (a full disk, a reader that went away).
int WriteTable(const std::string& table, std::FILE* out) {
  errno = 0;
  const bool written = std::fwrite(table.data(), 1, table.size(), out) == table.size();
  if (std::fflush(out) == 0 && written && !std::ferror(out)) return 0;
  return errno != 0 ? errno : EIO;
}

// The control input named by --control, if any; false with a message in
// error when it cannot be opened.
bool OpenControl(const THeadlessOptions& options, std::unique_ptr<TControlInput>& input, std::string& error) {
  if (!options.ControlPath) return true;
  input = TControlInput::Open(*options.ControlPath, error);
  return input != nullptr;
}

// An enabled FD frame on an interface that cannot take it as it is now;
// false with the message, which names the first such frame, in error.
bool FdLinkAllows(const THeadlessOptions& options, const TTemplateRun& run, std::string& error) {
  for (const TTemplateFrame& frame : run.Frames) {
    if (!frame.Enabled || !frame.Fd) continue;
    const std::string refusal = CanFdStartRefusal(options.Port, "the frame with " + FrameIdText(frame.CanId),
                                                  run.CanBaud, options.DataBitRate.value_or(0));
    if (refusal.empty()) return true;
    error = TemplateLabel(options.TemplatePath) + ", line " + std::to_string(frame.Line) + ": " + refusal + ".";
    return false;
  }
  return true;
}

// The rest of the receive file written, what its writer had to say, and
// the summary of what was received.
void TellWhatWasHeard(TRunReceiving& receiving, TRunOutcome& outcome) {
  std::vector<std::string> news;
  const std::vector<std::string> summary = receiving.Finish(outcome, news);
  for (const std::string& line : news) Say(line);
  for (const std::string& line : summary) std::fprintf(stderr, "%s\n", line.c_str());
}

std::vector<uint32_t> SentCounts(const TLinkBlock& block) {
  std::vector<uint32_t> sent;
  for (int i = 0; i < block.MessageCount; ++i) sent.push_back(block.Messages[i].SentCount.load());
  return sent;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments) {
  THeadlessOptions options;
  std::string error;
  if (!ParseHeadlessOptions(arguments, options, error)) return UsageError(error);
  if (options.Help || options.Version) return PrintHelpOrVersion(options.Help);
  // Decided here, once: a CAN interface that goes away during the run is
  // waited for as one.
  const bool canInterface = IsCanInterfaceName(options.Port);
  if (canInterface && options.KindGiven)
    return UsageError("--kind does not apply to " + options.Port +
                      ", a CAN network interface, which is spoken to through SocketCAN");
  if (canInterface) options.AdapterKind = akSocketCan;
  const bool listening = options.ListensOnly();
  const std::optional<TTemplateRun> run =
      listening ? ListenRun(options, error) : ReadTemplateRun(options.TemplatePath, error, options.AdapterKind);
  if (!run) return Refused(error);
  if (canInterface && !FdLinkAllows(options, *run, error)) return Refused(error);
  // Frames made from a database: what of their databases is gone or changed.
  TTemplateDatabases databases(listening ? std::string() : TemplateFolderOf(options.TemplatePath));
  for (const std::string& note : BindingNotes(databases, run->Frames)) Say("note: " + note);
  if (run->CanBaud != 0)
    if (const std::string note = KindBitRateNote(options.AdapterKind, run->CanBaud); !note.empty())
      Say("note: " + note + ".");
  const std::string logFolder = LogFolder(options, error);
  if (logFolder.empty()) return Refused(error);
  std::unique_ptr<TControlInput> controlInput;
  if (!OpenControl(options, controlInput, error)) return Refused(error);
  TRunReceiving receiving;
  std::vector<std::string> notes;
  if (!receiving.Prepare(options, run->Frames, databases, error, notes)) return Refused(error);
  for (const std::string& note : notes) Say("note: " + note + ".");
  // Triggers answer what the run hears: none without receiving.
  const bool hearing = receiving.Record() != nullptr;
  if (!ArmRunTriggers(options.TemplatePath, options.AdapterKind, hearing, *run, databases, CommandLineTriggers,
                      CommandLineBlock.Wake, error))
    return Refused(error);

  // Blocked before any other thread exists, so that every thread inherits
  // the mask and the signals wait for the watch loop.
  TEnds ends{.Signals = EndSignals(), .Seconds = options.Seconds};
  pthread_sigmask(SIG_BLOCK, &ends.Signals, nullptr);

  TLinkBlock& block = CommandLineBlock;
  block.Command.store(stWorkerDone, std::memory_order_release);
  block.ExeDir = logFolder;
  FillMessageTable(block, run->Frames);
  // A run that only listens plans no load.
  const TPlannedLoad load =
      listening ? TPlannedLoad{} : TellBusLoad(block, run->CanBaud, options.DataBitRate.value_or(0));
  // The writer reads from the run's first frame on.
  receiving.Start();
  StartProgramWorker(block, receiving.Record(), &CommandLineTriggers);
  StartRun(block, options, *run);

  TRunMonitor monitor(block, stderr, isatty(STDERR_FILENO) == 1, load);
  std::optional<TRunControl> control;
  if (controlInput)
    control.emplace(block, std::move(controlInput), [&monitor](const std::string& message) {
      monitor.Print(Said(message));
    });
  if (control) control->UseSignalFrames(SignalFramesOf(run->Frames, databases));
  if (control)
    control->UseTriggers(ControlTriggersOf(CommandLineTriggers, hearing ? &receiving.Record()->Ring : nullptr,
                                           options.Port, options.AdapterKind, hearing));
  ends.Control = control ? &*control : nullptr;
  ends.Receiving = &receiving;
  TRunOutcome outcome;
  Watch(block, ends, monitor, outcome);
  monitor.Finish();
  outcome.ReachedExchange = monitor.ReachedExchange();
  TellWhatWasHeard(receiving, outcome);

  // As the frames stand at the end, after the control input's edits.  A
  // run that only listens sent nothing to count.
  if (!listening)
    outcome.TableError = WriteTable(FrameTable(TableFrames(block, TLoadedTemplate{}), SentCounts(block)),
                                    receiving.WritesStandardOutput() ? stderr : stdout);
  outcome.LastError = monitor.LastError();
  outcome.LogWriteError = block.LogWriteError.load(std::memory_order_relaxed);
  outcome.LogFolder = block.ExeDir;
  std::vector<std::string> lines;
  for (const std::string& note : UnansweredNotes(CommandLineTriggers, block)) Say(note);
  const int status = ExitStatusOf(outcome, lines);
  for (const std::string& line : lines) Say(line);
  return status;
}

#include "usage.h"

#include <cstdio>

#include "command_line_program.h"

namespace {

// The synopsis, its continuation lines under the first option.
std::string Synopsis(const TCommandLineProgram& program) {
  const std::string name = program.Name;
  const std::string head = "usage: " + name + " ";
  const std::string more(head.size(), ' ');
  const std::string other(std::string("usage: ").size(), ' ');
  return head + program.RunWords + "--port PORT --template FILE [--kind ostrik|varnel|slcan]\n" +
         more + "[--seconds S] [--adapter-log] [--can-log] [--log-dir DIR]\n" +
         more + "[--control FILE] [--log-format pellarin|candump|asc]\n" +
         more + "[--precise-timing] [--data-bit-rate N] [--data-sample-point P]\n" +
         more + "[--receive FILE] [--filter SPEC] [--no-receive]\n" +
         more + "[--database FILE]... [--receive-format candump|decoded]\n" +
         other + name + " " + program.RunWords + "--port PORT --receive FILE [--bit-rate N] ...\n" +
         other + name + " --template-from RECORDING [--bit-rate N]\n" +
         other + name + " --template-from DATABASE.dbc [--node NAME] [--bit-rate N]\n" +
         other + name + " --help | --version\n";
}

constexpr const char* kBody =
    "Sends the frames of one template through a serial CAN adapter or a SocketCAN\n"
    "network interface without a window, as Start in the window does, until S\n"
    "seconds have passed or SIGINT (Ctrl+C), SIGTERM or SIGHUP comes, or a stop line\n"
    "(--control); then the adapter is shut down and the log file written, as Stop\n"
    "does.  A second Ctrl+C (or SIGTERM) while it winds down ends it at once.\n"
    "Signals ignored at the start (nohup) stay ignored; a reader of its output that\n"
    "goes away ends nothing.\n"
    "\n"
    "  --port PORT      the port as typed into COM: a device path (/dev/ttyUSB0, or a\n"
    "                   stable /dev/serial/by-id/... name) or a bare name under /dev/\n"
    "                   (ttyUSB0); --port \"Virtual adapter\" runs the built-in\n"
    "                   emulated adapter of the chosen kind, and pellarin-emu's\n"
    "                   options may follow the name to rehearse an adapter's ways\n"
    "                   and faults (\"Virtual adapter --replies none\"); a CAN\n"
    "                   network interface by its name (can0, vcan0, slcan0), which\n"
    "                   the frames are written to through SocketCAN\n"
    "  --template FILE  a template file as the window reads them: bit rate, sample\n"
    "                   point and SJW from its lines 1 to 3, the frames and their\n"
    "                   enable flags from line 8 on; it is never written, and may\n"
    "                   be a pipe (/dev/stdin, <(...))\n"
    "  --kind KIND      the adapter kind: ostrik (the default), varnel, or slcan\n"
    "                   (serial-line CAN: CANable, USBtin, CANtact and their kin);\n"
    "                   not for a CAN network interface\n"
    "  --seconds S      end after S seconds (fractions allowed); without it the run\n"
    "                   goes on until a signal ends it\n"
    "  --adapter-log    log every command to the adapter and its reply (ALOG)\n"
    "  --can-log        log every CAN frame sent (CLOG)\n"
    "  --log-dir DIR    write the log files into DIR; else where the window writes\n"
    "                   them\n"
    "  --control FILE   steer the run with commands read from FILE (- for standard\n"
    "                   input, or a named pipe that writers may open and close in\n"
    "                   turn, or a file), one a line, each applied at once as an\n"
    "                   edit in the window is, at the frame's next transmission:\n"
    "                     data N HH HH ...   frame N's data bytes (0 to 8 pairs; an\n"
    "                                        FD frame up to 64, in CAN FD's lengths)\n"
    "                     id N IIIIIIII      frame N's identifier, as in a template\n"
    "                                        (bit 31: 29-bit)\n"
    "                     period N MS        frame N's period, 0 to 65535 ms\n"
    "                     enable N 1|0       frame N on or off\n"
    "                     kind N classic|fd|fd+brs\n"
    "                                        frame N classic or CAN FD (+BRS)\n"
    "                     signal N NAME VALUE  signal NAME of frame N, a frame\n"
    "                                        made from a database, to VALUE: a\n"
    "                                        physical value or a name of its\n"
    "                                        value table\n"
    "                     signal MESSAGE NAME VALUE  the same, the frame named by\n"
    "                                        its message\n"
    "                     stop               end the run as SIGTERM does\n"
    "                   N counts the frames from 0, as the table does; blank lines\n"
    "                   and lines beginning with # are skipped.  A line that cannot\n"
    "                   be applied gets a message naming its number, and the run\n"
    "                   goes on; so it does at the end of the input.  The template\n"
    "                   file is never written.\n"
    "  --log-format F   the form of the CAN log (--can-log): pellarin (the default),\n"
    "                   lines among the adapter log's; candump, a file of its own\n"
    "                   ending in .log as can-utils' candump -L writes it; asc, a\n"
    "                   file of its own ending in .asc in Vector's ASC format\n"
    "  --precise-timing the worker spins between frames for the whole run instead\n"
    "                   of sleeping until the next is due: the tightest periods,\n"
    "                   for a core's worth of CPU\n"
    "  --data-bit-rate N  the bit rate in bit/s of the data phase of CAN FD frames\n"
    "                   with bit-rate switching (FD+BRS); without it their data\n"
    "                   phase is counted in the bus load at the CAN bit rate\n"
    "  --data-sample-point P\n"
    "                   the data phase's sample point in percent, 50 to 95\n"
    "                   (default 75)\n"
    "  --receive FILE   write every frame the run sees, received and its own\n"
    "                   sent ones, to FILE (- for standard output) as candump -L\n"
    "                   lines ending in R (received) or T (sent), as python-can\n"
    "                   writes them and canplayer reads them; CAN FD frames in\n"
    "                   candump's ## form, error frames as candump -e shows them.\n"
    "                   FILE must be new (one that is there is never written over),\n"
    "                   or a named pipe with a reader, a terminal, /dev/null.  A\n"
    "                   Ostrik or Varnel adapter hears nothing: it gets the run's\n"
    "                   own frames only.  Without --template the run only listens:\n"
    "                   it sends nothing, brings the port up as a run does, and\n"
    "                   ends as a run ends\n"
    "  --filter SPEC    which frames are received and written, in candump's\n"
    "                   syntax, comma-separated: 123:7FF (the identifier and mask\n"
    "                   match), 123~7FF (they do not), 12345678:1FFFFFFF (eight\n"
    "                   digits: 29-bit), #FFFFFFFF (error frames of these classes),\n"
    "                   j (every term must match)\n"
    "  --no-receive     hear nothing: no receive file, no summary\n"
    "  --database FILE  a DBC file whose messages name the frames in the summary\n"
    "                   and decode them (may be given more than once; the\n"
    "                   databases the template's frames are bound to decode too)\n"
    "  --receive-format F\n"
    "                   the receive file's lines: candump (the default), or\n"
    "                   decoded: each candump line, then tab-separated the\n"
    "                   message's name (- for none) and each of its signals as\n"
    "                   name=value unit (and the value table's name)\n"
    "  --bit-rate N     the CAN bit rate of a run without --template; without it\n"
    "                   a CAN network interface is taken at the rate it is set to\n"
    "\n"
    "Standard error: at the start the bus load the enabled frames plan (over 100 %\n"
    "a warning); each change of the status and of the error text, after the\n"
    "seconds since the start; while the adapter stays away, only what is new, and\n"
    "once a minute a line with the attempts that failed; on a terminal also one\n"
    "line with the frames sent, the rate and the bus load they take.  At the end,\n"
    "for a port that hears the bus (a CAN network interface, slcan), what it\n"
    "received: the frames, those lost on the way, and a tab-separated row per\n"
    "identifier received:\n"
    "  id  kind  count  period_ms  min_ms  max_ms  message\n"
    "then the error frames by class and the controller's state and error counters\n"
    "where the port tells them.  Standard output, at the end (standard error with\n"
    "--receive -; none for a run without --template): a tab-separated table, one\n"
    "row per frame of the template:\n"
    "  frame  id  period_ms  enabled  sent\n"
    "with the identifier, period and flag each frame had at the end.\n"
    "Exit status: 0 the run reached Exchange and ended by request; 1 it never\n"
    "reached Exchange (the last error is printed); 2 a usage error or a template\n"
    "that cannot be used (nothing is sent); 3 it reached Exchange but something\n"
    "was lost: a log file not written, the table not written, the receive file\n"
    "not written whole or missing frames of the bus, or the link not in Exchange\n"
    "when the run ended (a line on standard error says which).\n"
    "\n"
    "--template-from makes a template from a recording of a bus instead, and runs\n"
    "nothing: RECORDING is a candump log (candump -L) or an ASC file (- or\n"
    "/dev/stdin: standard input).  Each identifier becomes one frame with its\n"
    "period (the median gap, less the millisecond a run adds to every period), the\n"
    "data of its last frame and the alive counters and checksums that hold for all\n"
    "its frames; one seen once or not periodic is written switched off, with a\n"
    "comment that says why.  The template goes to standard output, e.g.\n"
    "> TEMPLATES/7.ini.\n"
    "  --bit-rate N     the template's CAN bit rate in bit/s; else the one the\n"
    "                   recording gives (ASC), else 500000\n"
    "\n"
    "From a CAN database (DATABASE.dbc, a DBC file: its name ends in .dbc or it\n"
    "opens as one), the template holds the frames the other nodes send: every\n"
    "message with a cycle time, or with --node those NAME transmits (those without\n"
    "a cycle time written switched off).  Each frame gets the cycle time as its\n"
    "period, its signals' start values, the counters and checksums the database\n"
    "names, and the words message=NAME database=PATH after its 39th character,\n"
    "which bind it to its message, so that signal lines and the window's signal\n"
    "table set its signals.  Standard error notes every choice.\n"
    "  --node NAME      the messages NAME transmits; an unknown node gets the\n"
    "                   list of the database's nodes\n"
    "  --bit-rate N     as above; else the database's Baudrate, else 500000\n"
    "Exit status: 0 the template was written; 2 a usage error, or a recording or\n"
    "database that cannot be read (its file and line are named, nothing is\n"
    "written), an unknown node, more than 255 messages; 1 standard output did\n"
    "not take the whole template.\n";

}  // namespace

std::string Usage() {
  const TCommandLineProgram& program = CommandLineProgram();
  const std::string about = program.About;
  return Synopsis(program) + "\n" + (about.empty() ? "" : about + "\n") + kBody;
}

std::string UsageSynopsis() { return Synopsis(CommandLineProgram()); }

void PrintUsageError(const std::string& message) {
  std::fprintf(stderr, "%s\n%s", Said(message).c_str(), UsageSynopsis().c_str());
}

int PrintHelpOrVersion(bool help) {
  const std::string text = help ? Usage() : std::string(CommandLineProgram().Name) + " " + PELLARIN_VERSION + "\n";
  std::fputs(text.c_str(), stdout);
  return 0;
}

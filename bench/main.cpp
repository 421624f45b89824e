// pellarin_bench: the benchmarks, run on demand (bench/run), printed as one
// table of figures beside their targets.
//   pellarin_bench [--quick] [--verbose] [throughput|wait|logmem|flush|rules|template|blf|slcan|dbc ...]
//   pellarin_bench [--quick] [--verbose] soak [minutes]
//   pellarin_bench [--quick] [--verbose] virtual [minutes]
//   pellarin_bench --smoke [names]
// --markdown prints the table as Markdown, for docs/benchmarks.md.

#include <sys/resource.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks.h"

namespace {

using TBench = std::function<std::vector<TFigure>(const TBenchOptions&)>;

const char* const kUsage =
    "usage: pellarin_bench [--quick|--smoke] [--verbose] [--markdown] [throughput|wait|logmem|flush|rules|template|blf|slcan|dbc ...]\n"
    "       pellarin_bench [--quick] [--verbose] [--markdown] soak [minutes]      (default 10 minutes)\n"
    "       pellarin_bench [--quick] [--verbose] [--markdown] virtual [minutes]   (default 10 minutes)\n"
    "Without names every benchmark but the soak and the virtual adapter's runs (rules: the four-slot\n"
    "rounds of throughput alone; slcan: throughput's slcan rounds alone; period: the same as wait).\n"
    "--quick cuts every duration to a few seconds (the virtual adapter's to 20, the recording of an\n"
    "hour to 4 minutes).\n"
    "--smoke runs every benchmark, the soak and the virtual adapter's too, once in its shortest form\n"
    "and judges only the benchmarks' own checks (counts, frames, runs that end), no target: it fails\n"
    "only when one of them does not hold.\n"
    "--markdown prints the table as Markdown, for docs/benchmarks.md.\n";

const std::vector<std::pair<std::string, TBench>>& Benches() {
  static const std::vector<std::pair<std::string, TBench>> benches = {
      {"throughput", RunThroughputBench}, {"wait", RunWaitBench}, {"logmem", RunLogMemoryBench},
      {"flush", RunFlushBench},           {"rules", RunRulesBench}, {"period", RunWaitBench},
      {"slcan", RunSlcanBench},
      {"soak", RunSoakBench},             {"virtual", RunVirtualBench}, {"template", RunTemplateBench},
      {"dbc", RunDbcBench},               {"blf", RunBlfTemplateBench},
  };
  return benches;
}

const TBench* Find(const std::string& name) {
  for (const auto& [n, bench] : Benches())
    if (n == name) return &bench;
  return nullptr;
}

// Minutes long unless told otherwise; --smoke runs them too, for seconds.
bool IsLongRun(const std::string& name) { return name == "soak" || name == "virtual"; }

// Left out of the default set: the long runs, and what another benchmark
// measures already (rules and slcan: throughput's four-slot rounds; period:
// wait, by its older name).
bool OnlyOnRequest(const std::string& name) {
  return IsLongRun(name) || name == "rules" || name == "period" || name == "slcan";
}

bool ParseMinutes(const std::string& text, double& minutes) {
  char* end = nullptr;
  minutes = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && minutes > 0;
}

// A busy machine shows in every timing; the table says how busy it was:
// the load average and the share of the last minute in which some task
// stood ready without a CPU.
std::string Busyness() {
  std::ifstream loadavg("/proc/loadavg");
  std::string one, five;
  loadavg >> one >> five;
  std::string text = "load " + one + " " + five;
  std::ifstream pressure("/proc/pressure/cpu");
  std::string some, avg10, avg60;
  if (pressure >> some >> avg10 >> avg60 && avg60.rfind("avg60=", 0) == 0)
    text += ", CPU pressure " + avg60.substr(6) + "% (last minute)";
  return text;
}

// The local date and time, so that a pasted table says when it was measured.
std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32];
  return localtime_r(&now, &local) && std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? text : "";
}

}  // namespace

int main(int argc, char** argv) {
  TBenchOptions options;
  std::vector<std::string> names;
  bool soakMinutesGiven = false, virtualMinutesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      options.Quick = true;
    } else if (arg == "--smoke") {
      options.Smoke = true;
    } else if (arg == "--markdown") {
      options.Markdown = true;
    } else if (arg == "--verbose" || arg == "-v") {
      options.Verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (!names.empty() && names.back() == "soak" && ParseMinutes(arg, options.SoakMinutes)) {
      soakMinutesGiven = true;
    } else if (!names.empty() && names.back() == "virtual" && ParseMinutes(arg, options.VirtualMinutes)) {
      virtualMinutesGiven = true;
    } else if (Find(arg) != nullptr) {
      names.push_back(arg);
    } else {
      std::cerr << "pellarin_bench: unknown argument '" << arg << "'\n" << kUsage;
      return 2;
    }
  }
  if (!soakMinutesGiven) options.SoakMinutes = options.Pick(10.0, 0.1, 2.0 / 60);
  if (!virtualMinutesGiven) options.VirtualMinutes = options.Pick(10.0, 20.0 / 60, 4.0 / 60);
  if (names.empty())
    for (const auto& [name, bench] : Benches())
      if (!OnlyOnRequest(name) || (options.Smoke && IsLongRun(name))) names.push_back(name);

  std::cout << "Pellarin benchmarks"
            << (options.Smoke ? " (smoke: their own checks alone, no target judged)" : options.Quick ? " (quick)" : "")
            << ", " << Now() << ", on "
            << std::thread::hardware_concurrency() << " CPU(s), nice " << getpriority(PRIO_PROCESS, 0) << ", "
            << Busyness() << std::endl;
  std::vector<TFigure> figures;
  for (const std::string& name : names) {
    try {
      const std::vector<TFigure> got = (*Find(name))(options);
      figures.insert(figures.end(), got.begin(), got.end());
    } catch (const std::exception& e) {
      figures.push_back(Failed(name, e.what()));
    }
  }
  std::cout << "\nAt the end: " << Busyness() << "\n";
  if (options.Markdown)
    PrintMarkdown(std::cout, figures, !options.Smoke);
  else
    PrintTable(std::cout, figures, !options.Smoke);
  return AllHold(figures, !options.Smoke) ? 0 : 1;
}

#pragma once
// One measured figure beside its target, and the table they are printed in.

#include <iosfwd>
#include <string>
#include <vector>

struct TBenchOptions {
  bool Quick = false;    // every duration cut to a few seconds
  // Every benchmark once in its shortest form, for its own checks alone
  // (counts, frames, runs that end): no figure is judged against its target.
  bool Smoke = false;
  bool Verbose = false;  // per-slot and per-repetition figures as well
  bool Markdown = false; // the table as Markdown
  double SoakMinutes = 10;
  double VirtualMinutes = 10;

  // A duration or a count: the full run's, --quick's or --smoke's.
  template <typename T>
  T Pick(T full, T quick, T smoke) const {
    return Smoke ? smoke : Quick ? quick : full;
  }
};

struct TFigure {
  std::string Name;
  std::string Measured;
  std::string Target;
  bool Holds = false;
  std::string Detail;  // what the figure was measured from
  bool Shown = false;  // printed to be read beside another figure; no target of its own
  // One of the benchmark's own checks that did not hold (a count that
  // differs from what the adapter took, a frame built wrong, a run that did
  // not end well): the figure cannot be trusted, whatever its target says.
  std::string Fault;
};

// Figures against a limit; `digits` after the point in Measured.
TFigure AtLeast(std::string name, double value, double limit, int digits, std::string unit = "");
TFigure AtMost(std::string name, double value, double limit, int digits, std::string unit = "");
TFigure Below(std::string name, double value, double limit, int digits, std::string unit = "");
// A figure with no target of its own, printed so that nothing is hidden;
// `beside` names what to read it against, e.g. "the model: 0.336 ms".
TFigure Shown(std::string name, double value, int digits, std::string unit, const std::string& beside);
// A figure that could not be measured: a fault.
TFigure Failed(std::string name, const std::string& why);
// Adds a fault to those in faults, "; " between them ("" adds none).
void AddFault(std::string& faults, const std::string& fault);
inline void AddFault(TFigure& figure, const std::string& fault) { AddFault(figure.Fault, fault); }

std::string Fixed(double value, int digits);
// `judged`: whether the targets count (not with --smoke); faults always do.
void PrintTable(std::ostream& out, const std::vector<TFigure>& figures, bool judged = true);
// The same as the rows of a Markdown table (Figure | Measured | Target |
// Holds | Measured from), for docs/benchmarks.md.
void PrintMarkdown(std::ostream& out, const std::vector<TFigure>& figures, bool judged = true);
// Whether the run holds: no fault, and where judged every target met.
bool AllHold(const std::vector<TFigure>& figures, bool judged = true);

#pragma once
// One measured figure beside its target, and the table they are printed in.

#include <iosfwd>
#include <string>
#include <vector>

struct TBenchOptions {
  bool Quick = false;    // every duration cut to a few seconds: a smoke check
  bool Verbose = false;  // per-slot and per-repetition figures as well
  double SoakMinutes = 10;
  double VirtualMinutes = 10;
};

struct TFigure {
  std::string Name;
  std::string Measured;
  std::string Target;
  bool Holds = false;
  std::string Detail;  // what the figure was measured from
  bool Shown = false;  // printed to be read beside another figure; no target of its own
};

// Figures against a limit; `digits` after the point in Measured.
TFigure AtLeast(std::string name, double value, double limit, int digits, std::string unit = "");
TFigure AtMost(std::string name, double value, double limit, int digits, std::string unit = "");
TFigure Below(std::string name, double value, double limit, int digits, std::string unit = "");
// A figure with no target of its own, printed so that nothing is hidden;
// `beside` names what to read it against, e.g. "the model: 0.336 ms".
TFigure Shown(std::string name, double value, int digits, std::string unit, const std::string& beside);
// A figure that could not be measured.
TFigure Failed(std::string name, const std::string& why);

std::string Fixed(double value, int digits);
void PrintTable(std::ostream& out, const std::vector<TFigure>& figures);

#include "bench_figure.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

TFigure Compare(std::string name, double value, const char* relation, double limit, bool holds, int digits,
                const std::string& unit) {
  const std::string suffix = unit.empty() ? "" : " " + unit;
  TFigure f;
  f.Name = std::move(name);
  f.Measured = Fixed(value, digits) + suffix;
  f.Target = std::string(relation) + " " + Fixed(limit, digits) + suffix;
  f.Holds = holds;
  return f;
}

std::string Pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

TFigure AtLeast(std::string name, double value, double limit, int digits, std::string unit) {
  return Compare(std::move(name), value, ">=", limit, value >= limit, digits, unit);
}

TFigure AtMost(std::string name, double value, double limit, int digits, std::string unit) {
  return Compare(std::move(name), value, "<=", limit, value <= limit, digits, unit);
}

TFigure Below(std::string name, double value, double limit, int digits, std::string unit) {
  return Compare(std::move(name), value, "<", limit, value < limit, digits, unit);
}

TFigure Shown(std::string name, double value, int digits, std::string unit, const std::string& beside) {
  const std::string suffix = unit.empty() ? "" : " " + unit;
  TFigure f;
  f.Name = std::move(name);
  f.Measured = Fixed(value, digits) + suffix;
  f.Target = "none (" + beside + ")";
  f.Holds = f.Shown = true;
  return f;
}

TFigure Failed(std::string name, const std::string& why) {
  return {std::move(name), "-", "-", false, "", false, why.empty() ? "not measured" : why};
}

void AddFault(std::string& faults, const std::string& fault) {
  if (fault.empty()) return;
  if (!faults.empty()) faults += "; ";
  faults += fault;
}

bool AllHold(const std::vector<TFigure>& figures, bool judged) {
  return std::all_of(figures.begin(), figures.end(),
                     [&](const TFigure& f) { return f.Fault.empty() && (!judged || f.Holds); });
}

namespace {

// A figure's verdict: FAULT, yes, NO, or "-" for one with no target of its
// own or one not judged.
std::string HoldsText(const TFigure& f, bool judged) {
  if (!f.Fault.empty()) return "FAULT";
  if (f.Shown || !judged) return "-";
  return f.Holds ? "yes" : "NO";
}

std::string DetailText(const TFigure& f) {
  if (f.Fault.empty()) return f.Detail;
  return "FAULT: " + f.Fault + (f.Detail.empty() ? "" : "; " + f.Detail);
}

// A cell of a Markdown table: its bars escaped.
std::string Cell(const std::string& text) {
  std::string cell;
  for (const char c : text) {
    if (c == '|') cell += '\\';
    cell += c;
  }
  return cell;
}

}  // namespace

void PrintTable(std::ostream& out, const std::vector<TFigure>& figures, bool judged) {
  std::size_t name = 6, measured = 8, target = 6;
  for (const TFigure& f : figures) {
    name = std::max(name, f.Name.size());
    measured = std::max(measured, f.Measured.size());
    target = std::max(target, f.Target.size());
  }
  out << Pad("Figure", name) << "  " << PadLeft("Measured", measured) << "  " << Pad("Target", target)
      << "  Holds  Measured from\n";
  for (const TFigure& f : figures) {
    out << Pad(f.Name, name) << "  " << PadLeft(f.Measured, measured) << "  " << Pad(f.Target, target) << "  "
        << Pad(HoldsText(f, judged), 5) << "  " << DetailText(f) << "\n";
  }
}

void PrintMarkdown(std::ostream& out, const std::vector<TFigure>& figures, bool judged) {
  out << "| Figure | Measured | Target | Holds | Measured from |\n|---|---|---|---|---|\n";
  for (const TFigure& f : figures)
    out << "| " << Cell(f.Name) << " | " << Cell(f.Measured) << " | " << Cell(f.Target) << " | "
        << HoldsText(f, judged) << " | " << Cell(DetailText(f)) << " |\n";
}

#include "signal_view.h"

#include <cmath>

#include "frame_signals.h"
#include "quoted_text.h"
#include "signal_codec.h"

namespace {

std::string WithUnit(const TDbcSignal& s, const std::string& number) {
  return s.Unit.empty() ? number : number + " " + s.Unit;
}

std::string Tip(const TDbcSignal& s) {
  std::string tip = s.Comment.empty() ? "" : s.Comment + "\n";
  tip += "bits " + std::to_string(s.Start) + ", " + std::to_string(s.Length) + " long, " +
         (s.Motorola ? "Motorola" : "Intel") + (s.Signed ? ", signed" : "") +
         (s.ValueType == TSignalValueType::Float    ? ", 32-bit float"
          : s.ValueType == TSignalValueType::Double ? ", 64-bit double"
                                                    : "") +
         "; physical = raw * " + NumberText(s.Factor) + " + " + NumberText(s.Offset);
  if (s.Mux == TMuxRole::Multiplexor || s.Mux == TMuxRole::Both) tip += "; a multiplexor";
  if (!s.MuxRanges.empty()) tip += "; sent when its multiplexor is " + SelectingValues(s);
  return tip;
}

TSignalRow RowOf(const TDbcMessage& m, std::size_t i, const TFrameContent& content) {
  const TDbcSignal& s = m.Signals[i];
  TSignalRow row;
  row.Name = s.Name;
  row.Tip = Tip(s);
  row.Lock = SignalLock(m, i, content.Data, content.Length, content.Rules);
  row.Range = s.HasRange() ? WithUnit(s, NumberText(s.Min) + " to " + NumberText(s.Max)) : "none";
  for (const auto& [raw, name] : s.Values) row.Names.push_back(name);
  if (!s.Usable()) {
    row.Value = row.Raw = "-";
    return row;
  }
  const uint64_t bits = ReadSignalBits(s, content.Data, content.Length);
  row.EditText = PhysicalText(s, PhysicalOf(s, bits));
  row.Value = WithUnit(s, row.EditText);
  row.Raw = RawText(s, bits);
  const std::string name = ValueNameOf(s, bits);
  for (std::size_t n = 0; n < row.Names.size(); ++n)
    if (!name.empty() && row.Names[n] == name) row.NameIndex = static_cast<int>(n);
  return row;
}

}  // namespace

TSignalView SignalViewOf(int k, const TBoundMessage& bound, const TFrameContent& content) {
  TSignalView view;
  view.Frame = k;
  const std::string frame = "Frame " + std::to_string(k);
  if (k < 0) {
    view.Header = "No frame is selected.";
    return view;
  }
  if (!bound.Binding.Bound()) {
    view.Header = frame + " is no message of a database: a template made from one (\"New template from a "
                          "database…\") binds its frames to their messages.";
    return view;
  }
  if (!bound.Message) {
    view.Header = frame + ", message " + bound.Binding.Message + ": " + bound.Problem + ".";
    return view;
  }
  const TDbcMessage& m = *bound.Message;
  view.Header = frame + ": " + m.Name + " (" + IdentifierText(m.CanId) + ", " + std::to_string(m.Length) +
                " bytes) of " + bound.Binding.Database;
  for (std::size_t i = 0; i < m.Signals.size(); ++i) view.Rows.push_back(RowOf(m, i, content));
  return view;
}

std::string SetText(const TDbcSignal& s, const TSignalEntry& entry, const std::string& typed) {
  const std::string now = s.Name + " is " + WithUnit(s, PhysicalText(s, entry.Physical));
  if (!entry.Rounded) return now;
  const std::string resolution = s.ValueType == TSignalValueType::Float    ? "a 32-bit float"
                                 : s.ValueType == TSignalValueType::Double ? "a 64-bit double"
                                                                           : "its resolution of " +
                                                                                 WithUnit(s, NumberText(std::fabs(s.Factor)));
  return now + ": " + EscapedText(typed) + " rounded to " + resolution;
}

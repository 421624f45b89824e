#include "rest_bus.h"

#include <fnmatch.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "database_rules.h"
#include "dbc_attributes.h"
#include "quoted_text.h"
#include "start_values.h"

namespace {

std::string IdText(uint32_t canId) {
  char text[16];
  std::snprintf(text, sizeof text, (canId & 0x80000000u) ? "%08Xh" : "%03Xh", canId & 0x1FFFFFFFu);
  return text;
}

std::optional<double> CycleTime(const TDbcDatabase& db, const TDbcMessage& m) {
  const auto value = MessageAttribute(db, m, "GenMsgCycleTime");
  if (!value || value->IsText) return std::nullopt;
  return value->Number;
}

bool Transmits(const TDbcMessage& m, const std::string& node) {
  return std::find(m.Transmitters.begin(), m.Transmitters.end(), node) != m.Transmitters.end();
}

bool HasCycleTime(const TDbcDatabase& db, const TDbcMessage& m) { return CycleTime(db, m).value_or(0) >= 0.5; }

std::string Messages(std::size_t n) { return std::to_string(n) + (n == 1 ? " message" : " messages"); }

bool Chosen(const TDbcMessage& m, const TRestBusChoice& choice) {
  if (choice.Node && Transmits(m, *choice.Node)) return true;
  return std::any_of(choice.Messages.begin(), choice.Messages.end(),
                     [&](const std::string& word) { return MessageMatches(m, word); });
}

bool NodeKnown(const TDbcDatabase& db, const std::optional<std::string>& node, std::string& error) {
  if (!node) return true;
  bool known = db.FindNode(*node) != nullptr;
  for (const auto& m : db.Messages) known = known || Transmits(m, *node);
  if (known) return true;
  std::string nodes;
  for (const auto& n : db.Nodes) nodes += (nodes.empty() ? "" : ", ") + n.Name;
  error = db.FileName + " has no node " + EscapedText(*node) +
          (nodes.empty() ? ": it names no nodes" : "; its nodes are " + nodes);
  return false;
}

// Every word of --message names a message: a word mistyped is refused
// rather than leave its messages out unnoticed.
bool EveryWordMatches(const TDbcDatabase& db, const std::vector<std::string>& words, std::string& error) {
  for (const std::string& word : words) {
    const bool any = std::any_of(db.Messages.begin(), db.Messages.end(),
                                 [&](const TDbcMessage& m) { return MessageMatches(m, word); });
    if (any) continue;
    const bool left = std::any_of(db.LeftOut.begin(), db.LeftOut.end(),
                                  [&](const TDbcLeftOut& l) { return fnmatch(word.c_str(), l.Name.c_str(), 0) == 0; });
    error = db.FileName + " has no message " + QuotedText(word) +
            (left ? ": it is left out, as no frame can be it"
                  : " (a name, a pattern such as 'EEC*', or 0x and an identifier)");
    return false;
  }
  return true;
}

bool Contains(std::string text, std::string_view part) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text.find(part) != std::string::npos;
}

void Timing(const TDbcDatabase& db, const TDbcMessage& m, TRestBusFrame& f) {
  const auto cycle = CycleTime(db, m);
  const double ms = cycle ? std::round(*cycle) : 0;
  if (ms >= 1 && ms <= 65536) {
    f.Enabled = true;
    f.Period = static_cast<uint32_t>(ms) - 1;
    return;
  }
  f.Period = kEventPeriod;
  if (ms > 65536) {
    f.Notes.push_back("its cycle time of " + std::to_string(static_cast<long long>(std::min(ms, 1e15))) +
                      " ms is longer than a template's longest period: switched off");
    return;
  }
  const auto sendType = MessageAttribute(db, m, "GenMsgSendType");
  const std::string type =
      sendType ? EscapedText(AttributeText(db, "GenMsgSendType", TDbcObject::Message, *sendType)) : std::string();
  f.Notes.push_back(std::string(cycle ? "its cycle time is " + std::to_string(static_cast<long long>(ms)) + " ms"
                                      : "it has no cycle time") +
                    " (sent on event" + (type.empty() ? "" : ", GenMsgSendType " + type) +
                    "): switched off, period " + std::to_string(kEventPeriod) + " should you switch it on");
}

void Format(const TDbcDatabase& db, const TDbcMessage& m, TRestBusFrame& f) {
  const auto format = MessageAttribute(db, m, "VFrameFormat");
  const std::string name = format ? EscapedText(AttributeText(db, "VFrameFormat", TDbcObject::Message, *format)) : "";
  f.Fd = Contains(name, "FD");
  if (!f.Fd && m.Length > 8) {
    f.Fd = true;
    f.Notes.push_back("its " + std::to_string(m.Length) + " bytes make it an FD frame" +
                      (name.empty() ? "" : " whatever VFrameFormat " + name + " says"));
  }
  // J1939's parameter groups travel in 29-bit identifiers.
  if (!name.empty() && (Contains(name, "EXTENDED") || Contains(name, "J1939")) != m.Extended())
    f.Notes.push_back("VFrameFormat " + name + " disagrees with the identifier's " + (m.Extended() ? "29" : "11") +
                      " bits: the identifier counts");
  if (!f.Fd) return;
  const auto brs = MessageAttribute(db, m, "CANFD_BRS");
  if (!brs) {
    f.Brs = true;
    f.Notes.push_back("no CANFD_BRS: bit-rate switching on, as the attribute's usual default says");
    return;
  }
  // An ENUM of "0" and "1" mostly; an INT here and there.
  const TDbcAttributeDef* def = FindAttributeDef(db, "CANFD_BRS", TDbcObject::Message);
  if (!brs->IsText && !(def && def->Type == TDbcAttributeType::Enum)) {
    f.Brs = brs->Number != 0;
    return;
  }
  const std::string text = AttributeText(db, "CANFD_BRS", TDbcObject::Message, *brs);
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  f.Brs = !(upper == "0" || upper == "FALSE" || upper == "OFF" || upper == "NO");
}

}  // namespace

TRestBusFrame RestBusFrameOf(const TDbcDatabase& db, std::size_t index) {
  const TDbcMessage& m = db.Messages[index];
  TRestBusFrame f;
  f.Message = index;
  f.Name = m.Name;
  f.CanId = m.CanId;
  Timing(db, m, f);
  Format(db, m, f);
  f.Data = StartData(db, m, f.Notes);
  TDatabaseRules rules = RulesOf(db, m);
  f.Rules = rules.Rules;
  f.Notes.insert(f.Notes.end(), rules.Notes.begin(), rules.Notes.end());
  return f;
}

bool AnyCycleTime(const TDbcDatabase& db) {
  return std::any_of(db.Messages.begin(), db.Messages.end(), [&](const TDbcMessage& m) { return HasCycleTime(db, m); });
}

bool MessageMatches(const TDbcMessage& m, const std::string& word) {
  if (word.size() > 2 && (word.starts_with("0x") || word.starts_with("0X"))) {
    uint32_t id = 0;
    const auto [end, err] = std::from_chars(word.data() + 2, word.data() + word.size(), id, 16);
    return err == std::errc() && end == word.data() + word.size() && (id == m.CanId || id == (m.CanId & 0x1FFFFFFFu));
  }
  return fnmatch(word.c_str(), m.Name.c_str(), 0) == 0;
}

TRestBus RestBusOf(const TDbcDatabase& db, const std::optional<std::string>& node) {
  return RestBusOf(db, TRestBusChoice{node, {}});
}

TRestBus RestBusOf(const TDbcDatabase& db, const TRestBusChoice& choice) {
  TRestBus bus;
  if (!NodeKnown(db, choice.Node, bus.Error) || !EveryWordMatches(db, choice.Messages, bus.Error)) return bus;
  const bool chosen = choice.Node || !choice.Messages.empty();
  // A database without any cycle time describes its messages, not when
  // they are sent: all of them, switched off, for the operator to pick.
  const bool all = !chosen && !AnyCycleTime(db);
  bus.NoCycleTimes = all;
  std::size_t eventMessages = 0;
  for (std::size_t i = 0; i < db.Messages.size(); ++i) {
    const TDbcMessage& m = db.Messages[i];
    const bool taken = chosen ? Chosen(m, choice) : all || HasCycleTime(db, m);
    if (!taken) {
      if (!chosen) ++eventMessages;
      continue;
    }
    if (bus.Frames.size() == kMostRestBusFrames) {
      bus.Error = db.FileName + ": a template holds at most " + std::to_string(kMostRestBusFrames) +
                  " frames, and the 256th message to send is " + m.Name + " (" + IdText(m.CanId) +
                  "); --node NAME or --message NAME (a name, a pattern such as 'EEC*' or an identifier such as "
                  "0x18F, as often as needed) sends only some of them";
      bus.Frames.clear();
      return bus;
    }
    bus.Frames.push_back(RestBusFrameOf(db, i));
  }
  if (all && !bus.Frames.empty())
    bus.Notes.push_back("the database gives no message a cycle time (GenMsgCycleTime): all " +
                        Messages(bus.Frames.size()) + " switched off, period " + std::to_string(kEventPeriod) +
                        ", for you to switch on those to send");
  if (eventMessages > 0)
    bus.Notes.push_back(Messages(eventMessages) +
                        " without a cycle time left out; --node NAME or --message NAME takes them, switched off");
  if (bus.Frames.empty())
    bus.Error = choice.Node && choice.Messages.empty() ? "node " + EscapedText(*choice.Node) + " transmits no message"
                                                       : db.FileName + " defines no message a frame can be";
  return bus;
}

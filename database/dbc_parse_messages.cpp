// BO_, SG_ and what else the file says of messages and their signals:
// BO_TX_BU_, SIG_VALTYPE_, SG_MUL_VAL_.

#include <cstdio>

#include "dbc_parser.h"

namespace {

constexpr uint32_t kExtendedFlag = 0x80000000u;
constexpr uint32_t kUnassignedId = 0xC0000000u;  // VECTOR__INDEPENDENT_SIG_MSG's
constexpr const char* kNoNode = "Vector__XXX";
constexpr uint32_t kMaxMessageLength = 64;

std::string Hex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%Xh", value);
  return text;
}

}  // namespace

TDbcMessage* TDbcParser::MessageNamed(uint32_t fileId, int line, const std::string& what) {
  const auto found = byFileId_.find(fileId);
  if (found != byFileId_.end()) return &db_.Messages[found->second];
  if (leftOutIds_.count(fileId)) return nullptr;
  Note(line, what + " of message " + std::to_string(fileId) + ", which the file does not define: passed over");
  return nullptr;
}

TDbcSignal* TDbcParser::SignalNamed(uint32_t fileId, const std::string& name, int line, const std::string& what) {
  const auto found = byFileId_.find(fileId);
  if (found != byFileId_.end()) {
    const auto& signals = signalsOf_[found->second];
    const auto signal = signals.find(name);
    if (signal != signals.end()) return &db_.Messages[found->second].Signals[signal->second];
  }
  if (leftOutIds_.count(fileId)) return nullptr;
  Note(line, what + " of signal " + name + " of message " + std::to_string(fileId) +
                 ", which the file does not define: passed over");
  return nullptr;
}

TDbcNode* TDbcParser::NodeNamed(const std::string& name, int line, const std::string& what) {
  const auto found = nodes_.find(name);
  if (found != nodes_.end()) return &db_.Nodes[found->second];
  Note(line, what + " of node " + name + ", which BU_ does not list: passed over");
  return nullptr;
}

// Why no frame can be the message, or "": its identifier's bits, its length.
std::string TDbcParser::Unusable(const TDbcMessage& m) const {
  if (m.Length > kMaxMessageLength)
    return "its length of " + std::to_string(m.Length) + " bytes is more than the 64 a CAN FD frame holds";
  if (m.FileId == kUnassignedId || m.Name == "VECTOR__INDEPENDENT_SIG_MSG") return "";
  if ((m.FileId & kExtendedFlag) && (m.FileId & ~kExtendedFlag) > 0x1FFFFFFFu)
    return "its identifier " + std::to_string(m.FileId) + " has bit 31 set for 29 bits, but bits above them too (" +
           Hex(m.FileId) + ")";
  if (!(m.FileId & kExtendedFlag) && m.FileId > 0x1FFFFFFFu)
    return "its identifier " + std::to_string(m.FileId) + " is above 29 bits (" + Hex(m.FileId) + ")";
  return "";
}

// BO_ 2364539904 EngineData: 8 Engine
void TDbcParser::Message() {
  const int line = Take().Line;
  TDbcMessage m;
  m.Line = line;
  m.FileId = static_cast<uint32_t>(
      ExpectWhole("the message's identifier (a whole number, bit 31 set for a 29-bit one)", 0xFFFFFFFFu));
  m.Name = ExpectName("the message's name");
  ExpectSymbol(':', "':' after the message's name");
  m.Length = static_cast<uint32_t>(ExpectWhole("the message's length in bytes, 0 to 64", 0xFFFFFFFFu));
  if (tok_.Kind == TDbcToken::Word && tok_.Line == line && !IsStatementKeyword(tok_.Text)) {
    std::string sender(Take().Text);
    if (sender != kNoNode) m.Transmitters.push_back(std::move(sender));
  }

  // A message no frame can be is left out, as other readers of real
  // databases leave it, rather than refuse the sound rest of the file.
  leavingOut_ = false;
  if (const std::string why = Unusable(m); !why.empty()) {
    Note(line, "message " + m.Name + " cannot be used: " + why + "; it is left out, with its signals");
    db_.LeftOut.push_back({line, m.FileId, m.Name});
    leftOutIds_.insert(m.FileId);
    leavingOut_ = true;
    return;
  }
  const bool unassigned = m.FileId == kUnassignedId || m.Name == "VECTOR__INDEPENDENT_SIG_MSG";
  if (unassigned) {
    m.CanId = m.FileId;
  } else if (m.FileId & kExtendedFlag) {
    m.CanId = m.FileId;
  } else if (m.FileId > 0x7FFu) {
    m.CanId = m.FileId | kExtendedFlag;
    Note(line, "message " + m.Name + ": the identifier " + Hex(m.FileId) +
                   " is above 7FFh without bit 31: taken as a 29-bit identifier");
  } else {
    m.CanId = m.FileId;
  }

  if (const auto twin = byFileId_.find(m.FileId); twin != byFileId_.end())
    FailAt(line, "the message identifier " + std::to_string(m.FileId) + " (" + m.Name + ") is defined already, by " +
                     db_.Messages[twin->second].Name + " on line " + std::to_string(db_.Messages[twin->second].Line));
  if (const auto twin = byCanId_.find(m.CanId); twin != byCanId_.end() && !unassigned)
    FailAt(line, "message " + m.Name + " has the identifier of " + db_.Messages[twin->second].Name + " (line " +
                     std::to_string(db_.Messages[twin->second].Line) + ")");
  if (const auto twin = byName_.find(m.Name); twin != byName_.end())
    FailAt(line, "the message name " + m.Name + " is taken already, by the message of line " +
                     std::to_string(db_.Messages[twin->second].Line));
  byFileId_[m.FileId] = db_.Messages.size();
  if (!unassigned) byCanId_[m.CanId] = db_.Messages.size();
  byName_[m.Name] = db_.Messages.size();
  db_.Messages.push_back(std::move(m));
  signalsOf_.emplace_back();
}

// M, m<N> or m<N>M after the signal's name.
void TDbcParser::MuxIndicator(TDbcSignal& s) {
  const std::string_view word = tok_.Text;
  if (word == "M") {
    s.Mux = TMuxRole::Multiplexor;
    Take();
    return;
  }
  std::string_view digits = word.size() > 1 && word[0] == 'm' ? word.substr(1) : std::string_view{};
  const bool alsoMultiplexor = !digits.empty() && digits.back() == 'M';
  if (alsoMultiplexor) digits.remove_suffix(1);
  uint64_t value = 0;
  bool ok = !digits.empty() && digits.size() <= 19;
  for (const char c : digits) {
    if (c < '0' || c > '9') ok = false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!ok) Fail("':' after the signal's name, or a multiplexer indicator such as M, m3 or m3M");
  s.Mux = alsoMultiplexor ? TMuxRole::Both : TMuxRole::Multiplexed;
  s.MuxValue = value;
  Take();
}

//  SG_ Speed m3 : 7|16@0+ (0.01,0) [0|655.35] "km/h" Brake,Dash
void TDbcParser::Signal() {
  const int line = tok_.Line;
  if (!inMessage_) FailAt(line, "a signal (SG_) outside a message: each SG_ follows its message's BO_ line");
  Take();
  const std::size_t index = db_.Messages.size() - 1;
  TDbcSignal s;
  s.Line = line;
  s.Name = ExpectName("the signal's name after SG_");
  if (tok_.Kind == TDbcToken::Word) MuxIndicator(s);
  ExpectSymbol(':', "':' after the signal's name");
  s.Start = static_cast<uint32_t>(ExpectWhole("the signal's start bit", 0xFFFFu));
  ExpectSymbol('|', "'|' between the signal's start bit and its length");
  s.Length = static_cast<uint32_t>(ExpectWhole("the signal's length in bits", 0xFFFFu));
  const std::string order = "the signal's byte order and sign such as @1+";
  ExpectSymbol('@', order);
  s.Motorola = ExpectWhole(order, 1) == 0;
  if (!AtSymbol('+') && !AtSymbol('-')) Fail(order);
  s.Signed = Take().Text == "-";
  const std::string scaling = "the signal's factor and offset such as (0.1,0)";
  ExpectSymbol('(', scaling);
  s.Factor = ExpectNumber(scaling);
  ExpectSymbol(',', scaling);
  s.Offset = ExpectNumber(scaling);
  ExpectSymbol(')', scaling);
  const std::string range = "the signal's range such as [0|100]";
  ExpectSymbol('[', range);
  s.Min = ExpectNumber(range);
  ExpectSymbol('|', range);
  s.Max = ExpectNumber(range);
  ExpectSymbol(']', range);
  if (tok_.Kind != TDbcToken::String) Fail("the signal's unit in quotes such as \"km/h\"");
  const int unitLine = tok_.EndLine;
  s.Unit = Take().Value;
  // The receivers, on the unit's line: names with commas or blanks between.
  while (tok_.Line == unitLine && tok_.Kind != TDbcToken::End) {
    if (AtSymbol(',')) {
      Take();
      continue;
    }
    if (tok_.Kind != TDbcToken::Word || IsStatementKeyword(tok_.Text))
      Fail("the signal's receivers (node names with commas between) or the end of its line");
    std::string receiver(Take().Text);
    if (receiver != kNoNode) s.Receivers.push_back(std::move(receiver));
  }

  if (leavingOut_) return;
  TDbcMessage& m = db_.Messages[index];
  auto& names = signalsOf_[index];
  if (const auto twin = names.find(s.Name); twin != names.end())
    FailAt(line, "message " + m.Name + " has a signal named " + s.Name + " already, on line " +
                     std::to_string(m.Signals[twin->second].Line));
  names[s.Name] = m.Signals.size();
  m.Signals.push_back(std::move(s));
}

// BO_TX_BU_ 1234 : Gateway,Brake;
void TDbcParser::Transmitters() {
  const int line = Take().Line;
  const auto id = static_cast<uint32_t>(ExpectWhole("the message's identifier after BO_TX_BU_", 0xFFFFFFFFu));
  ExpectSymbol(':', "':' after the message's identifier");
  std::vector<std::string> senders;
  while (!AtSymbol(';')) {
    if (AtSymbol(',')) {
      Take();
      continue;
    }
    senders.push_back(ExpectName("the names of the message's transmitters, then ';'"));
  }
  Take();
  TDbcMessage* m = MessageNamed(id, line, "BO_TX_BU_");
  if (!m) return;
  for (auto& sender : senders) {
    if (sender == kNoNode) continue;
    bool known = false;
    for (const auto& t : m->Transmitters) known = known || t == sender;
    if (!known) m->Transmitters.push_back(std::move(sender));
  }
}

// SIG_VALTYPE_ 1234 Temperature : 1;
void TDbcParser::SignalValueType() {
  const int line = Take().Line;
  const auto id = static_cast<uint32_t>(ExpectWhole("the message's identifier after SIG_VALTYPE_", 0xFFFFFFFFu));
  const std::string name = ExpectName("the signal's name");
  if (AtSymbol(':')) Take();
  const uint64_t type = ExpectWhole("the signal's value type: 0 (integer), 1 (float) or 2 (double)", 2);
  ExpectSymbol(';', "';' after the value type");
  if (TDbcSignal* s = SignalNamed(id, name, line, "SIG_VALTYPE_"))
    s->ValueType = type == 1 ? TSignalValueType::Float : type == 2 ? TSignalValueType::Double : TSignalValueType::Integer;
}

// SG_MUL_VAL_ 1234 Pressure Sensor 1-1, 4-7;
void TDbcParser::MuxValues() {
  const int line = Take().Line;
  const auto id = static_cast<uint32_t>(ExpectWhole("the message's identifier after SG_MUL_VAL_", 0xFFFFFFFFu));
  const std::string name = ExpectName("the multiplexed signal's name");
  const std::string multiplexor = ExpectName("the name of its multiplexor");
  std::vector<TMuxRange> ranges;
  const std::string what = "a range of multiplexor values such as 3-5";
  do {
    if (!ranges.empty()) Take();  // the ','
    TMuxRange r;
    r.Low = ExpectWhole(what, ~uint64_t{0});
    ExpectSymbol('-', what);
    r.High = ExpectWhole(what, ~uint64_t{0});
    if (r.High < r.Low) FailAt(line, "the multiplexor values " + std::to_string(r.Low) + "-" +
                                         std::to_string(r.High) + " run backwards");
    ranges.push_back(r);
  } while (AtSymbol(','));
  ExpectSymbol(';', "',' and another range, or ';'");
  TDbcSignal* s = SignalNamed(id, name, line, "SG_MUL_VAL_");
  if (!s) return;
  const std::size_t message = byFileId_[id];
  const auto signal = static_cast<std::size_t>(s - db_.Messages[message].Signals.data());
  if (s->Mux != TMuxRole::Multiplexed && s->Mux != TMuxRole::Both) {
    Note(line, "SG_MUL_VAL_ for signal " + name + ", which is not multiplexed (m<N>): passed over");
    return;
  }
  s->MuxRanges = std::move(ranges);
  muxSwitch_[{message, signal}] = {multiplexor, line};
}

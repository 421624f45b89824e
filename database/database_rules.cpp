#include "database_rules.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "checksum_forms.h"
#include "dbc_attributes.h"
#include "quoted_text.h"

namespace {

struct TNamePattern {
  std::string_view Text;  // in capitals
  enum : uint8_t { Whole, End, Begin } Where;
  TSignalRole Role;
};

constexpr auto C = TSignalRole::Counter;
constexpr auto K = TSignalRole::Checksum;
constexpr auto W = TNamePattern::Whole;
constexpr auto E = TNamePattern::End;
constexpr auto B = TNamePattern::Begin;

constexpr TNamePattern kPatterns[] = {
    {"COUNTER", W, C},        {"CNT", W, C},             {"CTR", W, C},           {"CNTR", W, C},
    {"ALIVE", W, C},          {"ALIV", W, C},            {"BZ", W, C},            {"SQC", W, C},
    {"_COUNTER", E, C},       {"_CNT", E, C},            {"_CTR", E, C},          {"_CNTR", E, C},
    {"_ALIV", E, C},          {"_ALIVE", E, C},          {"_BZ", E, C},           {"_SQC", E, C},
    {"ALIVECOUNTER", E, C},   {"ALIVECNT", E, C},        {"ALIVECTR", E, C},      {"ROLLINGCOUNTER", E, C},
    {"ROLLINGCNT", E, C},     {"MSGCOUNTER", E, C},      {"MSGCNT", E, C},        {"MSGCTR", E, C},
    {"MESSAGECOUNTER", E, C}, {"SEQUENCECOUNTER", E, C}, {"SEQCOUNTER", E, C},    {"ALIV_", B, C},
    {"ALIVE_", B, C},         {"CHECKSUM", W, K},        {"CHKSUM", W, K},        {"CHKSM", W, K},
    {"CHK", W, K},            {"CRC", W, K},             {"CRC8", W, K},          {"CS", W, K},
    {"CKS", W, K},            {"CHECKSUM", E, K},        {"CHKSUM", E, K},        {"_CHKSM", E, K},
    {"CRC", E, K},            {"_CRC8", E, K},           {"_CHK", E, K},          {"_CS", E, K},
    {"_CKS", E, K},           {"CRC_", B, K},            {"CHKSM_", B, K},        {"CHECKSUM_", B, K},
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string WithoutUnderscores(std::string_view text) {
  std::string out;
  for (const char c : Upper(text))
    if (c != '_') out += c;
  return out;
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", value);
  return text;
}

// A message attribute of the E2E kind by its name without case or '_';
// its real name and its value as text, "" values left out.
struct TNamed {
  std::string Name, Text;
  std::optional<TDbcValue> Value;
};

// ownOnly: the message's own value, not the definition's default.
std::optional<TNamed> E2EAttribute(const TDbcDatabase& db, const TDbcMessage& m,
                                   std::initializer_list<std::string_view> keys, bool ownOnly = false) {
  const auto matches = [&](const std::string& name) {
    const std::string squeezed = WithoutUnderscores(name);
    for (const auto key : keys)
      if (squeezed == key) return true;
    return false;
  };
  std::vector<std::string> names;
  for (const auto& [name, value] : m.Attributes)
    if (matches(name)) names.push_back(name);
  for (const auto& def : db.AttributeDefs)
    if (!ownOnly && def.Object == TDbcObject::Message && matches(def.Name)) names.push_back(def.Name);
  for (const auto& name : names) {
    const auto value = MessageAttribute(db, m, name);
    if (!value) continue;
    const std::string text = AttributeText(db, name, TDbcObject::Message, *value);
    if (!text.empty()) return TNamed{name, text, value};
  }
  return std::nullopt;
}

struct TCandidate {
  std::size_t Signal;
  std::string Why;
};

int IndexOf(const TDbcMessage& m, const std::string& name) {
  for (std::size_t i = 0; i < m.Signals.size(); ++i)
    if (m.Signals[i].Name == name) return static_cast<int>(i);
  return -1;
}

std::string CounterText(const TCounterRule& c) {
  return "a counter in byte " + std::to_string(c.Byte) + ", bits " + std::to_string(c.Start) + " to " +
         std::to_string(c.Start + c.Width - 1) + ", counting " + std::to_string(c.Min) + " to " + std::to_string(c.Max);
}

std::string ChecksumText(const TChecksumRule& s, std::string_view form) {
  const unsigned width = ChecksumWidth(s.Alg);
  const std::string where = width > 1 ? "bytes " + std::to_string(s.Byte) + " to " + std::to_string(s.Byte + width - 1)
                                      : "byte " + std::to_string(s.Byte);
  return "a " + std::string(form) + " checksum in " + where + (s.HasDataId ? " over the data ID " + Hex4(s.DataId) : "");
}

// Why a signal cannot be a rule's whole field at all, or "".
std::string FieldProblem(const TDbcSignal& s) {
  if (!s.Usable()) return s.Problem;
  if (s.Mux != TMuxRole::None) return "it is multiplexed or a multiplexor";
  if (s.ValueType != TSignalValueType::Integer) return "it is a float";
  if (s.Signed) return "it is signed";
  return "";
}

std::string ChecksumRuleOf(const TDbcSignal& s, const TChecksumForm& form, TChecksumRule& rule) {
  if (std::string problem = FieldProblem(s); !problem.empty()) return problem;
  if (form.Alg == TChecksumAlg::None) return std::string(form.Why);
  if (s.Length != 8u * form.Bytes)
    return "it has " + std::to_string(s.Length) + " bits, and a " + std::string(form.Name) + " checksum fills " +
           std::to_string(form.Bytes * 8) + " bits";
  if (s.Start % 8 != (s.Motorola ? 7u : 0u)) return "it does not fill one whole byte";
  // The two E2E CRCs go out in their profiles' byte order, whatever the
  // database says: a signal of the other order would read them swapped.
  const bool bigEndian = form.Alg == TChecksumAlg::Crc32P4;
  if (form.Bytes > 1 && s.Motorola != bigEndian)
    return std::string("its byte order is ") + (s.Motorola ? "big-endian (Motorola)" : "little-endian (Intel)") +
           ", and a " + std::string(form.Name) + " checksum goes out " +
           (bigEndian ? "big-endian, as E2E profile 4 writes it" : "little-endian, as E2E profile 5 writes it");
  rule.Alg = form.Alg;
  rule.Byte = static_cast<uint8_t>(s.Start / 8);
  return "";
}

}  // namespace

TRoleByName RoleByName(std::string_view signalName) {
  const std::string name = Upper(signalName);
  for (const auto& p : kPatterns) {
    const bool whole = p.Where == TNamePattern::Whole && name == p.Text;
    // "RollingCounter" is such a name on its own; "_CNT" is not.
    const bool end = p.Where == TNamePattern::End && name.size() >= p.Text.size() + (p.Text[0] == '_' ? 1 : 0) &&
                     name.compare(name.size() - p.Text.size(), p.Text.size(), p.Text) == 0;
    const bool begin = p.Where == TNamePattern::Begin && name.size() > p.Text.size() && name.rfind(p.Text, 0) == 0;
    if (whole) return {p.Role, "its name is " + std::string(signalName)};
    if (end) return {p.Role, "its name ends in " + std::string(p.Text)};
    if (begin) return {p.Role, "its name begins with " + std::string(p.Text)};
  }
  return {};
}

std::string CounterRuleOf(const TDbcSignal& s, TCounterRule& rule) {
  if (std::string problem = FieldProblem(s); !problem.empty()) return problem;
  if (s.Length > 8) return "its " + std::to_string(s.Length) + " bits are more than a counter rule's 8";
  const uint32_t bit = s.Start % 8;
  if (s.Motorola ? bit + 1 < s.Length : bit + s.Length > 8) return "its bits cross a byte border";
  rule = {};
  rule.On = true;
  rule.Byte = static_cast<uint8_t>(s.Start / 8);
  rule.Start = static_cast<uint8_t>(s.Motorola ? bit + 1 - s.Length : bit);
  rule.Width = static_cast<uint8_t>(s.Length);
  double low = 0, high = std::ldexp(1.0, static_cast<int>(s.Length)) - 1;
  if (s.HasRange() && s.Factor != 0) {
    double a = (s.Min - s.Offset) / s.Factor, b = (s.Max - s.Offset) / s.Factor;
    if (a > b) std::swap(a, b);
    low = std::max(low, std::ceil(a - 1e-9));
    high = std::min(high, std::floor(b + 1e-9));
  }
  if (!(low < high))
    return "its range leaves it nothing to count";
  rule.Min = static_cast<uint8_t>(low);
  rule.Max = static_cast<uint8_t>(high);
  rule.Step = 1;
  return "";
}

TDatabaseRules RulesOf(const TDbcDatabase& db, const TDbcMessage& m) {
  TDatabaseRules out;
  std::vector<TCandidate> counters, checksums;
  const auto named = [&](std::initializer_list<std::string_view> keys, std::vector<TCandidate>& into) {
    const auto attribute = E2EAttribute(db, m, keys);
    if (!attribute) return;
    const int at = IndexOf(m, attribute->Text);
    if (at < 0)
      out.Notes.push_back("the attribute " + attribute->Name + " names " + EscapedText(attribute->Text) +
                          ", a signal the message does not hold");
    else
      into.push_back({static_cast<std::size_t>(at), "the attribute " + attribute->Name + " names it"});
  };
  named({"E2ECOUNTERSIGNAL", "E2ECOUNTER"}, counters);
  named({"E2ECRCSIGNAL", "E2ECHECKSUMSIGNAL", "E2ECRC", "E2ECHECKSUM"}, checksums);
  std::vector<bool> listed(m.Signals.size(), false);
  for (const auto& c : counters) listed[c.Signal] = true;
  for (const auto& c : checksums) listed[c.Signal] = true;
  for (std::size_t i = 0; i < m.Signals.size(); ++i) {
    const TRoleByName role = RoleByName(m.Signals[i].Name);
    if (role.Role == TSignalRole::None || listed[i]) continue;
    (role.Role == TSignalRole::Counter ? counters : checksums).push_back({i, role.Why});
  }

  for (const auto& c : counters) {
    const TDbcSignal& s = m.Signals[c.Signal];
    const std::string looks = "signal " + s.Name + " is a counter (" + c.Why + ")";
    if (out.Rules.Counter.On) {
      out.Notes.push_back(looks + ", left to you: a frame has one counter rule");
      continue;
    }
    TCounterRule rule;
    if (const std::string why = CounterRuleOf(s, rule); !why.empty()) {
      out.Notes.push_back(looks + ", left to you: " + why);
      continue;
    }
    out.Rules.Counter = rule;
    out.Notes.push_back(CounterText(rule) + ": signal " + s.Name + ", " + c.Why);
  }

  const auto profile = E2EAttribute(db, m, {"E2EPROFILE"});
  const TChecksumForm* profileForm = profile ? ChecksumFormNamed(profile->Text) : nullptr;
  if (profile && !profileForm && !checksums.empty())
    out.Notes.push_back("the attribute " + profile->Name + " " + QuotedText(profile->Text) +
                        " names no checksum algorithm this program knows");
  // A data ID is the message's own: a default (often 0) is no data ID.
  const auto dataId = E2EAttribute(db, m, {"E2EDATAID"}, true);
  for (const auto& c : checksums) {
    const TDbcSignal& s = m.Signals[c.Signal];
    const std::string looks = "signal " + s.Name + " is a checksum (" + c.Why + ")";
    if (out.Rules.Checksum.Alg != TChecksumAlg::None) {
      out.Notes.push_back(looks + ", left to you: a frame has one checksum rule");
      continue;
    }
    const TChecksumForm* form = profileForm ? profileForm : ChecksumFormInText(s.Comment);
    const std::string from = profileForm ? "the attribute " + profile->Name + " " + QuotedText(profile->Text)
                                         : "its comment";
    if (!form) {
      out.Notes.push_back(looks + ", left to you: the database names no algorithm for it (E2EProfile, or its comment)");
      continue;
    }
    TChecksumRule rule;
    if (const std::string why = ChecksumRuleOf(s, *form, rule); !why.empty()) {
      out.Notes.push_back(looks + ", left to you: " + why);
      continue;
    }
    // Profile 4 carries its data ID among the data bytes, not in the CRC's start.
    if (dataId && rule.Alg != TChecksumAlg::Crc32P4) {
      const double id = dataId->Value->IsText ? -1 : dataId->Value->Number;
      if (!(id >= 0 && id <= 0xFFFF && id == std::floor(id))) {
        out.Notes.push_back(looks + ", left to you: the attribute " + dataId->Name + " " + QuotedText(dataId->Text) +
                            " is no 16-bit data ID");
        continue;
      }
      rule.HasDataId = true;
      rule.DataId = static_cast<uint16_t>(id);
    }
    out.Rules.Checksum = rule;
    out.Notes.push_back(ChecksumText(rule, form->Name) + ": signal " + s.Name + ", " + c.Why + "; the algorithm from " +
                        from + (rule.HasDataId ? ", the data ID from the attribute " + dataId->Name : ""));
  }

  // The two together: a counter in the checksum's byte, say.
  const auto length = static_cast<uint8_t>(std::min<uint32_t>(m.Length, 255));
  if (std::string wrong = ValidateRules(out.Rules, length); !wrong.empty() && out.Rules.Checksum.Alg != TChecksumAlg::None) {
    out.Rules.Checksum = {};
    out.Notes.push_back("the checksum is left to you after all: " + wrong);
  }
  if (std::string wrong = ValidateRules(out.Rules, length); !wrong.empty()) {
    out.Rules.Counter = {};
    out.Notes.push_back("the counter is left to you after all: " + wrong);
  }
  return out;
}

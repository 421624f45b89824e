#include "checksum_forms.h"

#include <string>

namespace {

// Most specific first: a text naming two of them gets the earlier.
constexpr TChecksumForm kForms[] = {
    {"crc8h2f", TChecksumAlg::Crc8H2F, 1, ""},
    {"crc32p4", TChecksumAlg::Crc32P4, 4, ""},
    {"crc16ccitt", TChecksumAlg::Crc16Ccitt, 2, ""},
    {"e2e-p01", TChecksumAlg::None, 1,
     "E2E profile 1, whose CRC-8 starts from 00h and takes the data ID in one of four modes: no checksum rule "
     "computes it"},
    {"e2e-p02", TChecksumAlg::None, 1,
     "E2E profile 2, which takes a different data ID for each counter value: no checksum rule computes it"},
    {"crc8", TChecksumAlg::Crc8, 1, ""},
    {"xor", TChecksumAlg::Xor, 1, ""},
    {"sum", TChecksumAlg::Sum, 1, ""},
};

struct TAlias {
  std::string_view Name;  // in capitals, without separators
  std::size_t Form;
  bool InText;            // also found as a word of a comment
};

constexpr TAlias kAliases[] = {
    {"CRC8H2F", 0, true},        {"CRC8AUTOSAR", 0, true},   {"AUTOSARCRC8", 0, true},  {"0X2F", 0, true},
    {"2FH", 0, true},            {"CRC32P4", 1, true},       {"P04", 1, false},
    {"P4", 1, false},            {"PROFILE04", 1, false},    {"PROFILE4", 1, false},    {"E2EP04", 1, false},
    {"E2EPROFILE04", 1, false},  {"E2EPROFILE4", 1, false},  {"CRC16CCITT", 2, true},
    {"CRC16CCITTFALSE", 2, true}, {"CCITTFALSE", 2, true},   {"P05", 2, false},         {"P5", 2, false},
    {"PROFILE05", 2, false},     {"PROFILE5", 2, false},     {"E2EP05", 2, false},      {"E2EPROFILE05", 2, false},
    {"E2EPROFILE5", 2, false},   {"P01", 3, false},          {"P1", 3, false},          {"PROFILE01", 3, false},
    {"PROFILE1", 3, false},      {"E2EP01", 3, false},       {"E2EPROFILE01", 3, false}, {"E2EPROFILE1", 3, false},
    {"P11", 3, false},           {"PROFILE11", 3, false},    {"E2EP11", 3, false},      {"P02", 4, false},
    {"P2", 4, false},            {"PROFILE02", 4, false},    {"PROFILE2", 4, false},    {"E2EP02", 4, false},
    {"E2EPROFILE02", 4, false},  {"E2EPROFILE2", 4, false},  {"P22", 4, false},         {"PROFILE22", 4, false},
    {"CRC8", 5, true},           {"CRC8SAEJ1850", 5, true},  {"SAEJ1850", 5, true},     {"J1850", 5, true},
    {"0X1D", 5, true},           {"1DH", 5, true},           {"XOR", 6, true},          {"SUM", 7, true},
    {"ADD", 7, false},           {"SUM8", 7, true},
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool Separator(char c) { return c == '-' || c == '_' || c == '/' || c == ' ' || c == '\t'; }
bool WordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string Squeezed(std::string_view name) {
  std::string out;
  for (const char c : name)
    if (!Separator(c)) out += Upper(c);
  return out;
}

}  // namespace

const TChecksumForm* ChecksumFormNamed(std::string_view name) {
  const std::string key = Squeezed(name);
  for (const auto& alias : kAliases)
    if (alias.Name == key) return &kForms[alias.Form];
  return nullptr;
}

const TChecksumForm* ChecksumFormInText(std::string_view text) {
  // Words of capitals and digits; '-', '_' and '/' between two such
  // characters join them ("CRC-8" is CRC8), blanks part them.
  std::string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = Upper(text[i]);
    const bool joins = (c == '-' || c == '_' || c == '/') && i > 0 && i + 1 < text.size() &&
                       WordChar(Upper(text[i - 1])) && WordChar(Upper(text[i + 1]));
    if (joins) continue;
    joined += WordChar(c) ? c : ' ';
  }
  std::size_t best = sizeof kForms / sizeof kForms[0];
  for (std::size_t at = 0; at < joined.size();) {
    const std::size_t end = std::min(joined.find(' ', at), joined.size());
    const std::string_view word = std::string_view(joined).substr(at, end - at);
    for (const auto& alias : kAliases)
      if (alias.InText && alias.Name == word && alias.Form < best) best = alias.Form;
    at = end + 1;
  }
  return best < sizeof kForms / sizeof kForms[0] ? &kForms[best] : nullptr;
}

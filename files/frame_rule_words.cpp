#include "frame_rule_words.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "hex_parse.h"
#include "quoted_text.h"

namespace {

constexpr std::string_view kCounterKey = "counter=";
constexpr std::string_view kChecksumKey = "checksum=";

struct TAlgName {
  std::string_view Name;
  TChecksumAlg Alg;
};
constexpr TAlgName kAlgNames[] = {
    {"xor", TChecksumAlg::Xor}, {"sum", TChecksumAlg::Sum}, {"crc8", TChecksumAlg::Crc8},
    {"crc8h2f", TChecksumAlg::Crc8H2F}, {"crc16ccitt", TChecksumAlg::Crc16Ccitt}, {"crc32p4", TChecksumAlg::Crc32P4}};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

uint8_t FieldTop(uint8_t width) { return static_cast<uint8_t>(width >= 8 ? 255 : (1u << width) - 1u); }

// The fields after a rule word's key, read from left to right; the first
// problem found is the one reported.
class TFieldReader {
 public:
  TFieldReader(std::string_view word, std::string_view key, std::string_view form)
      : word_(word), rest_(word.substr(key.size())), form_(form) {}

  // A decimal number from 0 to 255.
  bool Number(uint8_t& value) {
    std::size_t n = 0;
    while (n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9') ++n;
    if (n == 0) return Malformed();
    unsigned long number = 0;
    const auto result = std::from_chars(rest_.data(), rest_.data() + n, number);
    if (result.ec != std::errc() || number > 255)
      return Fail("the rule " + QuotedText(word_) + ": " + std::string(rest_.substr(0, n)) +
                  " is not a number from 0 to 255");
    value = static_cast<uint8_t>(number);
    rest_.remove_prefix(n);
    return true;
  }
  bool Char(char c) {
    if (!Sees(c)) return Malformed();
    rest_.remove_prefix(1);
    return true;
  }
  bool Sees(char c) const { return !rest_.empty() && rest_.front() == c; }
  // Everything up to c (or to the end), taken.
  std::string_view Until(char c) {
    const std::string_view taken = rest_.substr(0, rest_.find(c));
    rest_.remove_prefix(taken.size());
    return taken;
  }
  std::string_view Rest() { return std::exchange(rest_, std::string_view()); }
  bool End() { return rest_.empty() || Malformed(); }
  bool Malformed() { return Fail("the rule " + QuotedText(word_) + " is not of the form " + std::string(form_)); }
  bool Fail(std::string text) {
    if (error_.empty()) error_ = std::move(text);
    return false;
  }
  const std::string& Error() const { return error_; }

 private:
  std::string_view word_;
  std::string_view rest_;
  std::string_view form_;
  std::string error_;
};

std::string ReadCounter(std::string_view word, TCounterRule& rule) {
  TFieldReader r(word, kCounterKey, "counter=B.S/W[:MIN-MAX][+STEP]");
  rule = TCounterRule{};
  rule.On = true;
  if (!(r.Number(rule.Byte) && r.Char('.') && r.Number(rule.Start) && r.Char('/') && r.Number(rule.Width)))
    return r.Error();
  rule.Min = 0;
  rule.Max = FieldTop(rule.Width);
  if (r.Sees(':') && !(r.Char(':') && r.Number(rule.Min) && r.Char('-') && r.Number(rule.Max))) return r.Error();
  if (r.Sees('+') && !(r.Char('+') && r.Number(rule.Step))) return r.Error();
  r.End();
  return r.Error();
}

bool AlgOf(std::string_view name, TChecksumAlg& alg) {
  for (const TAlgName& known : kAlgNames)
    if (known.Name == name) {
      alg = known.Alg;
      return true;
    }
  return false;
}

std::string ReadChecksum(std::string_view word, TChecksumRule& rule) {
  TFieldReader r(word, kChecksumKey, "checksum=B:ALG[@IIII]");
  rule = TChecksumRule{};
  if (!(r.Number(rule.Byte) && r.Char(':'))) return r.Error();
  const std::string_view name = r.Until('@');
  if (name.empty()) {
    r.Malformed();
    return r.Error();
  }
  if (!AlgOf(name, rule.Alg))
    return "the rule " + QuotedText(word) + ": the algorithm " + QuotedText(name) +
           " is not one of xor, sum, crc8, crc8h2f, crc16ccitt, crc32p4";
  if (!r.Sees('@')) return "";
  r.Char('@');
  const std::string_view id = r.Rest();
  if (id.size() != 4 || !IsHexDigits(id))
    return "the rule " + QuotedText(word) + ": the data identifier " + QuotedText(id) + " is not 4 hexadecimal digits";
  rule.HasDataId = true;
  rule.DataId = static_cast<uint16_t>(ParseHex8(id));
  return "";
}

// A tail cut into runs of blanks and words, so that words can be replaced,
// added and removed while every other character stays.
struct TPiece {
  std::string Text;
  bool Word = false;
};

std::vector<TPiece> PiecesOf(std::string_view tail) {
  std::vector<TPiece> pieces;
  for (std::size_t i = 0; i < tail.size();) {
    const bool word = !IsBlank(tail[i]);
    std::size_t end = i;
    while (end < tail.size() && IsBlank(tail[end]) != word) ++end;
    pieces.push_back({std::string(tail.substr(i, end - i)), word});
    i = end;
  }
  return pieces;
}

constexpr std::size_t kNone = std::string::npos;

std::size_t FindWord(const std::vector<TPiece>& pieces, std::string_view key, std::size_t from = 0) {
  for (std::size_t i = from; i < pieces.size(); ++i)
    if (pieces[i].Word && pieces[i].Text.starts_with(key)) return i;
  return kNone;
}

// The word goes with the blanks before it, so that what follows keeps its
// own distance to what went before.
void RemoveWord(std::vector<TPiece>& pieces, std::size_t i) {
  pieces.erase(pieces.begin() + static_cast<long>(i));
  if (i > 0 && !pieces[i - 1].Word) pieces.erase(pieces.begin() + static_cast<long>(i - 1));
}

void InsertAt(std::vector<TPiece>& pieces, std::size_t at, std::initializer_list<TPiece> added) {
  pieces.insert(pieces.begin() + static_cast<long>(at), added);
}

// After the tail's leading blanks, with one blank between it and the text
// before and after it.
void InsertAtStart(std::vector<TPiece>& pieces, const std::string& word) {
  const std::size_t first = FindWord(pieces, "");
  if (pieces.empty())
    InsertAt(pieces, 0, {{" ", false}, {word, true}});
  else if (first == 0)
    InsertAt(pieces, 0, {{" ", false}, {word, true}, {" ", false}});
  else if (first == kNone)
    InsertAt(pieces, pieces.size(), {{word, true}});
  else
    InsertAt(pieces, first, {{word, true}, {" ", false}});
}

// Only the first word of a key can stand for its rule; a tail that came
// through the reader has no others.
void RemoveRepeats(std::vector<TPiece>& pieces, std::string_view key) {
  const std::size_t first = FindWord(pieces, key);
  if (first == kNone) return;
  for (std::size_t i; (i = FindWord(pieces, key, first + 1)) != kNone;) RemoveWord(pieces, i);
}

// Makes the word of key say `word` ("": the rule is gone).  A word that
// already says it stays as written; a new word goes before or after the
// word of otherKey, or at the start.
template <class TSaysIt>
void PutRuleWord(std::vector<TPiece>& pieces, std::string_view key, const std::string& word, std::string_view otherKey,
                 bool beforeOther, TSaysIt saysIt) {
  if (const std::size_t i = FindWord(pieces, key); i != kNone) {
    if (word.empty())
      RemoveWord(pieces, i);
    else if (!saysIt(pieces[i].Text))
      pieces[i].Text = word;
    return;
  }
  if (word.empty()) return;
  const std::size_t other = FindWord(pieces, otherKey);
  if (other == kNone)
    InsertAtStart(pieces, word);
  else if (beforeOther)
    InsertAt(pieces, other, {{word, true}, {" ", false}});
  else
    InsertAt(pieces, other + 1, {{" ", false}, {word, true}});
}

}  // namespace

std::vector<TTailWord> TailWords(std::string_view text) {
  std::vector<TTailWord> words;
  for (std::size_t i = 0; i < text.size();) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    words.push_back({i, text.substr(i, end - i)});
    i = end;
  }
  return words;
}

bool IsRuleWord(std::string_view word) { return word.starts_with(kCounterKey) || word.starts_with(kChecksumKey); }

std::string ReadRuleWords(std::string_view tail, TFrameRules& rules) {
  rules = TFrameRules{};
  for (const TTailWord& w : TailWords(tail)) {
    const std::string_view word = w.Text;
    if (word.starts_with(kCounterKey)) {
      if (rules.Counter.On) return "a second counter rule " + QuotedText(word) + ": a frame has one at most";
      if (std::string error = ReadCounter(word, rules.Counter); !error.empty()) return error;
    } else if (word.starts_with(kChecksumKey)) {
      if (rules.Checksum.Alg != TChecksumAlg::None)
        return "a second checksum rule " + QuotedText(word) + ": a frame has one at most";
      if (std::string error = ReadChecksum(word, rules.Checksum); !error.empty()) return error;
    }
  }
  return "";
}

std::string CounterWord(const TCounterRule& rule) {
  std::string word = std::string(kCounterKey) + std::to_string(rule.Byte) + "." + std::to_string(rule.Start) + "/" +
                     std::to_string(rule.Width);
  if (rule.Min != 0 || rule.Max != FieldTop(rule.Width))
    word += ":" + std::to_string(rule.Min) + "-" + std::to_string(rule.Max);
  if (rule.Step != 1) word += "+" + std::to_string(rule.Step);
  return word;
}

std::string ChecksumWord(const TChecksumRule& rule) {
  std::string word = std::string(kChecksumKey) + std::to_string(rule.Byte) + ":";
  for (const TAlgName& known : kAlgNames)
    if (known.Alg == rule.Alg) word += known.Name;
  if (rule.HasDataId) {
    char id[8];
    std::snprintf(id, sizeof id, "@%04X", static_cast<unsigned>(rule.DataId));
    word += id;
  }
  return word;
}

std::string RuleWords(const TFrameRules& rules) {
  std::string words = rules.Counter.On ? CounterWord(rules.Counter) : "";
  if (rules.Checksum.Alg == TChecksumAlg::None) return words;
  return words + (words.empty() ? "" : " ") + ChecksumWord(rules.Checksum);
}

std::string RewriteRuleWords(std::string_view tail, const TFrameRules& rules) {
  std::vector<TPiece> pieces = PiecesOf(tail);
  RemoveRepeats(pieces, kCounterKey);
  RemoveRepeats(pieces, kChecksumKey);
  const TCounterRule& counter = rules.Counter;
  const TChecksumRule& checksum = rules.Checksum;
  PutRuleWord(pieces, kCounterKey, counter.On ? CounterWord(counter) : "", kChecksumKey, true,
              [&](std::string_view word) {
                TCounterRule written;
                return ReadCounter(word, written).empty() && written == counter;
              });
  PutRuleWord(pieces, kChecksumKey, checksum.Alg != TChecksumAlg::None ? ChecksumWord(checksum) : "", kCounterKey,
              false, [&](std::string_view word) {
                TChecksumRule written;
                return ReadChecksum(word, written).empty() && written == checksum;
              });
  std::string text;
  for (const TPiece& piece : pieces) text += piece.Text;
  return text;
}

std::string ReplaceTailWords(std::string_view tail, bool (*owned)(std::string_view), const std::string& words) {
  std::vector<TPiece> pieces = PiecesOf(tail);
  std::size_t at = kNone;
  for (std::size_t i = 0; i < pieces.size();) {
    if (!pieces[i].Word || !owned(pieces[i].Text)) {
      ++i;
      continue;
    }
    const bool blankBefore = i > 0 && !pieces[i - 1].Word;
    RemoveWord(pieces, i);
    if (blankBefore) --i;
    if (at == kNone) at = i;
  }
  if (!words.empty()) {
    if (at == kNone) InsertAtStart(pieces, words);
    else if (at == 0) InsertAt(pieces, 0, {{" ", false}, {words, true}});
    else InsertAt(pieces, at, {{" ", false}, {words, true}});
  }
  std::string text;
  for (const TPiece& piece : pieces) text += piece.Text;
  return text;
}

#pragma once
// The rule words of a frame line.  After a frame line's 39th character,
// where readers of the format without rules never look, blank-separated
// words of the forms
//   counter=B.S/W[:MIN-MAX][+STEP]      checksum=B:ALG[@IIII]
// are the frame's counter and checksum rules; every other word there is a
// comment and is kept as it stands.  A word that starts with "counter=" or
// "checksum=" is always taken as a rule, so a mistyped rule is refused
// rather than silently kept as a comment.

#include <string>
#include <string_view>
#include <vector>

#include "frame_rules.h"

// Blank-separated (blanks and tabs) words, with where each starts.
struct TTailWord {
  std::size_t At = 0;
  std::string_view Text;
};
std::vector<TTailWord> TailWords(std::string_view text);

// A word that claims to be a rule: it starts with "counter=" or "checksum=".
bool IsRuleWord(std::string_view word);

// Reads the rule words of a tail into rules, which start out empty (no
// counter, no checksum).  Returns "" or what is wrong, as a phrase that
// follows "line N: " in a message: a rule word that does not read, a
// second counter or checksum.  Whether the rules fit the frame is for
// ValidateRules to say.
std::string ReadRuleWords(std::string_view tail, TFrameRules& rules);

// A rule as its word, in the shortest form that reads back the same
// ("counter=1.0/4:0-14", "counter=2.4/4+3", "checksum=0:crc8h2f@1234"; the
// data identifier in upper-case digits).  Both rules as words, blank
// between, the counter first; "" when there are none.
std::string CounterWord(const TCounterRule& rule);
std::string ChecksumWord(const TChecksumRule& rule);
std::string RuleWords(const TFrameRules& rules);

// The tail with its rule words made to say `rules`, for writing an edited
// frame back: a word that already reads as its rule is kept as written; a
// changed rule's word is replaced where it stands; a rule that is gone loses
// its word and the blanks before it; a new rule is put beside the other one
// (the counter first), or at the start of the tail after its leading
// blanks.  Comment words and the blanks between them stay as they are.
// ReadRuleWords of the result gives `rules`.
std::string RewriteRuleWords(std::string_view tail, const TFrameRules& rules);

// The tail with every word that `owned` claims taken out, each with the
// blanks before it, and `words` (blank-separated; "" for none) put in where
// the first of them stood, else at the start of the tail after its leading
// blanks.  Every other word and the blanks between them stay as they are.
std::string ReplaceTailWords(std::string_view tail, bool (*owned)(std::string_view), const std::string& words);

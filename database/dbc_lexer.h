#pragma once
// The tokens of a DBC file, one at a time: words (keywords and names),
// numbers, quoted texts and single symbols.  Line ends are blanks to the
// format except in a few places (a signal's receivers end with its line,
// the lists of NS_ and BU_ with their indented lines), so each token says
// where it stands: its line, and whether it opens a line, indented or not.
// Lines end at LF, CR LF or a lone CR.  "//" outside a text begins a
// comment, which ends with its line: the format has no other use for it,
// and the tools that write and read databases take it so wherever a
// statement may begin or end.

#include <string>
#include <string_view>

enum class TDbcToken : unsigned char {
  End,         // no more text
  Word,        // a name or keyword: a letter or '_', then letters, digits, '_'
  Number,      // digits, with a fraction and an exponent; no sign
  String,      // "..." (Value: the text, \" and \\ resolved, line breaks as LF)
  OpenString,  // a '"' whose text never ends
  Symbol,      // any other single character (one UTF-8 sequence)
};

struct TDbcLexeme {
  TDbcToken Kind = TDbcToken::End;
  std::string_view Text;  // as written (for strings: with the quotes)
  std::string Value;      // String: the text
  int Line = 1;           // where the token begins
  int EndLine = 1;        // where it ends: a string may span lines
  bool FirstOnLine = false;
  bool Indented = false;  // on a line that begins with blanks
};

class TDbcLexer {
 public:
  explicit TDbcLexer(std::string_view text) : text_(text) {}
  TDbcLexeme Next();

 private:
  void SkipBlanks();
  void Newline(std::size_t at);
  TDbcLexeme Make(TDbcToken kind, std::size_t begin, int line, bool first, bool indented);
  void ReadString(TDbcLexeme& token);

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t lineBegin_ = 0;
  int line_ = 1;
  int lastTokenLine_ = 0;
  bool lineIndented_ = false;
};

// A token as a message shows what was found: 'BO_', the text "...", the
// end of the file, a control character as '\x01' (quoted_text.h).  Long
// ones are cut.
std::string DescribeToken(const TDbcLexeme& token);

#include "dbc_lexer.h"

#include "quoted_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordPart(char c) { return IsWordStart(c) || IsDigit(c); }

// The length of the UTF-8 sequence that starts with c, 1 for a stray byte.
std::size_t SequenceLength(unsigned char c) {
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

void TDbcLexer::Newline(std::size_t at) {
  ++line_;
  lineBegin_ = at;
}

void TDbcLexer::SkipBlanks() {
  while (at_ < text_.size()) {
    const char c = text_[at_];
    if (IsBlank(c)) {
      ++at_;
    } else if (c == '\n') {
      Newline(++at_);
    } else if (c == '\r') {
      ++at_;
      if (at_ < text_.size() && text_[at_] == '\n') ++at_;
      Newline(at_);
    } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
      // A comment, to the line's end: its end is the line's.
      while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
    } else {
      return;
    }
  }
}

TDbcLexeme TDbcLexer::Make(TDbcToken kind, std::size_t begin, int line, bool first, bool indented) {
  TDbcLexeme token;
  token.Kind = kind;
  token.Text = text_.substr(begin, at_ - begin);
  token.Line = line;
  token.EndLine = line_;
  token.FirstOnLine = first;
  token.Indented = indented;
  lastTokenLine_ = line_;
  return token;
}

void TDbcLexer::ReadString(TDbcLexeme& token) {
  ++at_;  // the opening quote
  while (at_ < text_.size()) {
    const char c = text_[at_];
    if (c == '"') {
      ++at_;
      return;
    }
    if (c == '\\' && at_ + 1 < text_.size() && (text_[at_ + 1] == '"' || text_[at_ + 1] == '\\')) {
      token.Value += text_[at_ + 1];
      at_ += 2;
      continue;
    }
    // A text over several lines keeps its breaks, each as one LF.
    token.Value += c == '\r' ? '\n' : c;
    ++at_;
    if (c == '\n') {
      Newline(at_);
    } else if (c == '\r') {
      if (at_ < text_.size() && text_[at_] == '\n') ++at_;
      Newline(at_);
    }
  }
  token.Kind = TDbcToken::OpenString;
}

TDbcLexeme TDbcLexer::Next() {
  SkipBlanks();
  const int line = line_;
  const bool first = line_ != lastTokenLine_;
  if (first) lineIndented_ = at_ > lineBegin_;
  const bool indented = lineIndented_;
  const std::size_t begin = at_;
  if (at_ >= text_.size()) {
    TDbcLexeme end = Make(TDbcToken::End, begin, line, first, indented);
    return end;
  }
  const char c = text_[at_];
  if (c == '"') {
    TDbcLexeme token;
    ReadString(token);
    TDbcLexeme made = Make(token.Kind == TDbcToken::OpenString ? TDbcToken::OpenString : TDbcToken::String, begin,
                           line, first, indented);
    made.Value = std::move(token.Value);
    return made;
  }
  if (IsWordStart(c)) {
    while (at_ < text_.size() && IsWordPart(text_[at_])) ++at_;
    return Make(TDbcToken::Word, begin, line, first, indented);
  }
  const bool fraction = c == '.' && at_ + 1 < text_.size() && IsDigit(text_[at_ + 1]);
  if (IsDigit(c) || fraction) {
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      std::size_t e = at_ + 1;
      if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
      if (e < text_.size() && IsDigit(text_[e])) {
        at_ = e;
        while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
      }
    }
    // "0x1F", "12abc": letters straight after digits make no number.
    if (at_ < text_.size() && IsWordPart(text_[at_])) {
      while (at_ < text_.size() && (IsWordPart(text_[at_]) || text_[at_] == '.')) ++at_;
      return Make(TDbcToken::Word, begin, line, first, indented);
    }
    return Make(TDbcToken::Number, begin, line, first, indented);
  }
  at_ += SequenceLength(static_cast<unsigned char>(c));
  if (at_ > text_.size()) at_ = text_.size();
  return Make(TDbcToken::Symbol, begin, line, first, indented);
}

std::string DescribeToken(const TDbcLexeme& token) {
  switch (token.Kind) {
    case TDbcToken::End: return "the end of the file";
    case TDbcToken::String: return "the text " + QuotedText(token.Value, 24);
    case TDbcToken::OpenString: return "a text that never ends (no closing \")";
    case TDbcToken::Symbol:
    case TDbcToken::Word:
    case TDbcToken::Number: return "'" + EscapedText(token.Text, 32) + "'";
  }
  return "";
}

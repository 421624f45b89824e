#include "quoted_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence of more than one byte at the
// front of text, or 0: a stray or overlong byte, a surrogate, a code point
// beyond Unicode, a sequence cut short.
std::size_t SequenceAt(std::string_view text) {
  const auto c = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t code = 0, least = 0;
  if ((c & 0xE0) == 0xC0) length = 2, code = c & 0x1F, least = 0x80;
  else if ((c & 0xF0) == 0xE0) length = 3, code = c & 0x0F, least = 0x800;
  else if ((c & 0xF8) == 0xF0) length = 4, code = c & 0x07, least = 0x10000;
  else return 0;
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if (!Continuation(next)) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

bool IsC1Control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) < 0xA0;
}

}  // namespace

std::string EscapedText(std::string_view text, std::size_t most) {
  std::string out;
  out.reserve(text.size() < most ? text.size() : most);
  std::size_t characters = 0;
  while (!text.empty()) {
    if (characters == most) return out + "...";
    ++characters;
    const auto c = static_cast<unsigned char>(text[0]);
    if (c >= 0x20 && c < 0x7F) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = c < 0x80 ? 0 : SequenceAt(text);
    const std::string_view sequence = text.substr(0, length == 0 ? 1 : length);
    if (length == 0 || IsC1Control(sequence)) {
      for (const char byte : sequence) AppendEscaped(out, static_cast<unsigned char>(byte));
    } else {
      out += sequence;
    }
    text.remove_prefix(sequence.size());
  }
  return out;
}

std::string QuotedText(std::string_view text, std::size_t most) {
  // Built in place: GCC 12 takes "\"" + std::string&& for overlapping copies at -O3.
  std::string quoted(1, '"');
  quoted += EscapedText(text, most);
  quoted += '"';
  return quoted;
}

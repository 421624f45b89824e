#include "decoded_line.h"

#include "candump_text.h"

std::string FieldText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // C1 controls as UTF-8 carries them: C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      out += '?';
      ++i;
    } else {
      out += c < 0x20 || c == 0x7F ? '?' : text[i];
    }
  }
  return out;
}

std::string DecodedLine(const TBusFrame& frame, std::string_view port, const TMessageIndex& messages) {
  std::string line = CandumpFrameText(frame, port, true);
  line.pop_back();  // its line's end
  const TDbcMessage* message =
      (frame.Marks & (kBusError | kBusRemote)) != 0 ? nullptr : messages.Find(frame.Frame.CanId);
  if (message == nullptr) return line + "\t-\n";
  line += '\t' + FieldText(message->Name);
  for (const TDecodedSignal& signal : DecodeSignals(*message, frame.Frame.Data, frame.Frame.Length))
    line += '\t' + FieldText(signal.Signal->Name) + '=' + FieldText(DecodedValueText(signal));
  return line + '\n';
}

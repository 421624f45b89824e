#pragma once
// The serial-line CAN protocol (LAWICEL, "slcan") as text: the commands a
// host sends and the lines an adapter sends back.  The slcan driver speaks
// the host's side, the adapter emulator the adapter's; both take their
// words from here, so the two cannot drift apart.
//
// Every command ends with CR.  An adapter answers CR for done, BEL (with no
// CR) for refused, and some commands with text before the CR (V: the
// version).  Frames from the bus arrive unasked as frame lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char kSlcanCr = '\r';
inline constexpr char kSlcanBel = '\a';

// The CAN bit rates of S0 to S8, in bit/s.
inline constexpr std::array<uint32_t, 9> kSlcanBitRates = {10000,  20000,  50000,  100000, 125000,
                                                           250000, 500000, 800000, 1000000};

// The digit n of S<n> for a bit rate; nullopt for a rate with no code.
std::optional<char> SlcanRateDigit(uint32_t bitRate);
// The bit rate of S<digit>; nullopt for a digit outside 0 to 8.
std::optional<uint32_t> SlcanRateOf(char digit);

// One CAN frame as a frame line: t (11-bit) or T (29-bit) data frames, r or
// R remote frames; a time stamp of four hex digits may follow the data.
struct TSlcanFrame {
  uint32_t Id = 0;
  bool Extended = false;
  bool Remote = false;
  uint8_t Length = 0;  // 0 to 8
  std::array<uint8_t, 8> Data{};
  std::optional<uint16_t> Stamp;
};

// The command that puts one data frame on the bus, CR included, hex digits
// upper case: "t1232AABB\r", "T000123452AABB\r".  The 29-bit form is taken
// as for every kind (IsExtendedId); bits 31..29 are never sent.
std::string SlcanFrameCommand(uint32_t canId, const uint8_t* data, uint8_t length);

// A frame line without its CR; nullopt for anything else.  Hex digits of
// either case are taken (UpperCaseOnly tells them apart).  A remote frame
// may carry data bytes of its length, which are passed over; stamping says
// whether the adapter's data frames carry time stamps, for a remote frame
// of length 2 followed by four digits: its stamp, or its two bytes.
std::optional<TSlcanFrame> ParseSlcanFrame(std::string_view line, bool stamping = false);
bool UpperCaseOnly(std::string_view text);

// The status flags of the answer to F ("F" and two hex digits, e.g. F08);
// nullopt for any other line.  The flags' bits: bus_status.h.
std::optional<uint8_t> ParseSlcanStatus(std::string_view line);

// What a line from the adapter is.
enum class TSlcanLineKind {
  Done,      // a bare CR
  Queued,    // z or Z: a frame taken into the adapter's queue
  Refused,   // BEL
  Received,  // a frame from the bus: never a reply
  BadFrame,  // begins as a frame line (t, T, r, R) but does not read as one, or a CAN FD frame line
             // (d, D, b, B), which the kind does not take: never a reply either
  Text,      // anything else (a version, a status; or garbage)
};

struct TSlcanLine {
  TSlcanLineKind Kind = TSlcanLineKind::Done;
  std::string Bytes;  // as received, with its CR or as the BEL
  TSlcanFrame Frame;  // Received: the frame, read once
};

// Cuts what an adapter sends into lines.  Bytes come in any pieces; a line
// is complete at its CR, a BEL is a line of its own, LF is skipped (some
// firmwares end lines with CR LF).  A run of bytes too long for any line
// is handed out as Text, so that noise cannot grow the buffer.
class TSlcanLineReader {
 public:
  void Append(const uint8_t* bytes, std::size_t count);
  // The next complete line; nullopt until one is.
  std::optional<TSlcanLine> Next();
  // Bytes held that do not make a line yet.
  std::size_t Pending() const { return buffer_.size() - at_; }
  void Clear();

  // Longer than the longest line of the protocol (a 29-bit frame of eight
  // bytes with its time stamp has 30 characters).
  static constexpr std::size_t kLongestLine = 64;

 private:
  std::string buffer_;
  std::size_t at_ = 0;     // where the unread part begins
  bool stamping_ = false;  // the last data frame had a time stamp
};

TSlcanLineKind ClassifySlcanLine(std::string_view content);

// Bytes as text for a message, control characters shown as <CR>, <BEL>.
std::string SlcanPrintable(std::string_view bytes);

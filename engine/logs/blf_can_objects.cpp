#include "blf_can_objects.h"

#include <algorithm>

#include "blf_bytes.h"
#include "blf_object_header.h"
#include "can_id.h"

namespace {

constexpr uint32_t kExtendedMark = 0x80000000;
constexpr uint8_t kTxFlag = 0x01;
constexpr uint8_t kRemoteFlag = 0x80;
constexpr uint8_t kFdEdl = 0x01, kFdBrs = 0x02, kFdEsi = 0x04;
constexpr uint32_t kFd64Remote = 0x0010, kFd64Edl = 0x1000, kFd64Brs = 0x2000, kFd64Esi = 0x4000;
constexpr std::size_t kCanMessageBody = 16, kCanMessage2Body = 24, kCanFdMessageData = 20, kCanFd64Data = 40;

uint32_t BlfIdentifier(uint32_t canId) {
  return IsExtendedId(canId) ? (canId & 0x1FFFFFFFu) | kExtendedMark : canId & 0x7FFu;
}

// The identifier as templates keep it; "" or what is wrong.
std::string ReadIdentifier(uint32_t id, TCanFrame& frame) {
  if (id & kExtendedMark) {
    frame.CanId = (id & 0x1FFFFFFFu) | kExtendedMark;
    return "";
  }
  if (id > 0x7FF) return "its identifier " + std::to_string(id) + " has no 29-bit mark and more than 11 bits";
  frame.CanId = id;
  return "";
}

std::string TooShort(std::size_t size, std::size_t least) {
  return "its body is " + std::to_string(size) + " bytes, less than the " + std::to_string(least) + " of its type";
}

void PutClassic(std::string& out, const TBlfCanFrame& f, uint64_t nanos) {
  PutBlfObjectHeader(out, kBlfCanMessage2, kCanMessage2Body, nanos);
  PutLe16(out, f.Channel);
  out.push_back(static_cast<char>((f.Direction == TBusDirection::Tx ? kTxFlag : 0) | (f.Remote ? kRemoteFlag : 0)));
  out.push_back(static_cast<char>(f.Frame.Length));
  PutLe32(out, BlfIdentifier(f.Frame.CanId));
  const std::size_t data = out.size();
  out.append(reinterpret_cast<const char*>(f.Frame.Data), std::min(f.Frame.Length, kMaxClassicLength));
  out.resize(data + kMaxClassicLength, '\0');
  PutLe32(out, f.BusNanos);
  out.push_back(static_cast<char>(std::min<uint32_t>(f.Bits, 0xFF)));
  out.append(3, '\0');
}

void PutFd(std::string& out, const TBlfCanFrame& f, uint64_t nanos) {
  const uint32_t body = static_cast<uint32_t>(kCanFd64Data + f.Frame.Length);
  PutBlfObjectHeader(out, kBlfCanFdMessage64, body, nanos);
  out.push_back(static_cast<char>(std::min<uint16_t>(f.Channel, 0xFF)));
  out.push_back(static_cast<char>(DlcOfLength(f.Frame.Length)));
  out.push_back(static_cast<char>(f.Frame.Length));
  out.push_back(0);  // transmission count
  PutLe32(out, BlfIdentifier(f.Frame.CanId));
  PutLe32(out, f.BusNanos);
  PutLe32(out, kFd64Edl | (f.Frame.Brs ? kFd64Brs : 0) | (f.Esi ? kFd64Esi : 0));
  for (int i = 0; i < 4; ++i) PutLe32(out, 0);  // bit timings and offsets, which no adapter tells
  PutLe16(out, static_cast<uint16_t>(std::min<uint32_t>(f.Bits, 0xFFFF)));
  out.push_back(f.Direction == TBusDirection::Tx ? 1 : 0);
  out.push_back(0);  // no extended data
  PutLe32(out, 0);   // CRC
  out.append(reinterpret_cast<const char*>(f.Frame.Data), f.Frame.Length);
  out.append(BlfPadding(static_cast<uint32_t>(kBlfHeaderV1Size + body)), '\0');
}

// Length and data of a classic frame with this DLC; a remote one carries none.
void ClassicData(uint8_t dlc, const uint8_t* data, TBlfCanFrame& f) {
  f.Frame.Length = std::min(dlc, kMaxClassicLength);
  if (!f.Remote) std::copy(data, data + f.Frame.Length, f.Frame.Data);
}

std::string MissingData(uint8_t dlc, uint8_t length, uint8_t valid) {
  return "its DLC " + std::to_string(dlc) + " stands for " + std::to_string(length) + " data bytes, but it holds " +
         std::to_string(valid);
}

// Length and data of a frame of an FD object: the bytes its DLC stands
// for, which the object must hold (a remote frame holds none).
std::string FdObjectData(uint8_t dlc, uint8_t valid, const uint8_t* data, TBlfCanFrame& f) {
  const uint8_t length = f.Frame.Fd ? FdLengthOfDlc(dlc) : std::min(dlc, kMaxClassicLength);
  if (!f.Remote && valid < length) return MissingData(dlc, length, valid);
  f.Frame.Length = length;
  if (!f.Remote) std::copy(data, data + length, f.Frame.Data);
  return "";
}

std::string ReadClassic(uint32_t type, const uint8_t* b, std::size_t size, TBlfCanFrame& f) {
  if (size < kCanMessageBody) return TooShort(size, kCanMessageBody);
  f.Channel = GetLe16(b);
  f.Direction = (b[2] & kTxFlag) ? TBusDirection::Tx : TBusDirection::Rx;
  f.Remote = (b[2] & kRemoteFlag) != 0;
  if (b[3] > 15) return "its DLC " + std::to_string(b[3]) + " is more than 15";
  ClassicData(b[3], b + 8, f);
  if (type == kBlfCanMessage2 && size >= kCanMessage2Body) {
    f.BusNanos = GetLe32(b + 16);
    f.Bits = b[20];
  }
  return ReadIdentifier(GetLe32(b + 4), f.Frame);
}

// What the sizes of an FD object say against its body, whose fields
// before dataAt are there: "" when its data bytes are all there too.
std::string FdSizeFault(std::size_t size, std::size_t dataAt, uint8_t dlc, uint8_t valid) {
  if (valid > kMaxFdLength) return "it gives " + std::to_string(valid) + " valid data bytes, more than 64";
  if (size < dataAt + valid) return TooShort(size, dataAt + valid);
  if (dlc > 15) return "its DLC " + std::to_string(dlc) + " is more than 15";
  return "";
}

// The frame of an FD object once its flags are read into f: length, data
// and identifier.
std::string FdObjectFrame(uint8_t dlc, uint8_t valid, const uint8_t* data, uint32_t id, TBlfCanFrame& f) {
  f.Frame.Brs = f.Frame.Fd && f.Frame.Brs;
  f.Esi = f.Frame.Fd && f.Esi;
  f.Remote = !f.Frame.Fd && f.Remote;
  if (std::string fault = FdObjectData(dlc, valid, data, f); !fault.empty()) return fault;
  return ReadIdentifier(id, f.Frame);
}

std::string ReadFdMessage(const uint8_t* b, std::size_t size, TBlfCanFrame& f) {
  if (size < kCanFdMessageData) return TooShort(size, kCanFdMessageData);
  if (std::string fault = FdSizeFault(size, kCanFdMessageData, b[3], b[14]); !fault.empty()) return fault;
  f.Channel = GetLe16(b);
  f.Direction = (b[2] & kTxFlag) ? TBusDirection::Tx : TBusDirection::Rx;
  f.BusNanos = GetLe32(b + 8);
  const uint8_t fdFlags = b[13];
  f.Frame.Fd = (fdFlags & kFdEdl) != 0;
  f.Frame.Brs = (fdFlags & kFdBrs) != 0;
  f.Esi = (fdFlags & kFdEsi) != 0;
  f.Remote = (b[2] & kRemoteFlag) != 0;
  return FdObjectFrame(b[3], b[14], b + kCanFdMessageData, GetLe32(b + 4), f);
}

std::string ReadFd64(const uint8_t* b, std::size_t size, TBlfCanFrame& f) {
  if (size < kCanFd64Data) return TooShort(size, kCanFd64Data);
  if (std::string fault = FdSizeFault(size, kCanFd64Data, b[1], b[2]); !fault.empty()) return fault;
  f.Channel = b[0];
  f.BusNanos = GetLe32(b + 8);
  const uint32_t flags = GetLe32(b + 12);
  f.Bits = GetLe16(b + 32);
  f.Direction = b[34] == 0 ? TBusDirection::Rx : TBusDirection::Tx;
  f.Frame.Fd = (flags & kFd64Edl) != 0;
  f.Frame.Brs = (flags & kFd64Brs) != 0;
  f.Esi = (flags & kFd64Esi) != 0;
  f.Remote = (flags & kFd64Remote) != 0;
  return FdObjectFrame(b[1], b[2], b + kCanFd64Data, GetLe32(b + 4), f);
}

}  // namespace

bool IsBlfFrameType(uint32_t type) {
  return type == kBlfCanMessage || type == kBlfCanMessage2 || type == kBlfCanFdMessage || type == kBlfCanFdMessage64;
}

void PutBlfFrameObject(std::string& out, const TBlfCanFrame& frame, uint64_t nanos) {
  if (frame.Frame.Fd)
    PutFd(out, frame, nanos);
  else
    PutClassic(out, frame, nanos);
}

std::string ReadBlfFrameBody(uint32_t type, const uint8_t* body, std::size_t size, TBlfCanFrame& frame) {
  frame = TBlfCanFrame{};
  switch (type) {
    case kBlfCanMessage:
    case kBlfCanMessage2: return ReadClassic(type, body, size, frame);
    case kBlfCanFdMessage: return ReadFdMessage(body, size, frame);
    case kBlfCanFdMessage64: return ReadFd64(body, size, frame);
    default: return "its type " + std::to_string(type) + " is no CAN frame's";
  }
}

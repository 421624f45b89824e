// What the database room makes of a DBC file, as JSON, for a witness of
// another make (dbc_witness.py, with python3-canmatrix) to compare:
//
//   dbc_probe FILE [--node NAME]   the database, its signals' start values
//                                  and the rest-bus frames
//   dbc_probe FILE --requests      then one request a line on standard
//                                  input, one JSON line out for each:
//     set FILEID SIGNAL VALUE      the message's start data with the value
//                                  (a number or a value name) set in it
//     decode FILEID HEX            every signal read from the bytes
//
// 64-bit raw values go out as strings, which JSON numbers cannot hold
// exactly.  Not installed: a test's tool.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dbc_attributes.h"
#include "dbc_reader.h"
#include "multiplexing.h"
#include "rest_bus.h"
#include "signal_codec.h"
#include "signal_entry.h"
#include "start_values.h"

namespace {

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string Num(double value) { return std::isfinite(value) ? NumberText(value) : "null"; }
std::string Bool(bool value) { return value ? "true" : "false"; }

std::string Hex(const std::vector<uint8_t>& data) {
  std::string out;
  char byte[4];
  for (const uint8_t b : data) {
    std::snprintf(byte, sizeof byte, "%02X", b);
    out += byte;
  }
  return out;
}

template <typename T, typename F>
std::string List(const std::vector<T>& items, F each) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + each(items[i]);
  return out + "]";
}

std::string Attributes(const TDbcDatabase& db, const TDbcAttributes& attributes, TDbcObject object) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : attributes) {
    out += (first ? "" : ",") + Json(name) + ":" + Json(AttributeText(db, name, object, value));
    first = false;
  }
  return out + "}";
}

const char* Role(TMuxRole role) {
  switch (role) {
    case TMuxRole::None: return "none";
    case TMuxRole::Multiplexor: return "multiplexor";
    case TMuxRole::Multiplexed: return "multiplexed";
    case TMuxRole::Both: return "both";
  }
  return "";
}

const char* Type(TSignalValueType type) {
  switch (type) {
    case TSignalValueType::Integer: return "integer";
    case TSignalValueType::Float: return "float";
    case TSignalValueType::Double: return "double";
  }
  return "";
}

std::string Signal(const TDbcDatabase& db, const TDbcMessage& m, const TDbcSignal& s) {
  const TStartValue start = StartValueOf(db, s);
  std::ostringstream o;
  o << "{\"name\":" << Json(s.Name) << ",\"start\":" << s.Start << ",\"length\":" << s.Length
    << ",\"motorola\":" << Bool(s.Motorola) << ",\"signed\":" << Bool(s.Signed) << ",\"type\":\"" << Type(s.ValueType)
    << "\",\"factor\":" << Num(s.Factor) << ",\"offset\":" << Num(s.Offset) << ",\"min\":" << Num(s.Min)
    << ",\"max\":" << Num(s.Max) << ",\"unit\":" << Json(s.Unit)
    << ",\"receivers\":" << List(s.Receivers, Json) << ",\"mux\":\"" << Role(s.Mux)
    << "\",\"mux_value\":" << s.MuxValue << ",\"multiplexor\":"
    << (s.MultiplexorIndex >= 0 ? Json(m.Signals[static_cast<std::size_t>(s.MultiplexorIndex)].Name) : "null")
    << ",\"mux_ranges\":" << List(s.MuxRanges, [](const TMuxRange& r) {
         return "[" + std::to_string(r.Low) + "," + std::to_string(r.High) + "]";
       })
    << ",\"comment\":" << Json(s.Comment) << ",\"values\":" << List(s.Values, [](const auto& v) {
         return "[" + std::to_string(v.first) + "," + Json(v.second) + "]";
       })
    << ",\"usable\":" << Bool(s.Usable()) << ",\"problem\":" << Json(s.Problem) << ",\"start_bits\":\""
    << start.Bits << "\",\"start_note\":" << Json(start.Note)
    << ",\"attributes\":" << Attributes(db, s.Attributes, TDbcObject::Signal) << "}";
  return o.str();
}

std::string Message(const TDbcDatabase& db, const TDbcMessage& m) {
  const auto cycle = MessageAttribute(db, m, "GenMsgCycleTime");
  std::ostringstream o;
  o << "{\"name\":" << Json(m.Name) << ",\"can_id\":" << m.CanId << ",\"file_id\":" << m.FileId
    << ",\"length\":" << m.Length << ",\"transmitters\":" << List(m.Transmitters, Json)
    << ",\"comment\":" << Json(m.Comment) << ",\"cycle\":" << (cycle && !cycle->IsText ? Num(cycle->Number) : "null")
    << ",\"attributes\":" << Attributes(db, m.Attributes, TDbcObject::Message) << ",\"signals\":"
    << List(m.Signals, [&](const TDbcSignal& s) { return Signal(db, m, s); }) << "}";
  return o.str();
}

std::string Rules(const TFrameRules& r) {
  std::ostringstream o;
  o << "{\"counter\":";
  if (r.Counter.On)
    o << "{\"byte\":" << +r.Counter.Byte << ",\"start\":" << +r.Counter.Start << ",\"width\":" << +r.Counter.Width
      << ",\"min\":" << +r.Counter.Min << ",\"max\":" << +r.Counter.Max << ",\"step\":" << +r.Counter.Step << "}";
  else
    o << "null";
  o << ",\"checksum\":";
  if (r.Checksum.Alg != TChecksumAlg::None)
    o << "{\"byte\":" << +r.Checksum.Byte << ",\"alg\":" << static_cast<int>(r.Checksum.Alg)
      << ",\"data_id\":" << (r.Checksum.HasDataId ? std::to_string(r.Checksum.DataId) : "null") << "}";
  else
    o << "null";
  return o.str() + "}";
}

std::string Frame(const TRestBusFrame& f) {
  std::ostringstream o;
  o << "{\"name\":" << Json(f.Name) << ",\"can_id\":" << f.CanId << ",\"period\":" << f.Period
    << ",\"enabled\":" << Bool(f.Enabled) << ",\"fd\":" << Bool(f.Fd) << ",\"brs\":" << Bool(f.Brs) << ",\"data\":\""
    << Hex(f.Data) << "\",\"rules\":" << Rules(f.Rules) << ",\"notes\":" << List(f.Notes, Json) << "}";
  return o.str();
}

int Dump(const TDbcRead& read, const std::optional<std::string>& node) {
  const TDbcDatabase& db = read.Database;
  std::cout << "{\"error\":" << Json(read.Error);
  if (read.Ok()) {
    const TRestBus bus = RestBusOf(db, node);
    std::cout << ",\"cp1252\":" << Bool(db.FromCp1252) << ",\"comment\":" << Json(db.Comment)
              << ",\"nodes\":" << List(db.Nodes, [](const TDbcNode& n) { return Json(n.Name); })
              << ",\"notes\":" << List(db.Notes, [](const TDbcNote& n) {
                   return Json("line " + std::to_string(n.Line) + ": " + n.Text);
                 })
              << ",\"messages\":" << List(db.Messages, [&](const TDbcMessage& m) { return Message(db, m); })
              << ",\"left_out\":" << List(db.LeftOut, [](const TDbcLeftOut& l) {
                   return "{\"line\":" + std::to_string(l.Line) + ",\"file_id\":" + std::to_string(l.FileId) +
                          ",\"name\":" + Json(l.Name) + "}";
                 })
              << ",\"unassigned\":"
              << (db.Unassigned ? List(db.Unassigned->Signals, [](const TDbcSignal& s) { return Json(s.Name); })
                                : "[]")
              << ",\"restbus\":{\"error\":" << Json(bus.Error) << ",\"notes\":" << List(bus.Notes, Json)
              << ",\"no_cycle_times\":" << Bool(bus.NoCycleTimes)
              << ",\"frames\":" << List(bus.Frames, Frame) << "}";
  }
  std::cout << "}\n";
  return read.Ok() ? 0 : 2;
}

std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Request(const TDbcDatabase& db, const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  uint32_t fileId = 0;
  in >> verb >> fileId;
  std::size_t index = db.Messages.size();
  for (std::size_t i = 0; i < db.Messages.size(); ++i)
    if (db.Messages[i].FileId == fileId) index = i;
  if (index == db.Messages.size()) return "{\"error\":\"no such message\"}";
  const TDbcMessage& m = db.Messages[index];
  if (verb == "set") {
    std::string name, value;
    in >> name;
    std::getline(in >> std::ws, value);
    const TDbcSignal* s = FindSignal(m, name);
    if (!s) return "{\"error\":\"no such signal\"}";
    std::vector<uint8_t> data = RestBusFrameOf(db, index).Data;
    const TSignalEntry entry = EntryOfText(*s, value);
    if (entry.Ok) WriteSignalBits(*s, entry.Bits, data.data(), data.size());
    return "{\"ok\":" + Bool(entry.Ok) + ",\"error\":" + Json(entry.Error) + ",\"physical\":" + Num(entry.Physical) +
           ",\"shown\":" + Json(PhysicalText(*s, entry.Physical)) + ",\"rounded\":" + Bool(entry.Rounded) +
           ",\"bits\":\"" + std::to_string(entry.Bits) + "\",\"data\":\"" + Hex(data) + "\"}";
  }
  if (verb == "decode") {
    std::string hex;
    in >> hex;
    const std::vector<uint8_t> data = Bytes(hex);
    const std::vector<bool> active = ActiveSignals(m, data.data(), data.size());
    std::string out = "{";
    for (std::size_t i = 0; i < m.Signals.size(); ++i) {
      const TDbcSignal& s = m.Signals[i];
      const uint64_t bits = ReadSignalBits(s, data.data(), data.size());
      out += (i ? "," : "") + Json(s.Name) + ":{\"raw\":\"" + RawText(s, bits) + "\",\"physical\":" +
             Num(PhysicalOf(s, bits)) + ",\"name\":" + Json(ValueNameOf(s, bits)) + ",\"active\":" + Bool(active[i]) +
             "}";
    }
    return out + "}";
  }
  return "{\"error\":\"unknown request\"}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: dbc_probe FILE [--node NAME | --requests]\n";
    return 2;
  }
  const TDbcRead read = ReadDbcFile(argv[1]);
  const std::string mode = argc > 2 ? argv[2] : "";
  if (mode == "--requests") {
    if (!read.Ok()) {
      std::cerr << read.Error << "\n";
      return 2;
    }
    for (std::string line; std::getline(std::cin, line);)
      if (!line.empty()) std::cout << Request(read.Database, line) << "\n";
    return 0;
  }
  return Dump(read, mode == "--node" && argc > 3 ? std::optional<std::string>(argv[3]) : std::nullopt);
}

#include "dbc_reader.h"

#include <sys/stat.h>

#include <cstring>

#include "bounded_input.h"
#include "dbc_parser.h"
#include "dbc_text.h"
#include "quoted_text.h"

TDbcRead ReadDbc(std::string_view bytes, const std::string& fileName) {
  TDbcRead read;
  const TDbcText text = DbcTextOf(bytes);
  read.Database.FileName = EscapedText(fileName, kQuotedPathMost);
  read.Database.FromCp1252 = text.FromCp1252;
  try {
    TDbcParser parser(text.Utf8, read.Database);
    parser.Run();
  } catch (const TDbcFault& fault) {
    read.Error = read.Database.FileName + " line " + std::to_string(fault.Line) + ": " + EscapedText(fault.Text, 400);
    read.Database = TDbcDatabase{};
  }
  return read;
}

TDbcRead ReadDbcFile(const std::string& path) {
  TDbcRead read;
  const std::string shownPath = EscapedText(path, kQuotedPathMost);
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    read.Error = shownPath + ": a folder, not a database file";
    return read;
  }
  TBoundedInput input({.MostBytes = kMostDbcBytes, .Stall = kWholeFileStall});
  std::string bytes;
  if (!input.Open(path) || !input.ReadAll(bytes)) {
    const std::string bound = BoundText(input, "database");
    read.Error = shownPath + ": " + (bound.empty() ? std::string(std::strerror(input.Errno())) : bound);
    return read;
  }
  return ReadDbc(bytes, path);
}

const TDbcMessage* TDbcDatabase::FindMessage(uint32_t canId) const {
  for (const auto& m : Messages)
    if (m.CanId == canId) return &m;
  return nullptr;
}

const TDbcMessage* TDbcDatabase::FindMessage(const std::string& name) const {
  for (const auto& m : Messages)
    if (m.Name == name) return &m;
  return nullptr;
}

const TDbcNode* TDbcDatabase::FindNode(const std::string& name) const {
  for (const auto& n : Nodes)
    if (n.Name == name) return &n;
  return nullptr;
}

const TDbcSignal* FindSignal(const TDbcMessage& message, const std::string& name) {
  for (const auto& s : message.Signals)
    if (s.Name == name) return &s;
  return nullptr;
}

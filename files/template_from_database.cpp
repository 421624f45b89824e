#include "template_from_database.h"

#include <cmath>
#include <filesystem>

#include "bus_bit_rate.h"
#include "can_frame.h"
#include "database_binding.h"
#include "dbc_reader.h"
#include "dbc_text.h"
#include "new_template_settings.h"
#include "number_text.h"
#include "quoted_text.h"
#include "rest_bus.h"
#include "signal_codec.h"
#include "template_databases.h"
#include "template_file.h"

namespace {

// Classic CAN's fastest; below it every whole rate is some bus's (a
// SocketCAN interface takes any, an slcan adapter 10 kbit/s).
constexpr double kFastestBitRate = 1000000;

// "500000", not the "5e+05" of the shortest text that reads back.
std::string RateText(double rate) {
  return rate == std::floor(rate) && std::fabs(rate) < 1e15 ? std::to_string(static_cast<int64_t>(rate))
                                                            : NumberText(rate);
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

struct TChosenRate {
  uint32_t Rate = kDatabaseAssumedBitRate;
  bool Assumed = false;
  std::string Note;
};

TChosenRate ChooseBitRate(const TDbcDatabase& db, std::optional<uint32_t> given) {
  TChosenRate chosen;
  const TBusBitRate found = BusBitRate(db);
  if (given) {
    chosen.Rate = *given;
    if (found.Rate && *found.Rate != *given)
      chosen.Note = "the template says " + std::to_string(*given) + " b/s as --bit-rate asks; the database says " +
                    RateText(*found.Rate) + " b/s (" + found.From + ")";
    return chosen;
  }
  const std::string assumed = "the template says " + std::to_string(kDatabaseAssumedBitRate) + " b/s";
  if (found.Rate && *found.Rate == std::floor(*found.Rate) && *found.Rate >= 1 && *found.Rate <= kFastestBitRate) {
    chosen.Rate = static_cast<uint32_t>(*found.Rate);
    chosen.Note = "the template says " + std::to_string(chosen.Rate) + " b/s, from " + found.From;
    return chosen;
  }
  chosen.Assumed = true;
  if (found.Rate)
    chosen.Note = "the database's bit rate " + RateText(*found.Rate) + " b/s (" + found.From +
                  ") is no classic CAN bit rate; " + assumed;
  else if (!found.Problem.empty())
    chosen.Note = found.Problem + "; " + assumed;
  else
    chosen.Note = "the database gives no bit rate (Baudrate); " + assumed;
  return chosen;
}

// "node Engine", "EEC1, DM* and 0x18F", "node Engine and EEC1": what was chosen.
std::string ChoiceText(const TDatabaseTemplateRequest& r) {
  std::vector<std::string> parts;
  if (r.Node) parts.push_back("node " + EscapedText(*r.Node));
  for (const std::string& word : r.Messages) parts.push_back(EscapedText(word));
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

std::string Title(const std::string& path, const TDatabaseTemplateRequest& r, std::size_t frames, const TChosenRate& rate) {
  const std::string choice = ChoiceText(r);
  std::string title = "From " + FileName(path) + (choice.empty() ? "" : ", " + choice) + ": " +
                      CountText(frames, "message", "messages");
  if (rate.Assumed) title += ", bit rate not in the database: " + std::to_string(rate.Rate) + " assumed";
  return title;
}

// The frame of a rest-bus frame, bound to its message.  An FD message
// whose length is none of CAN FD's is padded with zeros to the next one: a
// template holds only what can be sent.
TTemplateFrame FrameOf(const TRestBusFrame& f, const std::string& databaseWord) {
  TTemplateFrame frame;
  frame.Enabled = f.Enabled;
  frame.Period = f.Period;
  frame.CanId = f.CanId;
  frame.Fd = f.Fd;
  frame.Brs = f.Fd && f.Brs;
  std::size_t length = std::min<std::size_t>(f.Data.size(), sizeof frame.Data);
  std::copy(f.Data.begin(), f.Data.begin() + static_cast<std::ptrdiff_t>(length), frame.Data);
  while (frame.Fd && !IsFdLength(static_cast<unsigned>(length)) && length < sizeof frame.Data) ++length;
  frame.Length = static_cast<uint8_t>(length);
  frame.Rules = f.Rules;
  frame.Tail = " " + BindingWords({f.Name, databaseWord});
  return frame;
}

std::string FrameLabel(const TRestBusFrame& f) { return f.Name + " (" + IdentifierText(f.CanId) + ")"; }

std::string SummaryOfChoice(const TDatabaseTemplateRequest& r, bool noCycleTimes) {
  if (r.Node && r.Messages.empty()) return "those node " + EscapedText(*r.Node) + " transmits";
  if (!r.Messages.empty()) return "those of " + ChoiceText(r);
  return noCycleTimes ? "none with a cycle time: all of them, switched off" : "those with a cycle time";
}

}  // namespace

TDatabaseTemplate TemplateFromDatabase(const TDatabaseTemplateRequest& request) {
  TDatabaseTemplate made;
  const TDbcRead read = ReadDbcFile(request.DatabasePath);
  if (!read.Ok()) {
    made.Error = read.Error + "; no template was made.";
    return made;
  }
  const TDbcDatabase& db = read.Database;
  const TRestBus bus = RestBusOf(db, TRestBusChoice{request.Node, request.Messages});
  if (!bus.Ok()) {
    made.Error = bus.Error + "; no template was made.";
    return made;
  }
  const TChosenRate rate = ChooseBitRate(db, request.BitRate);
  const std::string databaseWord = request.TemplateFolder
                                       ? PathFromTemplateFolder(*request.TemplateFolder, request.DatabasePath)
                                       : PathFromTemplateFolder("/", request.DatabasePath);
  std::vector<TTemplateFrame> frames;
  for (const TRestBusFrame& f : bus.Frames) {
    frames.push_back(FrameOf(f, databaseWord));
    const TTemplateFrame& frame = frames.back();
    if (frame.Fd && frame.Length != f.Data.size())
      made.Notes.push_back(FrameLabel(f) + ": its " + std::to_string(f.Data.size()) + " bytes are no CAN FD length: " +
                           std::to_string(frame.Length) + " sent, the rest zeros");
    for (const std::string& note : f.Notes) made.Notes.push_back(FrameLabel(f) + ": " + note);
  }
  made.Summary = CountText(frames.size(), "frame", "frames") + " from the " +
                 CountText(db.Messages.size(), "message", "messages") + " of " + FileName(request.DatabasePath) + ", " +
                 SummaryOfChoice(request, bus.NoCycleTimes);
  if (!rate.Note.empty()) made.Notes.insert(made.Notes.begin(), rate.Note);
  if (!request.TemplateFolder)
    made.Notes.insert(made.Notes.begin(), "the template names the database by its full path, " + databaseWord +
                                              ": standard output is no file whose folder it could be named from");
  for (const TDbcNote& note : db.Notes)
    made.Notes.push_back(FileName(request.DatabasePath) + " line " + std::to_string(note.Line) + ": " + note.Text);
  for (const std::string& note : bus.Notes) made.Notes.push_back(note);
  std::vector<int> rowLines;
  made.Lines = NewTemplateLines(Title(request.DatabasePath, request, frames.size(), rate),
                                NewTemplateSettings(rate.Rate, frames.size()), frames, rowLines);
  return made;
}

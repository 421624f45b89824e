#include "template_databases.h"

#include "quoted_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// An identifier above 7FFh without bit 31 goes out as a 29-bit one.
uint32_t AsSent(uint32_t canId) { return (canId & 0x1FFFFFFFu) > 0x7FFu ? canId | 0x80000000u : canId; }

std::string Mismatches(const TTemplateFrame& frame, const TDbcMessage& m) {
  std::string text;
  if (AsSent(frame.CanId) != m.CanId)
    text = "the identifier " + IdentifierText(frame.CanId) + " is " + IdentifierText(m.CanId) + " in the database";
  if (frame.Length != m.Length)
    text += (text.empty() ? "" : "; ") + std::string("the ") + std::to_string(frame.Length) + " data bytes are " +
            std::to_string(m.Length) + " there";
  return text;
}

}  // namespace

TTemplateDatabases::TTemplateDatabases(std::string templateFolder) : folder_(std::move(templateFolder)) {}

void TTemplateDatabases::Reset(std::string templateFolder) {
  folder_ = std::move(templateFolder);
  read_.clear();
}

const TDbcRead& TTemplateDatabases::Read(const std::string& file) {
  auto at = read_.find(file);
  if (at == read_.end()) at = read_.emplace(file, std::make_unique<TDbcRead>(ReadDbcFile(file))).first;
  return *at->second;
}

TBoundMessage TTemplateDatabases::Find(std::string_view tail) {
  TBoundMessage bound;
  bound.Binding = BindingOf(tail);
  if (!bound.Binding.Bound()) return bound;
  bound.File = DatabaseFileOf(folder_, bound.Binding.Database);
  const TDbcRead& read = Read(bound.File);
  if (!read.Ok()) {
    bound.Problem =
        "the database " + EscapedText(bound.Binding.Database, kQuotedPathMost) + " cannot be read: " + read.Error;
    return bound;
  }
  bound.Database = &read.Database;
  bound.Message = read.Database.FindMessage(bound.Binding.Message);
  if (!bound.Message)
    bound.Problem = EscapedText(bound.Binding.Database, kQuotedPathMost) + " holds no message " +
                    EscapedText(bound.Binding.Message) + " any more";
  return bound;
}

std::string IdentifierText(uint32_t canId) {
  char text[16];
  std::snprintf(text, sizeof text, (canId & 0x80000000u) ? "%08Xh" : "%03Xh", canId & 0x1FFFFFFFu);
  return text;
}

std::string FramesText(const std::vector<int>& frames) {
  // Three or more in a row are a range; two are two.
  std::vector<std::string> items;
  for (std::size_t i = 0; i < frames.size();) {
    std::size_t j = i;
    while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1) ++j;
    if (j >= i + 2) {
      items.push_back(std::to_string(frames[i]) + " to " + std::to_string(frames[j]));
      i = j + 1;
    } else {
      items.push_back(std::to_string(frames[i]));
      ++i;
    }
  }
  std::string text = frames.size() == 1 ? "frame " : "frames ";
  for (std::size_t r = 0; r < items.size(); ++r)
    text += (r == 0 ? "" : r + 1 == items.size() ? " and " : ", ") + items[r];
  return text;
}

std::vector<std::string> BindingNotes(TTemplateDatabases& databases, const std::vector<TTemplateFrame>& frames) {
  std::vector<std::string> notes;
  // A database that cannot be read is said once, with all of its frames.
  std::vector<std::pair<std::string, std::vector<int>>> unreadable;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const TBoundMessage bound = databases.Find(frames[k].Tail);
    const int frame = static_cast<int>(k);
    if (!bound.Binding.Bound()) continue;
    if (!bound.Database) {
      auto at = std::find_if(unreadable.begin(), unreadable.end(), [&](const auto& u) { return u.first == bound.Problem; });
      if (at == unreadable.end()) unreadable.push_back({bound.Problem, {frame}});
      else at->second.push_back(frame);
      continue;
    }
    const std::string which = "Frame " + std::to_string(k) + ", message " + EscapedText(bound.Binding.Message) +
                              " of " + EscapedText(bound.Binding.Database, kQuotedPathMost);
    if (!bound.Message)
      notes.push_back("Frame " + std::to_string(k) + ": " + bound.Problem + "; it loads as bytes, without signals.");
    else if (const std::string wrong = Mismatches(frames[k], *bound.Message); !wrong.empty())
      notes.push_back(which + ": " + wrong + ".");
  }
  std::vector<std::string> first;
  for (auto& [problem, list] : unreadable) {
    std::string text = problem;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    first.push_back(text + "; " + FramesText(list) + (list.size() == 1 ? " loads" : " load") +
                    " as bytes, without signals.");
  }
  notes.insert(notes.begin(), first.begin(), first.end());
  return notes;
}

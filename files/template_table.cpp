#include "template_table.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

// A slot's whole record as the window may move it while no run is active.
struct TSlotCopy {
  TFrameContent Frame;
  uint8_t Enabled = 0;
  uint32_t SentCount = 0;
  std::array<uint8_t, kMaxFdLength> SentData{};
  uint32_t LastSent = 0;
};

std::vector<TSlotCopy> CopySlots(const TLinkBlock& block) {
  std::vector<TSlotCopy> slots;
  for (int k = 0; k < block.MessageCount; ++k) {
    const TMessageSlot& slot = block.Messages[k];
    TSlotCopy copy{FrameOf(slot), slot.Enabled.load(std::memory_order_relaxed),
                   slot.SentCount.load(std::memory_order_relaxed), {}, slot.LastSent};
    LoadSentData(slot, copy.SentData.data());  // no run is active: nobody stores meanwhile
    slots.push_back(copy);
  }
  return slots;
}

void PutSlots(TLinkBlock& block, const std::vector<TSlotCopy>& slots) {
  for (std::size_t k = 0; k < slots.size(); ++k) {
    TMessageSlot& slot = block.Messages[k];
    StoreFrame(block, static_cast<int>(k), slots[k].Frame);
    slot.Enabled.store(slots[k].Enabled, std::memory_order_relaxed);
    slot.SentCount.store(slots[k].SentCount, std::memory_order_relaxed);
    StoreSentData(slot, slots[k].SentData.data(), kMaxFdLength);
    slot.LastSent = slots[k].LastSent;
  }
  block.MessageCount = static_cast<uint8_t>(slots.size());
}

// The rows as many as the table's slots, whatever the caller did before.
void FitRows(const TLinkBlock& block, TLoadedTemplate& loaded) { loaded.Rows.resize(block.MessageCount); }

}  // namespace

TTemplateFrame TableFrame(const TLinkBlock& block, const TLoadedTemplate& loaded, int k) {
  const TMessageSlot& slot = block.Messages[k];
  const std::size_t row = static_cast<std::size_t>(k);
  TTemplateFrame frame = FrameWith(FrameOf(slot), slot.Enabled.load(std::memory_order_relaxed) != 0,
                                   row < loaded.Rows.size() ? loaded.Rows[row].Tail : "");
  frame.Line = k;
  return frame;
}

std::vector<TTemplateFrame> TableFrames(const TLinkBlock& block, const TLoadedTemplate& loaded) {
  std::vector<TTemplateFrame> frames;
  for (int k = 0; k < block.MessageCount; ++k) frames.push_back(TableFrame(block, loaded, k));
  return frames;
}

void EditTableFrame(TLinkBlock& block, TLoadedTemplate& loaded, int k, const TFrameContent& frame) {
  if (k < 0 || k >= block.MessageCount) return;
  FitRows(block, loaded);
  StoreFrame(block, k, frame);
  loaded.Rows[static_cast<std::size_t>(k)].Edited = true;
}

void EditTableTriggers(const TLinkBlock& block, TLoadedTemplate& loaded, int k, const TTriggerWords& words) {
  if (k < 0 || k >= block.MessageCount) return;
  FitRows(block, loaded);
  TTemplateRow& row = loaded.Rows[static_cast<std::size_t>(k)];
  row.Tail = RewriteTriggerWords(row.Tail, words);
  row.Edited = true;
}

std::string InsertTableFrames(TLinkBlock& block, TLoadedTemplate& loaded, int at,
                              const std::vector<TTemplateFrame>& frames) {
  const std::size_t total = block.MessageCount + frames.size();
  if (total > kMaxFrames)
    return std::to_string(frames.size()) + (frames.size() == 1 ? " frame" : " frames") + " more would make " +
           std::to_string(total) + ", more than the " + std::to_string(kMaxFrames) +
           " a message table holds; nothing was added.";
  FitRows(block, loaded);
  const auto place = static_cast<long>(std::clamp<int>(at, 0, block.MessageCount));
  std::vector<TSlotCopy> added;
  std::vector<TTemplateRow> rows;
  for (const TTemplateFrame& frame : frames) {
    added.push_back({ContentOf(frame), static_cast<uint8_t>(frame.Enabled ? 1 : 0)});
    rows.push_back({kAddedRow, false, frame.Tail});
  }
  std::vector<TSlotCopy> slots = CopySlots(block);
  slots.insert(slots.begin() + place, added.begin(), added.end());
  loaded.Rows.insert(loaded.Rows.begin() + place, rows.begin(), rows.end());
  PutSlots(block, slots);
  return "";
}

void EraseTableFrames(TLinkBlock& block, TLoadedTemplate& loaded, int first, int count) {
  const int begin = std::clamp(first, 0, static_cast<int>(block.MessageCount));
  const int end = std::clamp(first + std::max(count, 0), begin, static_cast<int>(block.MessageCount));
  if (begin == end) return;
  FitRows(block, loaded);
  for (int k = begin; k < end; ++k)
    if (const int line = loaded.Rows[static_cast<std::size_t>(k)].Line; line != kAddedRow)
      loaded.DeletedLines.push_back(line);
  std::vector<TSlotCopy> slots = CopySlots(block);
  slots.erase(slots.begin() + begin, slots.begin() + end);
  loaded.Rows.erase(loaded.Rows.begin() + begin, loaded.Rows.begin() + end);
  PutSlots(block, slots);
}

// The window's triggers: each row's trigger words (in its tail) worked out
// against the frame and its database and stored into the trigger record
// beside the link block, at every load and edit, also during a run; the
// Start refused for a frame that needs to hear the bus on a port that
// cannot; and what the row's tooltip says of it.

#include <QCheckBox>

#include "adapter_kinds.h"
#include "form1.h"
#include "hearing_refusal.h"
#include "template_table.h"
#include "template_triggers.h"
#include "trigger_fields.h"
#include "trigger_resolve.h"

std::string TForm1::LoadTriggers(const std::vector<TTemplateFrame>& frames, const std::string& fileName) {
  const TTableTriggers table = ResolveTableTriggers(frames, databases_, fileName);
  if (!table.Error.empty()) return table.Error;
  StoreTableTriggers(triggers_, block_.Wake, table.Settings);
  return "";
}

void TForm1::StoreTriggers() {
  std::vector<TTriggerSettings> settings;
  for (int k = 0; k < block_.MessageCount; ++k) {
    const TResolvedTriggers resolved = ResolveTriggers(TableFrame(block_, loaded_, k), databases_);
    settings.push_back(resolved.Error.empty() ? resolved.Settings : TriggerSettingsOf(triggers_, k));
  }
  StoreTableTriggers(triggers_, block_.Wake, settings);
}

void TForm1::StoreRowTriggers(int k, const TFrameContent& frame) {
  const TTemplateFrame row = TableFrame(block_, loaded_, k);
  const TResolvedTriggers resolved = ResolveTriggers(FrameWith(frame, row.Enabled, row.Tail), databases_);
  if (resolved.Error.empty()) StoreTriggerSettings(triggers_, k, resolved.Settings, block_.Wake);
}

TTriggerWords TForm1::RowTriggers(int k) const {
  TTriggerWords words;
  if (k >= 0 && static_cast<std::size_t>(k) < loaded_.Rows.size())
    ReadTriggerWords(loaded_.Rows[static_cast<std::size_t>(k)].Tail, words);
  return words;
}

std::string TForm1::CheckTriggers(int k, const TFrameContent& frame, const TTriggerWords& words) {
  TTemplateFrame row = TableFrame(block_, loaded_, k);
  row = FrameWith(frame, row.Enabled, RewriteTriggerWords(row.Tail, words));
  return ResolveTriggerWords(words, row, databases_).Error;
}

std::string TForm1::HearingStartRefusal(uint8_t kind) const {
  for (int k = 0; k < block_.MessageCount; ++k) {
    const bool on = k < static_cast<int>(rowBoxes_.size()) ? rowBoxes_[static_cast<std::size_t>(k)]->isChecked()
                                                           : block_.Messages[k].Enabled.load() != 0;
    if (!on || !TriggerSettingsOf(triggers_, k).Any()) continue;
    const std::string frame = "the frame in row " + std::to_string(k + 1) + ", " +
                              FrameIdText(block_.Messages[k].CanId.load(std::memory_order_relaxed)) + ",";
    return HearingRefusal(kind, Receive1->isChecked(), frame);
  }
  return "";
}

std::string TForm1::TriggerRowHint(int k) const {
  if (k < 0 || k >= block_.MessageCount) return "";
  const std::string hint = TriggerHint(RowTriggers(k), triggers_.Slots[k].Unanswered.load(std::memory_order_relaxed));
  return hint.empty() ? "" : "\n" + hint;
}

TGridMarks TForm1::GridMarksOf(int k) const {
  if (k < 0 || k >= block_.MessageCount) return {};
  const TTriggerSettings settings = TriggerSettingsOf(triggers_, k);
  TGridMarks marks;
  marks.OnTrigger = settings.Trigger.Kind != TTriggerKind::None;
  const uint8_t length = block_.Messages[k].Length.load(std::memory_order_relaxed);
  for (uint8_t f = 0; f < settings.FollowCount; ++f) marks.Followed |= FollowedBytes(settings.Follows[f], length);
  return marks;
}

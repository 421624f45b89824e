#include "trigger_resolve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "can_id.h"
#include "quoted_text.h"
#include "signal_codec.h"
#include "signal_entry.h"

namespace {

constexpr uint32_t kIdBits29 = 0x1FFFFFFFu;
constexpr uint32_t kIdBits11 = 0x7FFu;

std::string OnWord(const TTriggerSpec& spec) {
  return (spec.Form == TTriggerForm::Absent ? "absent=" : "on=") + TriggerSpecText(spec);
}

TIdMatch IdMatchOf(const TTriggerSpec& spec) {
  TIdMatch match;
  match.Extended = IsExtendedId(spec.Id);
  const uint32_t bits = match.Extended ? kIdBits29 : kIdBits11;
  match.Id = spec.Id & bits;
  match.Mask = spec.Mask ? *spec.Mask & bits : bits;
  return match;
}

TSignalField FieldOf(const TDbcSignal& s) {
  TSignalField field;
  field.Bits = SignalBits(s);
  switch (s.ValueType) {
    case TSignalValueType::Float: field.Type = TRawType::Float; break;
    case TSignalValueType::Double: field.Type = TRawType::Double; break;
    case TSignalValueType::Integer: field.Type = s.Signed ? TRawType::Signed : TRawType::Unsigned; break;
  }
  return field;
}

// The database the frame is bound to, or why a signal cannot be worked out.
struct TDatabaseOf {
  const TDbcDatabase* Database = nullptr;
  const TDbcMessage* Own = nullptr;  // the frame's own message
  std::string Problem;
};

TDatabaseOf DatabaseOf(const TTemplateFrame& frame, TTemplateDatabases& databases, std::string_view word) {
  TDatabaseOf of;
  const TBoundMessage bound = databases.Find(frame.Tail);
  if (!bound.Binding.Bound()) {
    of.Problem = QuotedText(word) + " names a signal or message, which needs the frame bound to a database "
                 "(message=NAME database=FILE)";
    return of;
  }
  of.Database = bound.Database;
  of.Own = bound.Message;
  if (!of.Database) of.Problem = QuotedText(word) + ": " + bound.Problem;
  return of;
}

const TDbcSignal* SignalOf(const TDbcDatabase& db, const std::string& message, const std::string& signal,
                           std::string_view word, const TDbcMessage*& found, std::string& problem) {
  found = db.FindMessage(message);
  if (!found) {
    problem = QuotedText(word) + ": " + db.FileName + " holds no message " + message;
    return nullptr;
  }
  const TDbcSignal* s = FindSignal(*found, signal);
  if (!s) problem = QuotedText(word) + ": the message " + message + " has no signal " + signal;
  else if (!s->Usable()) problem = QuotedText(word) + ": the signal " + signal + " cannot be read: " + s->Problem;
  return s;
}

// The value as a physical number: a number, or a name of the signal's
// value table (what its raw value stands for).
std::optional<double> PhysicalOfText(const TDbcSignal& s, const std::string& text, std::string& problem) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double number = 0;
  const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (!digits.empty() && err == std::errc() && end == digits.data() + digits.size() && std::isfinite(number)) return number;
  std::string names;
  for (const auto& [raw, name] : s.Values) {
    if (name == text) return static_cast<double>(raw) * s.Factor + s.Offset;
    names += (names.empty() ? "" : ", ") + EscapedText(name);
  }
  problem = QuotedText(text) + " is neither a number nor a name of " + s.Name + "'s values" +
            (names.empty() ? std::string(" (it has none)") : " (" + names + ")");
  return std::nullopt;
}

TCompare Flipped(TCompare op) {
  switch (op) {
    case TCompare::Lt: return TCompare::Gt;
    case TCompare::Le: return TCompare::Ge;
    case TCompare::Gt: return TCompare::Lt;
    case TCompare::Ge: return TCompare::Le;
    default: return op;
  }
}

// The least and greatest raw value of an integer field.
void RawRange(const TSignalField& f, double& least, double& greatest) {
  const int width = f.Bits.Length;
  if (f.Type == TRawType::Signed) {
    least = -std::ldexp(1.0, width - 1);
    greatest = std::ldexp(1.0, width - 1) - 1;
  } else {
    least = 0;
    greatest = std::ldexp(1.0, width) - 1;
  }
}

// physical OP value as a test of the raw value: the threshold moved to the
// raw scale, rounded the way that keeps the test's meaning, and refused
// where no raw value could meet it.
std::string RawTestOf(const TDbcSignal& s, TCompare op, double physical, const std::string& shown, TRawTest& test) {
  test.Field = FieldOf(s);
  if (s.Factor == 0) return "the signal " + s.Name + " has a factor of 0: no value can be compared";
  const double q = (physical - s.Offset) / s.Factor;
  test.Op = s.Factor < 0 ? Flipped(op) : op;
  if (test.Field.Type == TRawType::Float || test.Field.Type == TRawType::Double) {
    test.Real = q;
    return "";
  }
  const double nearest = std::nearbyint(q);
  const bool whole = std::fabs(q - nearest) <= 1e-9 * std::max(1.0, std::fabs(q));
  double threshold = nearest;
  if (!whole) {
    switch (test.Op) {
      case TCompare::Eq:
        return s.Name + " is never " + shown + ": its values go in steps of " + NumberText(std::fabs(s.Factor)) +
               (s.Unit.empty() ? "" : " " + s.Unit);
      case TCompare::Ne: break;  // always: every frame of the message
      case TCompare::Lt:
      case TCompare::Ge: threshold = std::ceil(q); break;
      case TCompare::Le:
      case TCompare::Gt: threshold = std::floor(q); break;
    }
  }
  double least = 0, greatest = 0;
  RawRange(test.Field, least, greatest);
  const bool never = (test.Op == TCompare::Eq && (threshold < least || threshold > greatest)) ||
                     (test.Op == TCompare::Lt && threshold <= least) || (test.Op == TCompare::Le && threshold < least) ||
                     (test.Op == TCompare::Gt && threshold >= greatest) || (test.Op == TCompare::Ge && threshold > greatest);
  if (never)
    return "the condition on " + s.Name + " can never hold: its raw values go from " + NumberText(least) + " to " +
           NumberText(greatest) + ", " + PhysicalText(s, least * s.Factor + s.Offset) + " to " +
           PhysicalText(s, greatest * s.Factor + s.Offset) + (s.Unit.empty() ? "" : " " + s.Unit);
  threshold = std::clamp(threshold, least, greatest);
  // A 64-bit field's greatest value is no double: the nearest below it is taken.
  const double top = std::ldexp(1.0, test.Field.Type == TRawType::Signed ? 63 : 64);
  if (threshold >= top) threshold = std::nextafter(top, 0.0);
  test.Whole = test.Field.Type == TRawType::Signed ? static_cast<uint64_t>(static_cast<int64_t>(threshold))
                                                    : static_cast<uint64_t>(threshold);
  return "";
}

std::string ResolveSignalTrigger(const TTriggerSpec& spec, const TDbcDatabase& db, TTrigger& trigger) {
  const std::string word = OnWord(spec);
  const TDbcMessage* message = nullptr;
  std::string problem;
  const TDbcSignal* s = SignalOf(db, spec.Message, spec.Signal, word, message, problem);
  if (!s) return problem;
  const std::optional<double> physical = PhysicalOfText(*s, spec.Value, problem);
  if (!physical) return QuotedText(word) + ": " + problem;
  TSignalTest& test = trigger.Test;
  if (std::string error = RawTestOf(*s, spec.Op, *physical, spec.Value, test.Value); !error.empty())
    return QuotedText(word) + ": " + error;
  test.Reach = static_cast<uint8_t>(std::min<uint32_t>(BytesReached(*s), kMaxFdLength));
  if (s->MultiplexorIndex >= 0) {
    if (s->MuxRanges.size() != 1)
      return QuotedText(word) + ": the signal " + s->Name + " is sent under several ranges of its multiplexor's values, "
             "which a trigger cannot wait for";
    const TDbcSignal& mux = message->Signals[static_cast<std::size_t>(s->MultiplexorIndex)];
    test.Multiplexed = true;
    test.Mux = FieldOf(mux);
    test.MuxLow = s->MuxRanges[0].Low;
    test.MuxHigh = s->MuxRanges[0].High;
    test.Reach = static_cast<uint8_t>(std::max<uint32_t>(test.Reach, std::min<uint32_t>(BytesReached(mux), kMaxFdLength)));
  }
  trigger.Kind = TTriggerKind::Signal;
  trigger.Id = ExactId(message->CanId);
  return "";
}

// The bytes a rule of the frame writes, one bit each.
uint64_t RuledBytes(const TFrameRules& rules) {
  uint64_t bytes = 0;
  if (rules.Counter.On && rules.Counter.Byte < 64) bytes |= uint64_t{1} << rules.Counter.Byte;
  for (unsigned i = 0; i < ChecksumWidth(rules.Checksum.Alg); ++i)
    if (rules.Checksum.Byte + i < 64) bytes |= uint64_t{1} << (rules.Checksum.Byte + i);
  return bytes;
}

std::string ResolveFollow(const TFollowSpec& spec, const TTemplateFrame& frame, TTemplateDatabases& databases,
                          TFollowRule& rule) {
  const std::string word = "follow=" + FollowSpecText(spec);
  const TDbcMessage* source = nullptr;
  TDatabaseOf of;
  if (!spec.Id || spec.OfSignal) {
    of = DatabaseOf(frame, databases, word);
    if (!of.Database) return of.Problem;
  }
  if (spec.Id) {
    rule.Source = NormalId(*spec.Id);
  } else {
    source = of.Database->FindMessage(spec.Message);
    if (!source) return QuotedText(word) + ": " + of.Database->FileName + " holds no message " + spec.Message;
    rule.Source = NormalId(source->CanId);
  }
  if (!spec.OfSignal) {
    rule.Kind = TFollowKind::Bytes;
    rule.First = spec.First;
    rule.Count = static_cast<uint8_t>(spec.Last - spec.First + 1);
    rule.At = spec.At.value_or(spec.First);
    if (rule.At + rule.Count > frame.Length)
      return QuotedText(word) + " puts bytes " + std::to_string(rule.At) + " to " + std::to_string(rule.At + rule.Count - 1) +
             " into a frame of " + std::to_string(frame.Length) + " data bytes";
    if (source && spec.Last >= source->Length)
      return QuotedText(word) + ": the message " + source->Name + " has " + std::to_string(source->Length) + " data bytes";
  } else {
    std::string problem;
    const TDbcSignal* from = SignalOf(*of.Database, spec.Message, spec.Signal, word, source, problem);
    if (!from) return problem;
    if (!of.Own) return QuotedText(word) + ": the frame's own message is not in " + of.Database->FileName;
    const std::string into = spec.Into.empty() ? spec.Signal : spec.Into;
    const TDbcSignal* to = FindSignal(*of.Own, into);
    if (!to) return QuotedText(word) + ": the frame's message " + of.Own->Name + " has no signal " + into;
    if (!to->Usable()) return QuotedText(word) + ": the signal " + into + " cannot be written: " + to->Problem;
    if (from->MultiplexorIndex >= 0 || to->MultiplexorIndex >= 0)
      return QuotedText(word) + ": a multiplexed signal is not followed";
    if (BytesReached(*to) > frame.Length)
      return QuotedText(word) + ": the signal " + into + " lies beyond the frame's " + std::to_string(frame.Length) +
             " data bytes";
    rule.Kind = TFollowKind::Signal;
    rule.From = FieldOf(*from);
    rule.To = FieldOf(*to);
    const bool fromReal = rule.From.Type == TRawType::Float || rule.From.Type == TRawType::Double;
    const bool toReal = rule.To.Type == TRawType::Float || rule.To.Type == TRawType::Double;
    if (fromReal != toReal || (fromReal && rule.From.Type != rule.To.Type))
      return QuotedText(word) + ": a float signal follows only a float signal of its own kind";
    rule.FromFactor = from->Factor;
    rule.FromOffset = from->Offset;
    rule.ToFactor = to->Factor;
    rule.ToOffset = to->Offset;
    if (to->Factor == 0) return QuotedText(word) + ": the signal " + into + " has a factor of 0";
    rule.Same = rule.From.Type == rule.To.Type && rule.From.Bits.Length == rule.To.Bits.Length &&
                from->Factor == to->Factor && from->Offset == to->Offset;
    rule.FromReach = static_cast<uint8_t>(std::min<uint32_t>(BytesReached(*from), kMaxFdLength));
  }
  if (const uint64_t clash = FollowedBytes(rule, frame.Length) & RuledBytes(frame.Rules); clash != 0)
    return QuotedText(word) + " writes a byte that the frame's counter or checksum writes at every transmission";
  return "";
}

}  // namespace

std::string ResolveTrigger(const TTriggerSpec& spec, const TDbcDatabase* database, TTrigger& trigger) {
  trigger = TTrigger{};
  switch (spec.Form) {
    case TTriggerForm::None: return "";
    case TTriggerForm::Signal:
      if (!database) return QuotedText(OnWord(spec)) + " names a signal, which needs a database that holds its message";
      return ResolveSignalTrigger(spec, *database, trigger);
    case TTriggerForm::Absent:
      trigger.Kind = TTriggerKind::Absent;
      trigger.Id = IdMatchOf(spec);
      trigger.SilenceMs = spec.SilenceMs;
      return "";
    case TTriggerForm::Frame: break;
  }
  trigger.Kind = TTriggerKind::Frame;
  trigger.Id = IdMatchOf(spec);
  trigger.Remote = spec.Remote;
  trigger.PatternLength = static_cast<uint8_t>(spec.Pattern.size());
  for (std::size_t i = 0; i < spec.Pattern.size(); ++i) {
    if (!spec.Pattern[i]) continue;
    trigger.Fixed |= uint64_t{1} << i;
    trigger.Pattern[i] = *spec.Pattern[i];
  }
  if (database && !spec.Mask)
    if (const TDbcMessage* m = database->FindMessage(NormalId(spec.Id)); m && trigger.PatternLength > m->Length)
      return QuotedText(OnWord(spec)) + ": the data pattern has " + std::to_string(trigger.PatternLength) +
             " bytes, more than the " + std::to_string(m->Length) + " of the message " + m->Name;
  return "";
}

TResolvedTriggers ResolveTriggerWords(const TTriggerWords& words, const TTemplateFrame& frame,
                                      TTemplateDatabases& databases) {
  TResolvedTriggers resolved;
  TTriggerSettings& settings = resolved.Settings;
  if (!words.Any()) return resolved;
  const TDbcDatabase* database = nullptr;
  if (words.Trigger.Form == TTriggerForm::Signal) {
    const TDatabaseOf of = DatabaseOf(frame, databases, OnWord(words.Trigger));
    if (!of.Database) {
      resolved.Error = of.Problem;
      return resolved;
    }
    database = of.Database;
  } else if (BindingOf(frame.Tail).Bound()) {
    database = databases.Find(frame.Tail).Database;
  }
  if (std::string error = ResolveTrigger(words.Trigger, database, settings.Trigger); !error.empty()) {
    resolved.Error = error;
    return resolved;
  }
  if (MatchesEveryFrame(settings.Trigger)) {
    resolved.Error = QuotedText(OnWord(words.Trigger)) + " matches every frame of the bus (its mask lets any identifier "
                     "through and it has no data bytes to match): it would answer a flood; give it a mask or a data pattern";
    return resolved;
  }
  settings.Trigger.DelayMs = words.Delay.value_or(0);
  if (MatchesOwnFrame(settings.Trigger, frame.CanId, frame.Data, frame.Length, RuledBytes(frame.Rules))) {
    resolved.Error = QuotedText(OnWord(words.Trigger)) + " matches the frame's own identifier and data: its answer, "
                     "echoed back by another node, would answer itself";
    return resolved;
  }
  for (const TFollowSpec& spec : words.Follows) {
    TFollowRule& rule = settings.Follows[settings.FollowCount];
    if (std::string error = ResolveFollow(spec, frame, databases, rule); !error.empty()) {
      resolved.Error = error;
      return resolved;
    }
    ++settings.FollowCount;
  }
  return resolved;
}

TResolvedTriggers ResolveTriggers(const TTemplateFrame& frame, TTemplateDatabases& databases) {
  TTriggerWords words;
  TResolvedTriggers resolved;
  resolved.Error = ReadTriggerWords(frame.Tail, words);
  if (!resolved.Error.empty()) return resolved;
  return ResolveTriggerWords(words, frame, databases);
}

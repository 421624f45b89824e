#pragma once
// The words of a frame line's tail that make the frame answer what is
// heard on the bus, wait for a silence, or follow another frame:
//   on=ID[/MASK][#PATTERN]       a frame heard: identifier (a template's 8
//                                digits or fewer, bit 31: 29-bit), mask,
//                                data bytes as pairs or ** for any, dots
//                                between them allowed: on=7DF#02.01.**
//   on=ID[/MASK]#R               a remote frame heard
//   on=MESSAGE.SIGNAL<OP>VALUE   a frame of the database's message whose
//                                signal compares so (=, !=, <, <=, >, >=)
//                                with a physical value or a value-table
//                                name (blanks and % written %XX)
//   absent=ID[/MASK]:MS          ID not heard for MS milliseconds
//   delay=MS                     from the trigger heard to the answer
//   follow=SOURCE:FIRST[-LAST][@AT]
//                                bytes of the last frame heard of SOURCE
//                                (an identifier, or a message of the
//                                frame's database) at each transmission
//   follow=MESSAGE.SIGNAL[@OWN]  a signal of it, into the frame's own
//                                signal of that name (or OWN)
// A word that starts with one of these keys is always taken as one, so a
// mistyped trigger is refused rather than kept as a comment.  Pure text
// here: what a signal stands for is worked out with the database
// (trigger_resolve.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trigger.h"

enum class TTriggerForm : uint8_t { None, Frame, Signal, Absent };

struct TTriggerSpec {
  TTriggerForm Form = TTriggerForm::None;
  uint32_t Id = 0;                // Frame, Absent: as written (bit 31: 29-bit)
  std::optional<uint32_t> Mask;   // none: the identifier exactly
  bool Remote = false;            // Frame: #R
  std::vector<std::optional<uint8_t>> Pattern;  // Frame: nullopt for **
  std::string Message, Signal;    // Signal
  TCompare Op = TCompare::Eq;
  std::string Value;              // Signal: decoded
  uint32_t SilenceMs = 0;         // Absent
  bool operator==(const TTriggerSpec&) const = default;
};

struct TFollowSpec {
  bool OfSignal = false;           // a signal, else bytes
  std::optional<uint32_t> Id;      // the source by identifier ...
  std::string Message;             // ... or by its message's name
  uint8_t First = 0, Last = 0;     // bytes
  std::optional<uint8_t> At;       // bytes: where they go; none: where they were
  std::string Signal, Into;        // signal; Into "" for the same name
  bool operator==(const TFollowSpec&) const = default;
};

struct TTriggerWords {
  TTriggerSpec Trigger;
  std::optional<uint16_t> Delay;  // with on= only
  std::vector<TFollowSpec> Follows;
  bool Any() const { return Trigger.Form != TTriggerForm::None || !Follows.empty(); }
  // The frame is sent on a trigger or while an identifier is silent, not
  // at its period: its line carries the ON mark.
  bool Triggered() const { return Trigger.Form != TTriggerForm::None; }
  bool operator==(const TTriggerWords&) const = default;
};

inline constexpr std::size_t kMaxFollowWords = 8;

// A word that claims to be one of these: it starts with on=, absent=,
// delay= or follow=.
bool IsTriggerWord(std::string_view word);

// What follows on= (also the trigger of a control line): "" or what is
// wrong, as a phrase that follows "line N: " in a message.
std::string ReadTriggerSpec(std::string_view text, TTriggerSpec& spec);
// What follows absent=: ID[/MASK]:MS.
std::string ReadAbsenceSpec(std::string_view text, TTriggerSpec& spec);

// A delay word, delay=MS.
std::string ReadDelayWord(std::string_view word, std::optional<uint16_t>& delay);

// The trigger as written after on= or absent=, in the shortest form that
// reads back the same.
std::string TriggerSpecText(const TTriggerSpec& spec);

// The tail's trigger words: "" or what is wrong (one that does not read,
// a second trigger, a delay without one, more than eight follow words).
std::string ReadTriggerWords(std::string_view tail, TTriggerWords& words);

// The words, blank between: the trigger, its delay, what it follows.
std::string TriggerWordsText(const TTriggerWords& words);

// The tail with its trigger words made to say `words`, the other words
// kept (ReplaceTailWords).
std::string RewriteTriggerWords(std::string_view tail, const TTriggerWords& words);

// A follow word's value (after follow=), and back.
std::string ReadFollowSpec(std::string_view text, TFollowSpec& spec);
std::string FollowSpecText(const TFollowSpec& spec);

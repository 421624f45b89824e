// What a run hears of the bus.  The driver hands every frame it reads to
// the worker's sink, the transmit loop adds the run's own confirmed ones,
// and both go into the receive record's ring, which never makes the
// worker wait: a reader that falls behind loses the oldest frames, and
// counts them.  With the CAN log on, the heard frames go into it as well,
// beside the confirmed ones, and a candump log then marks every line with
// its direction.

#include "worker.h"

void TC1::BeginReceive() {
  Hearing = Receive != nullptr && Receive->Wanted.load(std::memory_order_acquire);
  HearingOwn = Hearing && Receive->WantedOwn.load(std::memory_order_acquire);
  if (Receive == nullptr) return;
  Receive->Status.Clear();
  Receive->Ability.store(Hearing ? TReceiveAbility::Receiving : TReceiveAbility::Off, std::memory_order_release);
}

void TC1::NoteReceiveAbility() {
  // A port that hears nothing but the run's own frames keeps its candump
  // log as it always was.
  FrameLog.MarkDirections(Hearing && Driver->Receives());
  if (!Hearing) return;
  Receive->Ability.store(Driver->Receives() ? TReceiveAbility::Receiving : TReceiveAbility::SentOnly,
                         std::memory_order_release);
}

void TC1::THeardFrames::Heard(const TBusFrame& frame) {
  worker_.Receive->Ring.Push(frame);
  if (worker_.Run.CanLog) worker_.LogHeardFrame(frame);
  worker_.HearTriggers(frame);
}

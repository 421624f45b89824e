#pragma once
// The slcan driver of a worker under test on a scripted line: an adapter
// that answers each command by its letter, and a run that may receive.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "receive_record.h"
#include "status_text.h"
#include "worker_harness.h"

using Texts = std::vector<std::string>;

inline std::vector<uint8_t> B(const std::string& text) { return {text.begin(), text.end()}; }

inline TRunParams SlcanParams(uint32_t canBaud = 500000) {
  TRunParams p = DefaultRunParams();
  p.AdapterKind = akSlcan;
  p.CanBaud = canBaud;
  return p;
}

// An slcan adapter: each command gets the answer scripted for its letter,
// else "\r"; frames get FrameAnswer.  Answers are raw bytes, "" for none.
struct ScriptedSlcan {
  std::map<char, std::string> Answers;
  std::string FrameAnswer = "z\r";

  void Attach(FakeAdapter& adapter) {
    adapter.SetResponder([this](const std::vector<uint8_t>& written) -> std::optional<FakeReply> {
      const char letter = written.empty() ? '\0' : static_cast<char>(written[0]);
      std::string answer = "\r";
      if (letter == 't' || letter == 'T') answer = FrameAnswer;
      if (const auto found = Answers.find(letter); found != Answers.end()) answer = found->second;
      if (answer.empty()) return FakeReply::Silent();
      return FakeReply::Frames({B(answer)});
    });
  }
};

struct SlcanHarness : WorkerHarness {
  ScriptedSlcan Script;
  // The run's receive record, with `hearing`; the driver is made after it.
  std::unique_ptr<TReceiveRecord> Record;
  std::unique_ptr<TBusRingReader> Reader;

  explicit SlcanHarness(const TRunParams& params = SlcanParams(), bool hearing = false) : WorkerHarness(params) {
    Script.Answers['V'] = "V1013\r";
    Script.Attach(*Adapter);
    if (!hearing) return;
    Record = std::make_unique<TReceiveRecord>();
    Reader = std::make_unique<TBusRingReader>(Record->Ring);
    W->Receive = Record.get();
    W->BeginReceive();
  }
  Texts Written() const {
    Texts out;
    for (const FakeFrame& f : Adapter->Frames()) out.emplace_back(f.Bytes.begin(), f.Bytes.end());
    return out;
  }
  bool Send(uint32_t id, std::vector<uint8_t> data) {
    TCanFrame frame;
    frame.CanId = id;
    frame.Length = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), frame.Data);
    return W->Adapter().SendFrame(frame);
  }
  // The frames put into the ring since the last look.
  std::vector<TBusFrame> Heard() {
    std::vector<TBusFrame> frames(4096);
    frames.resize(Reader->Read(frames.data(), frames.size()));
    return frames;
  }
  std::string Errors() const { return ErrorText(*Block); }
  bool Logged(const std::string& line) const {
    const Texts texts = LogTexts();
    return std::find(texts.begin(), texts.end(), line) != texts.end();
  }
};

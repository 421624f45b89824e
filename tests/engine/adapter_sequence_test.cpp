#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "worker_harness.h"

using Texts = std::vector<std::string>;
using Frames = std::vector<std::vector<uint8_t>>;

namespace {

constexpr uint8_t kOstrik = 0;
constexpr uint8_t kVarnel = 1;

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& group, int times) {
  std::vector<uint8_t> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), group.begin(), group.end());
  return out;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<uint8_t> kAllOnes = Bytes({0xFF, 0x5F, 0xFF, 0xFF});
const auto k52 = Frame(0x52, {});
const auto k55 = Frame(0x55, Bytes({0x81, 0xFE, 0x03}));  // the defaults 500000 / 80 / 15
const auto k59 = Frame(0x59, std::vector<uint8_t>(32, 0x00));
const auto k5F = Frame(0x5F, {});
const auto k90 = Frame(0x90, {});
const auto k91 = Frame(0x91, {});
const auto kInit53 = Frame(0x53, Repeat(kAllOnes, 8));
const auto kInit92 = Frame(0x92, Concat(Repeat(kAllOnes, 5), Bytes({0x00, 0x00})));
const auto kInit93 = Frame(0x93, Concat(Repeat(kAllOnes, 5), Bytes({0x00, 0x00})));
const auto kRest53 = Frame(0x53, std::vector<uint8_t>(32, 0xFF));
const auto kRest92 = Frame(0x92, Concat(std::vector<uint8_t>(20, 0xFF), Bytes({0x3F, 0x00})));
const auto kRest93 = Frame(0x93, Concat(std::vector<uint8_t>(20, 0xFF), Bytes({0x3F, 0x00})));

struct KindCase {
  uint8_t kind;
  const char* name;
  Frames bringUp;
  Frames shutDown;
};

const KindCase kKinds[] = {
    {kOstrik, "Ostrik", {k52, k55, kInit53, k52}, {k55, kRest53, k52}},
    {kVarnel, "Varnel",
     {k59, k5F, k52, k90, k91, k55, kInit53, kInit92, kInit93, k52, k90, k91},
     {k55, kRest53, kRest92, kRest93, k52, k90, k91}},
};

TRunParams Params(uint8_t kind) {
  TRunParams p = DefaultRunParams();
  p.AdapterKind = kind;
  return p;
}

Frames Written(const FakeAdapter& a) {
  Frames out;
  for (const FakeFrame& f : a.Frames()) out.push_back(f.Bytes);
  return out;
}

std::vector<uint8_t> Codes(const Frames& frames) {
  std::vector<uint8_t> codes;
  for (const auto& f : frames) codes.push_back(f[0]);
  return codes;
}

bool HasLine(const Texts& texts, const std::string& line) {
  return std::find(texts.begin(), texts.end(), line) != texts.end();
}

}  // namespace

TEST(AdapterSequence, BringUpPutsEveryFrameOnTheWireInOrder) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    WorkerHarness h(Params(k.kind));
    EXPECT_TRUE(h.W->InitAdapter());
    EXPECT_EQ(h.Block->State.load(), lsAdapterInit);
    EXPECT_EQ(Written(*h.Adapter), k.bringUp);
    // Only 59h goes out at 2000000 baud; the line is back at 833333 for the rest.
    for (const FakeFrame& f : h.Adapter->Frames())
      EXPECT_EQ(f.Baud, f.Bytes[0] == 0x59 ? 2000000u : 833333u) << std::hex << int{f.Bytes[0]};
    EXPECT_EQ(h.W->PortSettings.BaudRate, 833333u);
    const Texts texts = h.LogTexts();
    EXPECT_EQ(texts.front(), "--- Start Init Adapter ---");
    EXPECT_EQ(texts.back(), "--- End Init Adapter ---");
    EXPECT_TRUE(HasLine(texts, "SET: BAUD=500000b/s SAMP=80% SJW=15%"));
  }
}

TEST(AdapterSequence, VarnelSwitchesTheLineTo2000000BaudAroundCommand59hOnly) {
  WorkerHarness h(Params(kVarnel));
  ASSERT_TRUE(h.W->InitAdapter());
  std::vector<uint32_t> setBauds;
  for (const FakeCall& c : h.Adapter->CallsOf(FakeCallKind::SetState)) {
    setBauds.push_back(c.Settings.BaudRate);
    // Everything but the rate goes back as read.
    EXPECT_EQ(c.Settings.Flags, kLineSettings.Flags);
    EXPECT_EQ(c.Settings.ByteSize, kLineSettings.ByteSize);
  }
  EXPECT_EQ(setBauds, (std::vector<uint32_t>{2000000, 833333}));
  EXPECT_EQ(h.Adapter->CallsOf(FakeCallKind::GetState).size(), 2u);
}

TEST(AdapterSequence, OstrikLeavesTheLineSettingsAlone) {
  WorkerHarness h(Params(kOstrik));
  ASSERT_TRUE(h.W->InitAdapter());
  h.W->ShutdownAdapter();
  EXPECT_TRUE(h.Adapter->CallsOf(FakeCallKind::SetState).empty());
  EXPECT_TRUE(h.Adapter->CallsOf(FakeCallKind::GetState).empty());
}

TEST(AdapterSequence, ShutDownPutsEveryFrameOnTheWireInOrder) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    WorkerHarness h(Params(k.kind));
    h.Block->State.store(lsExchange);
    h.Block->Command.store(cmdAlive);  // shut-down does not look at the command word
    h.W->ShutdownAdapter();
    EXPECT_EQ(Written(*h.Adapter), k.shutDown);
    for (const FakeFrame& f : h.Adapter->Frames()) EXPECT_EQ(f.Baud, 833333u);
    EXPECT_TRUE(h.Adapter->CallsOf(FakeCallKind::SetState).empty());
    EXPECT_EQ(h.Block->State.load(), lsExchange);
    EXPECT_EQ(h.LogTexts().back(), "--- End Init Adapter ---");
  }
}

TEST(AdapterSequence, RunNoLongerRequestedBeforeTheCheckStopsAfter55h) {
  struct Case {
    const char* name;
    uint16_t command;
    uint32_t startSerial;
  } cases[] = {
      {"Stop", cmdAlive, 0},
      {"window closing", 0, 0},
      {"replaced by a later Start", cmdAlive | cmdRun, 1},
  };
  for (const KindCase& k : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + ", " + c.name);
      WorkerHarness h(Params(k.kind));
      h.Block->Command.store(c.command);
      h.Block->StartSerial.store(c.startSerial);
      h.Block->MessageCount = 1;
      h.Block->Messages[0].LastSent = 12345;
      EXPECT_FALSE(h.W->InitAdapter());
      const auto codes = Codes(Written(*h.Adapter));
      ASSERT_FALSE(codes.empty());
      EXPECT_EQ(codes.back(), 0x55);
      EXPECT_EQ(h.Block->Messages[0].LastSent, 12345u);
      EXPECT_FALSE(HasLine(h.LogTexts(), "--- End Init Adapter ---"));
    }
  }
}

// Commands whose echo each kind cannot do without.
struct TRequiredEcho {
  uint8_t kind;
  uint8_t silent;
};
constexpr TRequiredEcho kRequiredEchoes[] = {{kOstrik, 0x53}, {kVarnel, 0x53}, {kVarnel, 0x92}, {kVarnel, 0x93}};

TEST(AdapterSequence, MissingRequiredEchoStopsBringUpWithLinkError7) {
  for (const TRequiredEcho& c : kRequiredEchoes) {
    SCOPED_TRACE(testing::Message() << int{c.kind} << " silent at " << std::hex << int{c.silent});
    WorkerHarness h(Params(c.kind));
    h.Block->MessageCount = 1;
    h.Block->Messages[0].LastSent = 12345;
    h.Block->Messages[0].SentCount.store(9);
    h.Adapter->OnCode(c.silent, FakeReply::Silent(), 1);
    EXPECT_FALSE(h.W->InitAdapter());
    EXPECT_EQ(h.Block->LinkError.load(), 7u);
    EXPECT_EQ(Codes(Written(*h.Adapter)).back(), c.silent);
    EXPECT_EQ(h.Block->Messages[0].LastSent, 12345u);
    EXPECT_EQ(h.Block->Messages[0].SentCount.load(), 9u);
    EXPECT_FALSE(HasLine(h.LogTexts(), "--- End Init Adapter ---"));

    // The adapter answers again: a complete shut-down wipes the 7.
    h.W->ShutdownAdapter();
    EXPECT_EQ(h.Block->LinkError.load(), 0u);
    EXPECT_EQ(h.LogTexts().back(), "--- End Init Adapter ---");
  }
}

TEST(AdapterSequence, MissingRequiredEchoStopsShutDown) {
  for (const TRequiredEcho& c : kRequiredEchoes) {
    SCOPED_TRACE(testing::Message() << int{c.kind} << " silent at " << std::hex << int{c.silent});
    WorkerHarness h(Params(c.kind));
    h.Adapter->OnCode(c.silent, FakeReply::Silent());
    h.W->ShutdownAdapter();
    EXPECT_EQ(h.Block->LinkError.load(), 7u);
    EXPECT_EQ(Codes(Written(*h.Adapter)).back(), c.silent);
    EXPECT_FALSE(HasLine(h.LogTexts(), "--- End Init Adapter ---"));
  }
}

TEST(AdapterSequence, OtherCommandsMayFailWithoutATrace) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    WorkerHarness h(Params(k.kind));
    h.Adapter->SetDefaultReply(FakeReply::Silent());  // 52h, 55h, 59h, 5Fh, 90h, 91h
    for (uint8_t code : {0x53, 0x92, 0x93}) h.Adapter->OnCode(code, FakeReply::EchoBack());
    EXPECT_TRUE(h.W->InitAdapter());
    EXPECT_EQ(h.Block->LinkError.load(), 0u);
    EXPECT_EQ(Written(*h.Adapter), k.bringUp);
    h.Block->LinkError.store(7);  // as a failed frame of the scheduler leaves it
    h.W->ShutdownAdapter();
    EXPECT_EQ(h.Block->LinkError.load(), 0u);
  }
}

TEST(AdapterSequence, WriteFailureOfAnIgnoredCommandStaysInOsError) {
  WorkerHarness h(Params(kOstrik));
  h.Adapter->OnCode(0x52, FakeReply::WriteFails(EINVAL), 1);
  EXPECT_TRUE(h.W->InitAdapter());
  EXPECT_EQ(h.Block->OsError.load(), static_cast<uint32_t>(EINVAL));
  h.W->ShutdownAdapter();
  EXPECT_EQ(h.Block->OsError.load(), static_cast<uint32_t>(EINVAL));
}

TEST(AdapterSequence, ALineThatIsGoneEndsEitherSequenceAtOnce) {
  struct Case {
    const char* name;
    std::function<void(FakeAdapter&)> loseLine;
    bool onFirstFrame;  // else on the first 52h
  } cases[] = {
      {"write fails: hung up", [](FakeAdapter& a) { a.OnCode(0x52, FakeReply::WriteFails(EIO), 1); }, false},
      {"write fails: unplugged", [](FakeAdapter& a) { a.OnCode(0x52, FakeReply::WriteFails(ENXIO), 1); }, false},
      {"echo wait fails: hung up", [](FakeAdapter& a) { a.FailCall(FakeCallKind::Read, EIO); }, true},
  };
  for (const KindCase& k : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + ", " + c.name);
      WorkerHarness h(Params(k.kind));
      c.loseLine(*h.Adapter);
      EXPECT_FALSE(h.W->InitAdapter());
      EXPECT_TRUE(h.W->LineLost);
      const auto lostOn = c.onFirstFrame ? k.bringUp.begin() : std::find(k.bringUp.begin(), k.bringUp.end(), k52);
      EXPECT_EQ(Written(*h.Adapter), Frames(k.bringUp.begin(), lostOn + 1)) << "nothing goes out after the loss";
      h.W->ShutdownAdapter();
      EXPECT_EQ(Written(*h.Adapter), Frames(k.bringUp.begin(), lostOn + 1));
      EXPECT_NE(h.Block->OsError.load(), 0u);
      EXPECT_EQ(h.Block->LinkError.load(), 0u) << "a line that is gone is no unechoed command";
      EXPECT_FALSE(HasLine(h.LogTexts(), "--- End Init Adapter ---"));
    }
  }
}

TEST(AdapterSequence, LineSettingsThatCannotBeChangedAreIgnored) {
  WorkerHarness h(Params(kVarnel));
  h.Adapter->FailCall(FakeCallKind::SetState, EIO);
  EXPECT_TRUE(h.W->InitAdapter());
  EXPECT_EQ(h.Block->OsError.load(), 0u);
  EXPECT_EQ(Codes(Written(*h.Adapter)), Codes(kKinds[1].bringUp));
}

TEST(AdapterSequence, BitRateOutOfRangeSkips55hButBothSequencesGoOn) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    TRunParams p = Params(k.kind);
    p.CanBaud = 1000001;
    WorkerHarness h(p);
    EXPECT_TRUE(h.W->InitAdapter());
    h.W->ShutdownAdapter();
    Frames expected;
    for (const auto* list : {&k.bringUp, &k.shutDown})
      std::copy_if(list->begin(), list->end(), std::back_inserter(expected),
                   [](const auto& f) { return f[0] != 0x55; });
    EXPECT_EQ(Written(*h.Adapter), expected);
    for (const auto& t : h.LogTexts()) EXPECT_NE(t.rfind("SET: ", 0), 0u) << t;
    EXPECT_EQ(h.LogTexts().back(), "--- End Init Adapter ---");
  }
}

TEST(AdapterSequence, BringUpResetsTheLoadedSlotsOnly) {
  for (uint8_t count : {0, 3}) {
    SCOPED_TRACE(testing::Message() << "MessageCount " << int{count});
    WorkerHarness h;
    h.Block->MessageCount = count;
    for (TMessageSlot& s : h.Block->Messages) {
      s.Enabled.store(1);
      s.CanId = 0x123;
      s.Period = 100;
      s.LastSent = 12345;
      s.SentCount.store(9);
    }
    const uint32_t before = TickNow();
    ASSERT_TRUE(h.W->InitAdapter());
    const uint32_t after = TickNow();
    for (int i = 0; i < 5; ++i) {
      const TMessageSlot& s = h.Block->Messages[i];
      if (i < count) {
        EXPECT_LE(s.LastSent - before, after - before) << i;
        EXPECT_EQ(s.SentCount.load(), 0u) << i;
      } else {
        EXPECT_EQ(s.LastSent, 12345u) << i;
        EXPECT_EQ(s.SentCount.load(), 9u) << i;
      }
      EXPECT_EQ(s.Period, 100u);
      EXPECT_EQ(s.CanId, 0x123u);
      EXPECT_EQ(s.Enabled.load(), 1);
    }
  }
}

TEST(AdapterSequence, StartAndEndLinesNeedAlog) {
  TRunParams p = DefaultRunParams();
  p.AdapterLog = false;
  WorkerHarness h(p);
  ASSERT_TRUE(h.W->InitAdapter());
  h.W->ShutdownAdapter();
  EXPECT_EQ(h.LogTexts(), (Texts{"SET: BAUD=500000b/s SAMP=80% SJW=15%", "SET: BAUD=500000b/s SAMP=80% SJW=15%"}));
}

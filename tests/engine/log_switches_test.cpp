#include <gtest/gtest.h>

#include <set>

#include "worker_harness.h"

namespace {

// The kind of a line, named by the start of its text.
std::set<std::string> KindsOf(const std::vector<std::string>& texts) {
  static const char* kKinds[] = {"--- Start Init Adapter ---", "--- End Init Adapter ---", "SET: BAUD=",
                                 "TxD: ", "RxD: ", "TxD(CAN", "Close "};
  std::set<std::string> kinds;
  for (const auto& t : texts)
    for (const char* k : kKinds)
      if (t.rfind(k, 0) == 0) kinds.insert(k);
  return kinds;
}

}  // namespace

// A whole attempt's traffic, bring-up to close, under each pair of switches.
TEST(LogSwitches, EachLineNeedsItsSwitch) {
  const std::set<std::string> eitherLines = {"SET: BAUD=", "Close "};
  const std::set<std::string> alogLines = {"--- Start Init Adapter ---", "--- End Init Adapter ---", "TxD: ", "RxD: "};
  const std::set<std::string> clogLines = {"TxD(CAN"};
  for (bool alog : {false, true}) {
    for (bool clog : {false, true}) {
      SCOPED_TRACE(testing::Message() << "ALOG " << alog << " CLOG " << clog);
      TRunParams p = DefaultRunParams();
      p.AdapterLog = alog;
      p.CanLog = clog;
      WorkerHarness h(p);
      h.Block->MessageCount = 1;
      TMessageSlot& s = h.Block->Messages[0];
      s.Enabled.store(1);
      s.CanId = 0x123;
      s.Length = 1;
      s.Period = 0;
      StopAfterFrames(*h.Adapter, *h.Block, 1);

      ASSERT_TRUE(h.W->InitAdapter());
      h.W->TransmitLoop();
      h.W->ShutdownAdapter();
      h.W->ClosePort();

      std::set<std::string> want;
      if (alog || clog) want.insert(eitherLines.begin(), eitherLines.end());
      if (alog) want.insert(alogLines.begin(), alogLines.end());
      if (clog) want.insert(clogLines.begin(), clogLines.end());
      EXPECT_EQ(KindsOf(h.LogTexts()), want);
      if (!alog && !clog) {
        EXPECT_EQ(h.W->Log.LineCount(), 0u);
      }
    }
  }
}

#include "adapter_frames.h"
#include "emulator_fixture.h"

namespace {

// With the line model the replies take the serial line's time: the command
// and every reply at 10 bits per byte.  Only the lower bound is exact.
struct TModelCase {
  const char* Name;
  uint32_t Baud;
  TBytes Command;
  int Foreign;
};

void PrintTo(const TModelCase& c, std::ostream* out) { *out << c.Name; }

class EmulatorLineModel : public TEmulatorFixture, public ::testing::WithParamInterface<TModelCase> {};

TEST_P(EmulatorLineModel, RepliesNoSoonerThanTheLineCarriesThem) {
  const TModelCase& c = GetParam();
  StartEmulator({.Kind = TAdapterKind::Varnel, .LineModel = true, .ForeignRepliesFirst = c.Foreign}, c.Baud);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(line_->Write(c.Command));
  size_t bytes = c.Command.size();
  TBytes reply;
  for (int i = 0; i <= c.Foreign; ++i) {
    reply = line_->ReadFrame(kGenerous);
    bytes += reply.size();
  }
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ(reply, c.Command);
  EXPECT_GE(took, std::chrono::nanoseconds(int64_t{10'000'000'000} * static_cast<int64_t>(bytes) / c.Baud));
  EXPECT_LT(took, kGenerous);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorLineModel,
    ::testing::Values(TModelCase{"CanFrameAt833333", 833333, CanFrame(), 0},  // 28 bytes: 336 us
                      TModelCase{"CanFrameAt9600", 9600, CanFrame(), 0},      // 29 ms
                      TModelCase{"Filter59At2000000", 2000000, Frame(0x59, TBytes(32, 0)), 0},
                      TModelCase{"ForeignRepliesTakeLineTimeToo", 9600, Empty(0x52), 3}),
    [](const auto& info) { return info.param.Name; });

}  // namespace

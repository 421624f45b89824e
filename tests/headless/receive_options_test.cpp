// Receiving's options of the command line: the receive file, the filter,
// receiving turned off, databases and the decoded form, a run without a
// template that only listens, and what of them cannot go together.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_options.h"
#include "link_block.h"
#include "listen_run.h"

namespace {

using TArgs = std::vector<std::string>;

TArgs ARun(TArgs extra) {
  TArgs args = {"--headless", "--port", "vcan0", "--template", "t.ini"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(ReceiveOptions, ReadsEachInEitherForm) {
  THeadlessOptions o;
  std::string error;
  ASSERT_TRUE(ParseHeadlessOptions(ARun({"--receive", "-", "--filter=123:7FF,12345678:1FFFFFFF", "--database", "a.dbc",
                                        "--database=b.dbc", "--receive-format", "decoded"}),
                                   o, error))
      << error;
  EXPECT_EQ(o.ReceivePath, "-");
  ASSERT_TRUE(o.Filter);
  EXPECT_FALSE(o.Filter->PassesAll());
  EXPECT_EQ(o.Databases, (std::vector<std::string>{"a.dbc", "b.dbc"}));
  EXPECT_EQ(o.ReceiveFormat, TReceiveFormat::Decoded);
  EXPECT_FALSE(o.NoReceive);
  EXPECT_FALSE(o.ListensOnly());

  THeadlessOptions off;
  ASSERT_TRUE(ParseHeadlessOptions(ARun({"--no-receive"}), off, error)) << error;
  EXPECT_TRUE(off.NoReceive);
  EXPECT_FALSE(off.ReceivePath);

  // Without a template: a run that only listens, at a bit rate of its own
  // if given.
  THeadlessOptions listen;
  ASSERT_TRUE(
      ParseHeadlessOptions({"--headless", "--port", "can0", "--receive", "rx.log", "--bit-rate", "250000"}, listen, error))
      << error;
  EXPECT_TRUE(listen.ListensOnly());
  EXPECT_EQ(listen.BitRate, 250000u);

  for (const char* name : {"--receive", "--filter", "--no-receive", "--database", "--receive-format", "--bit-rate"})
    EXPECT_EQ(OptionWithoutHeadless({name, "x"}), name) << "the window would not take " << name;
}

TEST(ReceiveOptions, RefusesWhatCannotGoTogether) {
  const struct {
    TArgs args;
    std::string error;
  } cases[] = {
      {ARun({"--filter", "12G:7FF"}), "'12G:7FF' is not a valid value for --filter: "},
      {ARun({"--receive="}), "'' is not a valid value for --receive: a path is needed"},
      {ARun({"--receive-format", "asc", "--receive", "x"}),
       "'asc' is not a valid value for --receive-format: the format is candump or decoded"},
      {ARun({"--no-receive", "--receive", "x"}),
       "--no-receive turns receiving off: --receive, --filter, --database and --receive-format do not go with it"},
      {ARun({"--no-receive", "--filter", "123:7FF"}),
       "--no-receive turns receiving off: --receive, --filter, --database and --receive-format do not go with it"},
      {ARun({"--receive-format", "candump"}),
       "--receive-format is the form of the receive file: add --receive FILE"},
      {ARun({"--bit-rate", "500000"}),
       "--bit-rate is for a run without --template, which only listens: the template gives the bit rate"},
      {{"--headless", "--port", "can0", "--receive", "-", "--bit-rate", "0"},
       "'0' is not a valid value for --bit-rate: the bit rate is a whole number of bit/s from 1 to 1000000"},
      {{"--headless", "--port", "can0", "--filter", "123:7FF"},
       "--template is missing (or --receive FILE, for a run that only listens)"},
  };
  for (const auto& c : cases) {
    THeadlessOptions o;
    std::string error;
    EXPECT_FALSE(ParseHeadlessOptions(c.args, o, error)) << c.error;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
}

// What a run without a template can be: only a port that hears the bus,
// and one that needs a bit rate only with it.
TEST(ReceiveOptions, ARunThatOnlyListens) {
  const struct {
    const char* name;
    uint8_t kind;
    std::optional<uint32_t> bitRate;
    std::string error;  // "" when it runs
    uint32_t canBaud;
  } cases[] = {
      {"an interface as it is set", akSocketCan, std::nullopt, "", 0},
      {"an interface at a rate of the run's", akSocketCan, 125000, "", 125000},
      {"slcan at one of its rates", akSlcan, 500000, "", 500000},
      {"slcan needs a rate", akSlcan, std::nullopt,
       "a run without --template on an slcan adapter needs its bit rate: add --bit-rate N", 0},
      {"slcan refuses a rate it has no code for", akSlcan, 33333, "--bit-rate: ", 0},
      {"Ostrik cannot receive", akOstrik, 500000,
       "Ostrik adapters cannot receive, and a run without --template sends nothing: it would have nothing to do", 0},
      {"nor can Varnel", akVarnel, 500000, "Varnel adapters cannot receive", 0},
  };
  for (const auto& c : cases) {
    THeadlessOptions o;
    o.Port = "p";
    o.ReceivePath = "-";
    o.AdapterKind = c.kind;
    o.BitRate = c.bitRate;
    std::string error;
    const std::optional<TTemplateRun> run = ListenRun(o, error);
    EXPECT_EQ(run.has_value(), c.error.empty()) << c.name << ": " << error;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name;
    if (!run) continue;
    EXPECT_TRUE(run->Frames.empty()) << c.name;
    EXPECT_EQ(run->CanBaud, c.canBaud) << c.name;
    EXPECT_EQ(run->SamplePoint, 80u) << c.name;
    EXPECT_EQ(run->SjwPercent, 15u) << c.name;
  }
}

}  // namespace

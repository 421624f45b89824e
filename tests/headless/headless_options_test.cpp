// The command line of a run without a window, as the program reads it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_options.h"
#include "link_block.h"
#include "quoted_text.h"

namespace {

using TArgs = std::vector<std::string>;

// Hands argument lists, without a program name, to ParseHeadlessOptions and compares the filled
// THeadlessOptions or the exact error text. Each parse gets a fresh options object and error
// string, so nothing carries over from one list to the next. Most lists start from one minimal run
// that names just a port and a template, and add the options under test to it. The last test
// covers the step before parsing: WantsCommandLine chooses between window and command line, and
// OptionWithoutHeadless names an option that was given without --headless.
const TArgs kMinimal = {"--headless", "--port", "ttyUSB0", "--template", "t.ini"};

// Appends to a copy, so the shared minimal list stays as it is. The extras come last: a --port in
// them is the second one on the line, after ttyUSB0, and the test of the overlong port name relies
// on that later value being checked too.
TArgs With(TArgs extra) {
  TArgs args = kMinimal;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(HeadlessOptions, ReadsEveryOptionInEitherForm) {
  THeadlessOptions o;
  std::string error;
  // Mixes "--name=value" with "--name value" in one list. The port's value contains a space and
  // must still arrive whole, because each list element is one argument and is not split again.
  ASSERT_TRUE(ParseHeadlessOptions({"--headless", "--port=Virtual adapter", "--template", "/x/3.ini", "--kind",
                                    "varnel", "--seconds=2.5", "--adapter-log", "--can-log", "--log-dir", "/tmp/l",
                                    "--control", "-"},
                                   o, error))
      << error;
  EXPECT_EQ(o.Port, "Virtual adapter");
  EXPECT_EQ(o.TemplatePath, "/x/3.ini");
  // The kind is kept as a number, not as the word given: "varnel" becomes 1.
  EXPECT_EQ(o.AdapterKind, 1);
  EXPECT_TRUE(o.KindGiven);
  // Seconds is optional, so the test must stop here when it is empty; the next line dereferences
  // it.
  ASSERT_TRUE(o.Seconds);
  EXPECT_DOUBLE_EQ(*o.Seconds, 2.5);
  EXPECT_TRUE(o.AdapterLog);
  EXPECT_TRUE(o.CanLog);
  EXPECT_EQ(o.LogDir, "/tmp/l");
  // The dash is stored as given. It stands for standard input, which is why a template read from
  // /dev/stdin is refused beside it.
  EXPECT_EQ(o.ControlPath, "-");
}

TEST(HeadlessOptions, TheCanLogsFormatAndPreciseTiming) {
  const struct {
    TArgs args;
    TLogFormat format;
    bool precise;
  } cases[] = {
      {With({"--can-log"}), TLogFormat::Pellarin, false},
      {With({"--can-log", "--log-format", "candump"}), TLogFormat::Candump, false},
      {With({"--log-format=asc", "--can-log", "--precise-timing"}), TLogFormat::Asc, true},
      {With({"--can-log", "--log-format", "pellarin"}), TLogFormat::Pellarin, false},
      {With({"--precise-timing"}), TLogFormat::Pellarin, true},
  };
  for (const auto& c : cases) {
    THeadlessOptions o;
    std::string error;
    ASSERT_TRUE(ParseHeadlessOptions(c.args, o, error)) << error;
    // LogFormat stays empty when the option is absent, and the fallback here is Pellarin. The
    // first and the last row therefore pass with an empty value, the fourth with an explicit one;
    // that the parser leaves it empty is checked in the test of the defaults.
    EXPECT_EQ(o.LogFormat.value_or(TLogFormat::Pellarin), c.format);
    EXPECT_EQ(o.PreciseTiming, c.precise);
  }
  EXPECT_EQ(OptionWithoutHeadless({"--precise-timing"}), "--precise-timing");
  // The answer is the bare option name: "--log-format=asc" is cut at the equals sign.
  EXPECT_EQ(OptionWithoutHeadless({"--log-format=asc"}), "--log-format");
}

// The data phase of FD frames with BRS: its rate, none unless given, and
// its sample point, 75 % unless given.
TEST(HeadlessOptions, TheDataBitRateAndSamplePoint) {
  // The rows include the ends of the accepted ranges: 16000000 bit/s at the top, 50 and 95 percent
  // at both ends. A sample point without a rate is accepted, and the rate then stays empty.
  const struct {
    TArgs args;
    std::optional<uint32_t> rate;
    uint32_t samplePoint;
  } cases[] = {
      {With({}), std::nullopt, 75},
      {With({"--data-bit-rate", "2000000"}), 2000000, 75},
      {With({"--data-bit-rate=5000000", "--data-sample-point=80"}), 5000000, 80},
      {With({"--data-sample-point", "50"}), std::nullopt, 50},
      {With({"--data-bit-rate", "16000000", "--data-sample-point", "95"}), 16000000, 95},
  };
  for (const auto& c : cases) {
    THeadlessOptions o;
    std::string error;
    ASSERT_TRUE(ParseHeadlessOptions(c.args, o, error)) << error;
    // Both sides are optionals, so a row with nullopt passes only if the parser left the rate
    // unset; a stored 0 would fail.
    EXPECT_EQ(o.DataBitRate, c.rate);
    EXPECT_EQ(o.DataSamplePoint, c.samplePoint);
  }
  EXPECT_EQ(OptionWithoutHeadless({"--data-bit-rate", "2000000"}), "--data-bit-rate");
}

TEST(HeadlessOptions, EachKindHasItsName) {
  // Ties each word to its constant from the link block, so renumbering the constants does not
  // break this test, while the tests that compare with 0 and 1 would notice.
  const std::pair<const char*, uint8_t> kinds[] = {{"ostrik", akOstrik}, {"varnel", akVarnel}, {"slcan", akSlcan}};
  for (const auto& [name, kind] : kinds) {
    THeadlessOptions o;
    std::string error;
    ASSERT_TRUE(ParseHeadlessOptions({"--headless", "--port", "p", "--template", "t", "--kind", name}, o, error));
    EXPECT_EQ(o.AdapterKind, kind) << name;
  }
}

TEST(HeadlessOptions, DefaultsAreOstrikNoTimeLimitNoLogsAndTheWindowsFolder) {
  THeadlessOptions o;
  std::string error;
  ASSERT_TRUE(ParseHeadlessOptions(kMinimal, o, error)) << error;
  EXPECT_EQ(o.AdapterKind, 0);
  // Not given: a CAN interface as the port is no usage error then.
  EXPECT_FALSE(o.KindGiven);
  EXPECT_FALSE(o.Seconds);
  EXPECT_FALSE(o.AdapterLog || o.CanLog);
  EXPECT_FALSE(o.LogDir);
  EXPECT_FALSE(o.ControlPath);
  EXPECT_FALSE(o.Help);
  // Empty, not Pellarin: the default format is chosen by whoever reads the option.
  EXPECT_FALSE(o.LogFormat);
  EXPECT_FALSE(o.PreciseTiming) << "the loop that waits";
}

TEST(HeadlessOptions, RefusesWhatDoesNotMakeARun) {
  const struct {
    TArgs args;
    std::string error;
  } cases[] = {
      {{"--headless", "--template", "t.ini"}, "--port is missing"},
      {{"--headless", "--port", "ttyS0"}, "--template is missing"},
      {With({"--speed", "9"}), "unknown option '--speed'"},
      {With({"--adapter-log=1"}), "unknown option '--adapter-log=1'"},
      {With({"--kind"}), "option '--kind' needs a value"},
      {With({"--kind", "Ostrik"}), "'Ostrik' is not a valid value for --kind: the kind is ostrik, varnel or slcan"},
      {With({"--seconds", "0"}), "'0' is not a valid value for --seconds: a number of seconds above 0 is needed"},
      {With({"--seconds", "-1"}), "'-1' is not a valid value for --seconds: a number of seconds above 0 is needed"},
      {With({"--seconds", "2s"}), "'2s' is not a valid value for --seconds: a number of seconds above 0 is needed"},
      {With({"--seconds", "inf"}), "'inf' is not a valid value for --seconds: a number of seconds above 0 is needed"},
      {With({"--port", std::string(256, 'p')}),
       "'" + std::string(kQuotedMost, 'p') + "...' is not a valid value for --port: a port name has at most 255 characters"},
      {With({"--log-dir="}), "'' is not a valid value for --log-dir: a path is needed"},
      {With({"--control"}), "option '--control' needs a value"},
      {With({"--control="}), "'' is not a valid value for --control: a path is needed"},
      {{"--headless", "--port", "p", "--template", "/dev/stdin", "--control", "-"},
       "--template and --control cannot both read standard input"},
      {With({"--can-log", "--log-format", "vector"}),
       "'vector' is not a valid value for --log-format: the format is pellarin, candump, asc or blf"},
      {With({"--log-format", "candump"}), "--log-format is the form of the CAN log: add --can-log"},
      {With({"--precise-timing=1"}), "unknown option '--precise-timing=1'"},
      {With({"--data-bit-rate", "2M"}),
       "'2M' is not a valid value for --data-bit-rate: the data bit rate is a whole number of bit/s from 1 to 16000000"},
      {With({"--data-bit-rate", "0"}),
       "'0' is not a valid value for --data-bit-rate: the data bit rate is a whole number of bit/s from 1 to 16000000"},
      {With({"--data-bit-rate", "16000001"}), "'16000001' is not a valid value for --data-bit-rate: the data bit rate "
                                              "is a whole number of bit/s from 1 to 16000000"},
      {With({"--data-sample-point", "49"}), "'49' is not a valid value for --data-sample-point: the data sample point "
                                            "is a whole number of percent from 50 to 95"},
      {With({"--data-sample-point", "80.5"}), "'80.5' is not a valid value for --data-sample-point: the data sample "
                                              "point is a whole number of percent from 50 to 95"},
  };
  for (const auto& c : cases) {
    THeadlessOptions o;
    std::string error;
    EXPECT_FALSE(ParseHeadlessOptions(c.args, o, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(HeadlessOptions, HelpAndVersionNeedNothingElse) {
  // None of these lists names a port or a template, so a request for help must be accepted before
  // the check for missing options can refuse it.
  for (const TArgs& args : {TArgs{"--help"}, TArgs{"-h"}, TArgs{"--headless", "--help"}}) {
    THeadlessOptions o;
    std::string error;
    EXPECT_TRUE(ParseHeadlessOptions(args, o, error)) << error;
    EXPECT_TRUE(o.Help);
  }
  for (const TArgs& args : {TArgs{"--version"}, TArgs{"--headless", "--version"}}) {
    THeadlessOptions o;
    std::string error;
    EXPECT_TRUE(ParseHeadlessOptions(args, o, error)) << error;
    EXPECT_TRUE(o.Version);
    // Version and help are separate flags; asking for one must not set the other.
    EXPECT_FALSE(o.Help);
  }
}

TEST(HeadlessOptions, TheWindowStartsUnlessTheCommandLineIsAskedFor) {
  // No arguments at all means the window.
  EXPECT_FALSE(WantsCommandLine({}));
  EXPECT_FALSE(WantsCommandLine({"-platform", "offscreen"}));
  EXPECT_TRUE(WantsCommandLine(kMinimal));
  EXPECT_TRUE(WantsCommandLine({"--help"}));
  EXPECT_TRUE(WantsCommandLine({"--version"}));
  // Options of the command line without --headless are not passed over.
  EXPECT_EQ(OptionWithoutHeadless({"--port", "ttyS0"}), "--port");
  // The search goes past arguments it does not know, such as the Qt option -platform and its
  // value, and still finds --seconds behind them.
  EXPECT_EQ(OptionWithoutHeadless({"-platform", "offscreen", "--seconds=3"}), "--seconds");
  EXPECT_EQ(OptionWithoutHeadless({"--control", "-"}), "--control");
  EXPECT_EQ(OptionWithoutHeadless({"-platform", "offscreen"}), std::nullopt);
}

}  // namespace

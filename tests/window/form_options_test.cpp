// How the next run logs and times its frames, as the operator chooses it in
// the window: kept in the settings file, handed to the worker at Start; and
// the bus load at a glance.

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "adapter_emulator.h"
#include "form_fixture.h"
#include "thread_sleeps.h"
#include "worker.h"

namespace fs = std::filesystem;

namespace {

const std::string kFiveLines = "COM1\r\n0\r\n-1\r\n0\r\n-1\r\n";

class FormOptions : public TFormFixture {
 protected:
  void TearDown() override {
    CloseForm();
    if (emulator_) emulator_->Stop();
  }
  TForm1& Open(const std::string& settings) {
    WriteSettings(settings);
    OpenForm();
    ShowForm();
    return Form();
  }
  // The window on an emulated adapter, with template 0 of these frames.
  TForm1& OpenOnAdapter(const std::vector<std::string>& frames, const std::string& choices) {
    emulator_ = std::make_unique<TAdapterEmulator>(TEmulatorOptions{});
    EXPECT_TRUE(emulator_->Start());
    std::vector<std::string> lines = {"Options", "500000", "4", "2", "238", "393", "10", "10"};
    lines.insert(lines.end(), frames.begin(), frames.end());
    WriteTemplate(0, TemplateText(lines));
    TForm1& f = Open(emulator_->SlavePath() + "\r\n0\r\n0\r\n0\r\n-1\r\n" + choices);
    EXPECT_TRUE(WorkerAlive());
    return f;
  }
  bool InExchange() {
    return WaitUntil([&] { return Form().Label1->text() == "Exchange"; }, std::chrono::seconds(30));
  }
  // Stop, and the idle layout on show, Start enabled again.
  void Stop() {
    Form().Button2->click();
    ASSERT_TRUE(WaitUntil([&] { return Form().Label1->text() == "Idle" && Form().Button1->isEnabled(); },
                          std::chrono::seconds(30)));
  }
  // Waits until the load label reads text.
  ::testing::AssertionResult LoadReads(const QString& text) {
    if (WaitUntil([&] { return Form().Label9->text() == text; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the load reads " << Form().Label9->text().toStdString();
  }
  std::vector<fs::path> Logs() const {
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(Folder()))
      if (e.path().extension() == ".log" || e.path().extension() == ".asc" || e.path().extension() == ".blf")
        logs.push_back(e.path());
    std::sort(logs.begin(), logs.end());
    return logs;
  }

  std::unique_ptr<TAdapterEmulator> emulator_;
};

TEST_F(FormOptions, TheChoicesAreKeptInTheSettingsFileAfterItsFiveLines) {
  TForm1& f = Open(kFiveLines);
  EXPECT_EQ(f.CanLogFormat(), TLogFormat::Pellarin) << "a file of five lines: the defaults";
  EXPECT_FALSE(f.PreciseTiming1->isChecked());
  CloseForm();
  EXPECT_EQ(ReadBytes(SettingsPath()), kFiveLines) << "defaults add no line";

  TForm1& g = Open(kFiveLines + "asc\r\n-1\r\n");
  EXPECT_EQ(g.CanLogFormat(), TLogFormat::Asc);
  EXPECT_TRUE(g.PreciseTiming1->isChecked());
  g.SetCanLogFormat(TLogFormat::Candump);
  for (QAction* item : g.CanLogFormat1->actions())
    EXPECT_EQ(item->isChecked(), item == g.CanLogFormat1->checkedAction()) << "one format at a time";
  CloseForm();
  EXPECT_EQ(ReadBytes(SettingsPath()), kFiveLines + "candump\r\n-1\r\n");

  TForm1& h = Open(kFiveLines + "vector\r\n-1\r\n");
  EXPECT_EQ(h.CanLogFormat(), TLogFormat::Pellarin);
  EXPECT_FALSE(h.PreciseTiming1->isChecked());
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"'vector' is not a valid CAN log format (pellarin, candump, asc or blf)."});
}

TEST_F(FormOptions, TheChoicesAreOfferedOnlyWhileNoRunIsWanted) {
  TForm1& f = OpenOnAdapter({"1 FFFF 00000123 11"}, "");
  EXPECT_TRUE(f.CanLogFormatMenu1->isEnabled());
  EXPECT_TRUE(f.PreciseTiming1->isEnabled());
  f.Button1->click();
  ASSERT_TRUE(WaitUntil([&] { return !f.PreciseTiming1->isEnabled(); }));
  EXPECT_FALSE(f.CanLogFormatMenu1->isEnabled());
  Stop();
  EXPECT_TRUE(WaitUntil([&] { return f.PreciseTiming1->isEnabled() && f.CanLogFormatMenu1->isEnabled(); }));
}

// One frame a minute away: while nothing is due, the worker of a run with
// precise timing never gives up its CPU; the waiting one sleeps at least
// every 20 ms (fewer times on a busy machine, whose wake-ups come late).
TEST_F(FormOptions, PreciseTimingReachesTheWorker) {
  TForm1& f = OpenOnAdapter({"1 FFFF 00000123 11"}, "");
  for (const bool precise : {false, true}) {
    SCOPED_TRACE(precise ? "precise timing" : "waiting");
    f.PreciseTiming1->setChecked(precise);
    f.Button1->click();
    ASSERT_TRUE(InExchange());
    const std::set<pid_t> workers = ThreadsNamed(0, kWorkerThreadName);
    ASSERT_EQ(workers.size(), 1u);
    // The window goes on handling its events meanwhile.
    const pid_t worker = *workers.begin();
    const std::optional<uint64_t> before = VoluntarySwitches(0, worker);
    HandleEventsFor(std::chrono::seconds(1));
    const std::optional<uint64_t> after = VoluntarySwitches(0, worker);
    ASSERT_TRUE(before && after);
    if (precise) {
      EXPECT_LE(*after - *before, 5u);
    } else {
      EXPECT_GE(*after - *before, 10u);
    }
    Stop();
  }
}

TEST_F(FormOptions, TheCanLogGoesIntoTheFileOfTheChosenFormat) {
  TForm1& f = OpenOnAdapter({"1 0014 00000123 11 22 33"}, "candump\r\n0\r\n");
  f.Button1->click();
  ASSERT_TRUE(InExchange());
  ASSERT_TRUE(WaitUntil([&] { return block_.Messages[0].SentCount.load() >= 3; }));
  Stop();
  const std::vector<fs::path> logs = Logs();
  ASSERT_EQ(logs.size(), 1u) << "CLOG alone: no adapter log";
  EXPECT_TRUE(logs[0].filename().string().ends_with(".candump.log")) << logs[0];
  const std::string text = ReadBytes(logs[0]);
  EXPECT_EQ(text.front(), '(');
  EXPECT_TRUE(text.find(" 123#112233\n") != std::string::npos) << text;
  const std::string port = fs::path(emulator_->SlavePath()).filename().string();
  EXPECT_TRUE(text.find(") " + port + " 123#") != std::string::npos) << "the port's word: " << port;

  f.SetCanLogFormat(TLogFormat::Asc);
  f.Button1->click();
  ASSERT_TRUE(InExchange());
  ASSERT_TRUE(WaitUntil([&] { return block_.Messages[0].SentCount.load() >= 3; }));
  Stop();
  const std::vector<fs::path> both = Logs();
  ASSERT_EQ(both.size(), 2u);
  const auto asc = std::find_if(both.begin(), both.end(), [](const fs::path& p) { return p.extension() == ".asc"; });
  ASSERT_NE(asc, both.end());
  EXPECT_TRUE(ReadBytes(*asc).find(" 123             Tx   d 3 11 22 33\r\n") != std::string::npos);

  f.SetCanLogFormat(TLogFormat::Blf);
  f.Button1->click();
  ASSERT_TRUE(InExchange());
  ASSERT_TRUE(WaitUntil([&] { return block_.Messages[0].SentCount.load() >= 3; }));
  Stop();
  const std::vector<fs::path> three = Logs();
  ASSERT_EQ(three.size(), 3u);
  const auto blf = std::find_if(three.begin(), three.end(), [](const fs::path& p) { return p.extension() == ".blf"; });
  ASSERT_NE(blf, three.end());
  EXPECT_EQ(ReadBytes(*blf).substr(0, 4), "LOGG");
}

// 123h with three bytes is 72 bits, every 21 ms; 29-bit 12345h with four
// is 102, every 51 ms: at 500000 bit/s 1.09 % (worst case 82 and 113 bits,
// 1.22 %).  At 125000 bit/s four times that.
TEST_F(FormOptions, TheBusLoadFollowsTheFramesAndTheBitRate) {
  WriteTemplate(0, TemplateText({"Load", "500000", "4", "2", "238", "393", "10", "10", "1 0014 00000123 11 22 33",
                                 "0 0032 80012345 DE AD BE EF"}));
  TForm1& f = Open("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
  ASSERT_EQ(f.RowBoxes().size(), 2u);
  EXPECT_TRUE(LoadReads("Load 0.7 % (max 0.8 %)"));
  f.RowBoxes()[1]->click();
  EXPECT_TRUE(LoadReads("Load 1.1 % (max 1.2 %)"));
  EXPECT_TRUE(f.Label9->toolTip().startsWith("Bus load 1.1 % (worst case 1.2 %) at 500000 bit/s."));
  f.SpinEdit1->setValue(125000);
  EXPECT_TRUE(LoadReads("Load 4.3 % (max 4.9 %)"));
  f.SpinEdit1->setValue(2000000);
  EXPECT_TRUE(LoadReads("Load -"));
  // Over the bus: the figure in the warning's colour, and why in its tooltip.
  f.SpinEdit1->setValue(15625);
  EXPECT_TRUE(LoadReads("Load 34.7 % (max 39.2 %)"));
  EXPECT_TRUE(f.Label9->styleSheet().isEmpty());
  TFrameContent free = FrameOf(block_.Messages[0]);
  free.Period = 0;
  StoreFrame(block_, 0, free);
  TFrameContent busy = FrameOf(block_.Messages[1]);
  busy.Period = 1;
  StoreFrame(block_, 1, busy);
  EXPECT_TRUE(WaitUntil([&] { return f.Label9->text().endsWith("+ period 0"); })) << f.Label9->text().toStdString();
  EXPECT_FALSE(f.Label9->styleSheet().isEmpty());
  EXPECT_TRUE(f.Label9->toolTip().contains("more than it carries: they will go out late"));
}

TEST_F(FormOptions, DuringARunTheLoadOfWhatWentOutStandsBesideThePlan) {
  TForm1& f = OpenOnAdapter({"1 0009 00000123 11 22 33"}, "");
  f.Button1->click();
  ASSERT_TRUE(InExchange());
  static const QRegularExpression running(R"(^Load 1\.4 %, now \d+\.\d %$)");
  EXPECT_TRUE(WaitUntil([&] { return running.match(f.Label9->text()).hasMatch(); }, std::chrono::seconds(10)))
      << f.Label9->text().toStdString();
  Stop();
  EXPECT_TRUE(LoadReads("Load 1.4 % (max 1.6 %)"));
}

}  // namespace

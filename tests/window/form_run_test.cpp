// The window driven as an operator drives it, against the adapter emulator
// on a pseudo-terminal: Start, the status through a run, the counts, the
// enable boxes, TO LOG, Stop and the close.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <map>

#include "adapter_emulator.h"
#include "byte_editor.h"
#include "command_exchange.h"
#include "form_fixture.h"
#include "grid_text.h"
#include "taken_log_names.h"

namespace {

constexpr uint32_t kIds[] = {0x100, 0x200, 0x80000300};

class FormRun : public TFormFixture {
 protected:
  void StartEmulator(TAdapterKind kind, TEmulatorOptions options = {}) {
    options.Kind = kind;
    emulator_ = std::make_unique<TAdapterEmulator>(options);
    ASSERT_TRUE(emulator_->Start());
    WriteTemplate(0, TemplateText({"Run", "500000", "4", "2", "238", "393", "10", "10",
                                   "1 000A 00000100 11 22 33", "1 0014 00000200 44 55",
                                   "1 001E 80000300 66"}));
    // CLOG on, so that every run has a log to write.
    // The Hardw list holds the kinds in their order.
    WriteSettings(emulator_->SlavePath() + "\r\n" + std::to_string(static_cast<int>(kind)) + "\r\n0\r\n0\r\n-1\r\n");
    OpenForm();
    ShowForm();
    ASSERT_EQ(block_.MessageCount, 3);
    ASSERT_TRUE(WorkerAlive());
  }
  void TearDown() override {
    CloseForm();
    if (emulator_) emulator_->Stop();
  }

  // CAN frames of an identifier that the emulator has received.
  size_t FramesOf(uint32_t canId) const {
    uint8_t id[4];
    EncodeCanId(canId, id);
    const std::vector<TRecordedFrame> frames = emulator_->Frames();
    return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const TRecordedFrame& f) {
      return f.Bytes.size() >= 6 && f.Bytes[0] == kCanFrameCode && std::equal(id, id + 4, f.Bytes.begin() + 2);
    }));
  }
  uint32_t Sent(int slot) const { return block_.Messages[slot].SentCount.load(); }
  // The data bytes of every CAN frame of an identifier on the wire, in order.
  std::vector<std::vector<uint8_t>> DataOf(uint32_t canId) const {
    uint8_t id[4];
    EncodeCanId(canId, id);
    std::vector<std::vector<uint8_t>> data;
    for (const TRecordedFrame& f : emulator_->Frames())
      if (f.Bytes.size() >= 6 && f.Bytes[0] == kCanFrameCode && std::equal(id, id + 4, f.Bytes.begin() + 2))
        data.emplace_back(f.Bytes.begin() + 6, f.Bytes.end());
    return data;
  }

  // Handles events until done(), noting every new status text on the way.
  template <typename TDone>
  bool WatchStatus(TDone done) {
    return WaitUntil([&] {
      const QString text = Form().Label1->text();
      if (seen_.empty() || seen_.back() != text) seen_.push_back(text);
      return done();
    });
  }
  // The status texts seen, in the order of a run's steps.
  void ExpectInRunOrder(const QString& adapterStep) {
    const std::map<QString, int> rank = {{"Idle", 0},
                                         {"OPEN " + QString::fromStdString(emulator_->SlavePath()), 1},
                                         {adapterStep, 2},
                                         {"Exchange", 3}};
    int last = 0;
    for (const QString& text : seen_) {
      ASSERT_TRUE(rank.count(text)) << "unexpected status " << text.toStdString();
      EXPECT_GE(rank.at(text), last) << text.toStdString() << " after a later step";
      last = rank.at(text);
    }
    EXPECT_EQ(seen_.back(), "Exchange");
  }
  std::vector<std::filesystem::path> LogFiles() const {
    std::vector<std::filesystem::path> logs;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      if (entry.path().extension() == ".log") logs.push_back(entry.path());
    return logs;
  }

  // The frame lines an slcan adapter received.
  size_t SlcanFrames() const {
    const std::vector<TRecordedFrame> frames = emulator_->Frames();
    return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [](const TRecordedFrame& f) {
      return !f.Bytes.empty() && (f.Bytes[0] == 't' || f.Bytes[0] == 'T');
    }));
  }

  std::unique_ptr<TAdapterEmulator> emulator_;
  std::vector<QString> seen_;
};

struct SlcanCase {
  const char* Name;
  TSlcanStyle Replies;
  int BelEveryNth;
  const char* Errors;  // after the run
};

class FormSlcanRun : public FormRun, public ::testing::WithParamInterface<SlcanCase> {};

// Whatever the firmware's way of answering, the window's counts are the
// frames the adapter took: a frame it refused is counted nowhere.
TEST_P(FormSlcanRun, RunsAndCountsWhatTheAdapterTook) {
  const SlcanCase& c = GetParam();
  StartEmulator(TAdapterKind::Slcan, {.Replies = c.Replies, .BelEveryNth = c.BelEveryNth});
  TForm1& f = Form();
  ASSERT_EQ(f.ComboBox2->currentText(), "slcan");
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  ASSERT_TRUE(WatchStatus([&] { return f.Label1->text() == "Exchange" && Sent(0) >= 5 && Sent(2) >= 2; }))
      << "status " << f.Label1->text().toStdString() << ", errors " << f.Label2->text().toStdString();
  ExpectInRunOrder("slcan initialization");
  QTest::mouseClick(f.Button2, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Idle" && f.Button1->isEnabled(); }));
  const size_t counted = static_cast<size_t>(Sent(0)) + Sent(1) + Sent(2);
  const auto refused = [&](size_t onLine) { return c.BelEveryNth == 0 ? 0 : onLine / static_cast<size_t>(c.BelEveryNth); };
  EXPECT_TRUE(WaitUntil([&] { return SlcanFrames() - refused(SlcanFrames()) == counted; }))
      << SlcanFrames() << " frames on the line, " << counted << " counted";
  EXPECT_EQ(f.Label2->text(), c.Errors);
  EXPECT_TRUE(emulator_->SequenceProblems().empty()) << ::testing::PrintToString(emulator_->SequenceProblems());
}

INSTANTIATE_TEST_SUITE_P(Styles, FormSlcanRun,
                         ::testing::Values(SlcanCase{"z", TSlcanStyle::Queued, 0, "-/-"},
                                           SlcanCase{"CR", TSlcanStyle::Done, 0, "-/-"},
                                           SlcanCase{"none", TSlcanStyle::None, 0, "-/-"},
                                           SlcanCase{"BelEvery3", TSlcanStyle::Queued, 3, "adapter refused a frame/-"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FormRun, OperatorRunsSwitchesAFrameOffFlushesTheLogAndStops) {
  StartEmulator(TAdapterKind::Ostrik);
  TForm1& f = Form();
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  ASSERT_TRUE(WatchStatus([&] { return f.Label1->text() == "Exchange" && Sent(0) >= 5 && Sent(1) >= 3; }))
      << "status " << f.Label1->text().toStdString() << ", errors " << f.Label2->text().toStdString();
  ExpectInRunOrder("Ostrik initialization");
  EXPECT_EQ(f.Label2->text(), "-/-");
  const uint32_t before = Sent(2);
  EXPECT_TRUE(WaitUntil([&] { return Sent(2) > before; })) << "counts go on rising";

  // Unticked during the run: the frame stops, its count stays.
  QTest::mouseClick(f.RowBoxes()[1], Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return block_.Messages[1].Enabled.load() == 0; }));
  // A send that was under way when the tick came finishes first.
  HandleEventsFor(std::chrono::milliseconds(300));
  ASSERT_TRUE(WaitUntil([&] { return FramesOf(kIds[1]) == Sent(1); }));
  const size_t onLine = FramesOf(kIds[1]);
  const uint32_t counted = Sent(1);
  const size_t others = FramesOf(kIds[0]);
  // The other frames go on for a good while; this one stays off the line.
  ASSERT_TRUE(WaitUntil([&] { return FramesOf(kIds[0]) > others + 30; }));
  EXPECT_EQ(FramesOf(kIds[1]), onLine);
  // A bring-up that a badly loaded machine forces in between sets it to 0.
  EXPECT_LE(Sent(1), counted);

  // TO LOG writes the log beside the program while the run goes on.
  ASSERT_TRUE(LogFiles().empty());
  QTest::mouseClick(f.Button3, Qt::LeftButton);
  EXPECT_FALSE(f.Button3->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return !LogFiles().empty() && f.Button3->isEnabled(); }));
  EXPECT_NE(ReadBytes(LogFiles().front()).find("TxD(CAN"), std::string::npos);
  EXPECT_EQ(block_.Command.load() & cmdRun, cmdRun);
  const uint32_t afterFlush = Sent(0);
  EXPECT_TRUE(WaitUntil([&] { return Sent(0) > afterFlush; }));

  QTest::mouseClick(f.Button2, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return f.Label1->text() == "Idle" && f.Button1->isEnabled(); }));
  EXPECT_EQ(block_.Command.load(), cmdAlive);
  EXPECT_EQ(f.Label2->text(), "-/-");
  EXPECT_TRUE(emulator_->SequenceProblems().empty());
  CloseForm();
  EXPECT_EQ(block_.Command.load(), stWorkerDone);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FormRun, AByteEditedInItsCellDuringARunReachesTheWire) {
  StartEmulator(TAdapterKind::Ostrik);
  TForm1& f = Form();
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Exchange" && Sent(0) >= 3; }));
  const QPoint cell = f.StringGrid1->CellRect(kFirstByteColumn + 1, 0).center();
  QTest::mouseDClick(f.StringGrid1->viewport(), Qt::LeftButton, {}, cell);
  ASSERT_TRUE(f.ByteEditor1->IsOpen());
  TypeKeys(f.ByteEditor1, "ab\n");
  const std::vector<uint8_t> before = {0x11, 0x22, 0x33};
  const std::vector<uint8_t> after = {0x11, 0xAB, 0x33};
  ASSERT_TRUE(WaitUntil([&] {
    const auto data = DataOf(kIds[0]);
    return std::count(data.begin(), data.end(), after) >= 3;
  }));
  // The run went on: once the new bytes are out, the old ones never come back.
  const auto data = DataOf(kIds[0]);
  const auto first = std::find(data.begin(), data.end(), after);
  EXPECT_TRUE(std::all_of(data.begin(), first, [&](const auto& d) { return d == before; }));
  EXPECT_TRUE(std::all_of(first, data.end(), [&](const auto& d) { return d == after; }));
  EXPECT_EQ(block_.Command.load() & cmdRun, cmdRun);
  EXPECT_TRUE(emulator_->SequenceProblems().empty());
}

// TO LOG pressed twice within one second, in a folder where other runs'
// logs already hold the names of that second: every flush gets a file of
// its own, and together they hold every frame the adapter echoed.
TEST_F(FormRun, ToLogTwiceWithinOneSecondWritesAFileEachAndLosesNoLine) {
  StartEmulator(TAdapterKind::Ostrik);
  const TTakenLogNames taken(Folder());
  TForm1& f = Form();
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Exchange" && Sent(0) >= 3; }));
  for (int flush = 0; flush < 2; ++flush) {
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return f.Button3->isEnabled(); }));
  }
  QTest::mouseClick(f.Button2, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Idle" && f.Button1->isEnabled(); }));

  EXPECT_TRUE(taken.Changed().empty()) << ::testing::PrintToString(taken.Changed());
  const std::vector<std::filesystem::path> files = taken.NewFiles();
  ASSERT_EQ(files.size(), 3u) << "two flushes and the run's end";
  std::size_t logged = 0;
  for (const auto& file : files) {
    const std::string text = ReadBytes(file);
    for (std::size_t at = 0; (at = text.find(": TxD(CAN", at)) != std::string::npos; ++at) ++logged;
  }
  std::size_t echoed = 0;
  for (const uint32_t id : kIds) echoed += FramesOf(id);
  EXPECT_EQ(logged, echoed);
  EXPECT_EQ(logged, static_cast<std::size_t>(Sent(0)) + Sent(1) + Sent(2));
}

TEST_F(FormRun, CloseDuringARunEndsTheWorker) {
  StartEmulator(TAdapterKind::Ostrik);
  TForm1& f = Form();
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Exchange"; }));
  CloseForm();
  EXPECT_EQ(block_.Command.load(), stWorkerDone);
  EXPECT_EQ(block_.State.load(), lsIdle);
  EXPECT_FALSE(LogFiles().empty()) << "the run's end wrote its log";
  EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
  EXPECT_TRUE(emulator_->SequenceProblems().empty());
}

TEST_F(FormRun, VarnelRunShowsItsOwnInitialization) {
  StartEmulator(TAdapterKind::Varnel);
  TForm1& f = Form();
  ASSERT_EQ(f.ComboBox2->currentIndex(), 1);
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  ASSERT_TRUE(WatchStatus([&] { return f.Label1->text() == "Exchange" && Sent(0) >= 3; }));
  ExpectInRunOrder("Varnel initialization");
  QTest::mouseClick(f.Button2, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return f.Label1->text() == "Idle"; }));
  EXPECT_TRUE(emulator_->SequenceProblems().empty());
}

}  // namespace

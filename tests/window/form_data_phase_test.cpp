// The data phase of CAN FD frames with bit-rate switching as the operator
// gives it in the window: handed to the run at Start, refused there when
// it does not convert, kept in the settings file, and counted in the load.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "drop_down_combo_box.h"
#include "form_fixture.h"

namespace {

// Drives the window through settings text, edited combo boxes and clicks, and checks what comes
// out in the shared block, the error boxes, the settings file and the load label. Open writes the
// settings before the form reads them, and StartWith fills in the port and both data-phase fields
// before it clicks Start. These five lines are the shortest settings used here; tests append the
// run choices and then the data phase to them.
const std::string kFiveLines = "COM1\r\n0\r\n-1\r\n0\r\n-1\r\n";

class FormDataPhase : public TFormFixture {
 protected:
  TForm1& Open(const std::string& settings) {
    WriteSettings(settings);
    OpenForm();
    EXPECT_TRUE(WorkerAlive());
    return Form();
  }
  // Start on a port that is not there: the run is asked for and waits.
  void StartWith(const QString& rate, const QString& samplePoint) {
    Form().ComboBox1->setEditText(QString::fromStdString((Folder() / "no-such-port").string()));
    Form().ComboBox6->setEditText(rate);
    Form().ComboBox7->setEditText(samplePoint);
    Form().Button1->click();
  }
};

TEST_F(FormDataPhase, TheValuesTypedReachTheRunAtStart) {
  // "none" in either case and an empty text both give rate 0, and a leading space is accepted.
  // 16000000 is the highest rate taken, 50 and 95 the ends of the sample point's range.
  const struct {
    const char* rate;
    const char* samplePoint;
    uint32_t wantRate, wantSamplePoint;
  } cases[] = {
      {"none", "75", 0, 75},        {"", "75", 0, 75},          {"2000000", "80", 2000000, 80},
      {" 5000000", "50", 5000000, 50}, {"16000000", "95", 16000000, 95}, {"NONE", "60", 0, 60},
  };
  TForm1& f = Open(kFiveLines);
  uint32_t serial = block_.StartSerial.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rate) + " " + c.samplePoint);
    StartWith(c.rate, c.samplePoint);
    EXPECT_EQ(block_.Command.load(), cmdAlive | cmdRun);
    // Each accepted Start raises the serial by exactly one; Stop leaves it alone, or the next case
    // would fail here.
    EXPECT_EQ(block_.StartSerial.load(), ++serial);
    EXPECT_EQ(block_.DataBaud, c.wantRate);
    EXPECT_EQ(block_.DataSamplePoint, c.wantSamplePoint);
    f.Button2Click();
    EXPECT_EQ(block_.Command.load(), cmdAlive);
  }
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FormDataPhase, TextThatDoesNotConvertStartsNoRunAndLeavesTheBlock) {
  TForm1& f = Open(kFiveLines);
  // A good Start first puts 4000000 and 70 in the block. No case below uses either value, so a
  // refused Start that wrote even one field would show.
  StartWith("4000000", "70");
  f.Button2Click();
  const uint32_t serial = block_.StartSerial.load();
  // 16000001 and 49 lie one step outside their ranges, while "2M", "75.5" and the empty sample
  // point already fail as integers and get the other message.
  const struct {
    const char* rate;
    const char* samplePoint;
    const char* message;
  } cases[] = {
      {"2M", "75", "'2M' is not a valid integer value."},
      {"16000001", "75", "'16000001' is not a valid data bit rate: a whole number of bit/s up to 16000000, 0 for none."},
      {"-1", "75", "'-1' is not a valid data bit rate: a whole number of bit/s up to 16000000, 0 for none."},
      {"2000000", "49", "'49' is not a valid data sample point: a whole number of percent from 50 to 95."},
      {"2000000", "", "'' is not a valid integer value."},
      {"2000000", "75.5", "'75.5' is not a valid integer value."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rate) + " " + c.samplePoint);
    // The texts pile up from case to case, so they are cleared for each to show its single
    // message.
    boxes_.Clear();
    StartWith(c.rate, c.samplePoint);
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{c.message});
    EXPECT_EQ(block_.Command.load(), cmdAlive);
    EXPECT_EQ(block_.StartSerial.load(), serial);
    EXPECT_EQ(block_.DataBaud, 4000000u);
    EXPECT_EQ(block_.DataSamplePoint, 70u);
  }
}

TEST_F(FormDataPhase, TheValuesAreKeptInTheSettingsFileAfterTheRunChoices) {
  TForm1& f = Open(kFiveLines);
  EXPECT_EQ(f.ComboBox6->currentText(), "none") << "a file of five lines: the defaults";
  EXPECT_EQ(f.ComboBox7->currentText(), "75");
  f.ComboBox6->setEditText("2000000");
  CloseForm();
  // Changing the rate alone writes all four further lines: the two run choices, the rate, and the
  // sample point still at its default.
  EXPECT_EQ(ReadBytes(SettingsPath()), kFiveLines + "pellarin\r\n0\r\n2000000\r\n75\r\n");

  TForm1& g = Open(kFiveLines + "asc\r\n-1\r\n8000000\r\n80\r\n");
  EXPECT_EQ(g.ComboBox6->currentText(), "8000000");
  EXPECT_EQ(g.ComboBox7->currentText(), "80");
  g.ComboBox6->setEditText("none");
  g.ComboBox7->setEditText("75");
  CloseForm();
  // "asc" and -1 differ from the defaults, so the run choices stay when the data phase lines go.
  EXPECT_EQ(ReadBytes(SettingsPath()), kFiveLines + "asc\r\n-1\r\n") << "the data phase at its defaults adds no line";

  // Read as the other lines are: a bad one leaves its control as it was.
  TForm1& h = Open(kFiveLines + "pellarin\r\n0\r\n2000000\r\n99\r\n");
  // The lines are judged one by one: 99 is refused, yet the rate on the line before it stands.
  EXPECT_EQ(h.ComboBox6->currentText(), "2000000");
  EXPECT_EQ(h.ComboBox7->currentText(), "75");
  EXPECT_EQ(boxes_.Texts(),
            std::vector<QString>{"'99' is not a valid data sample point: a whole number of percent from 50 to 95."});
  // Text that does not convert is not kept.
  h.ComboBox6->setEditText("fast");
  CloseForm();
  // "fast" counts as no rate, and with the sample point and run choices at their defaults too, the
  // file shrinks back to five lines.
  EXPECT_EQ(ReadBytes(SettingsPath()), kFiveLines);
}

TEST_F(FormDataPhase, TheControlsAreOfferedOnlyWhileNoRunIsWanted) {
  TForm1& f = Open(kFiveLines);
  // The tick is called by hand, so the controls' state is brought up to date without waiting for
  // the timer.
  f.Timer1Timer();
  EXPECT_TRUE(f.ComboBox6->isEnabled());
  EXPECT_TRUE(f.ComboBox7->isEnabled());
  StartWith("2000000", "75");
  f.Timer1Timer();
  EXPECT_FALSE(f.ComboBox6->isEnabled());
  EXPECT_FALSE(f.ComboBox7->isEnabled());
  f.Button2Click();
  f.Timer1Timer();
  EXPECT_TRUE(f.ComboBox6->isEnabled());
}

// 64 bytes with bit-rate switching every 11 ms: their data phase goes
// faster at 8 Mbit/s than at the nominal 500 kbit/s.
TEST_F(FormDataPhase, TheBusLoadCountsTheDataPhaseAtItsRate) {
  std::string data;
  for (int i = 0; i < 64; ++i) data += " 00";
  WriteTemplate(0, TemplateText({"Fd", "500000", "4", "2", "238", "393", "10", "10", "1 000A FD+BRS 00000123" + data}));
  // The third line is 0 here, not the -1 of kFiveLines, so the template just written is the one
  // loaded.
  TForm1& f = Open("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
  // "Load -" stands there until a figure has been worked out, so it must not be taken as the
  // nominal load.
  ASSERT_TRUE(WaitUntil([&] { return f.Label9->text().startsWith("Load ") && f.Label9->text() != "Load -"; }));
  const QString nominal = f.Label9->text();
  f.ComboBox6->setEditText("8000000");
  ASSERT_TRUE(WaitUntil([&] { return f.Label9->text() != nominal; }));
  // mid(5) drops "Load " and split keeps what comes before the next space, so the bare numbers are
  // compared.
  EXPECT_LT(f.Label9->text().mid(5).split(' ').front().toDouble(), nominal.mid(5).split(' ').front().toDouble())
      << f.Label9->text().toStdString() << " against " << nominal.toStdString();
  f.ComboBox6->setEditText("none");
  EXPECT_TRUE(WaitUntil([&] { return f.Label9->text() == nominal; }));
}

}  // namespace

// The main window without a run: start-up, the files it applies and writes,
// Start's conversions, the layouts and the close.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cerrno>

#include "drop_down_combo_box.h"
#include "form_fixture.h"
#include "os_message.h"
#include "string_grid.h"
#include "template_file.h"
#include "virtual_port.h"

namespace {

// Opens the main window on prepared files, works its controls, and checks the controls, the block
// shared with the worker, the message boxes and the files on disk. Settings and templates must be
// written before OpenForm, because the window reads them while it starts. Start publishes the
// run's parameters in block_, raises StartSerial and sets cmdRun in Command; Stop clears that bit
// again. Buttons change state later, on a status tick, so a test waits for the tick, calls
// Timer1Timer itself, or calls a handler directly while its button may still be disabled.
// CloseForm writes the files back and ends the worker.
class Form : public TFormFixture {
 protected:
  // Two templates: 0.ini with one frame, 1.ini with two.
  void WriteTwoTemplates() {
    // After the title come the CAN bit rate, the list indexes of SAMP and SJW, then the window's
    // height, width, top and left. The frame lines follow: enabled flag, period and identifier in
    // hex, data bytes.
    WriteTemplate(0, TemplateText({"Zero", "500000", "4", "2", "200", "393", "10", "10", "1 0064 000001A0 11 22 33"}));
    // The two files differ in their number of frames, so MessageCount alone tells which one is
    // loaded: 1 for 0.ini, 2 for 1.ini.
    WriteTemplate(1, TemplateText({"One", "250000", "1", "0", "219", "393", "10", "10", "1 0064 000001A0 11 22 33",
                                   "0 0010 80000123 01"}));
  }
};

// Returns the entries in list order, so one comparison catches a missing, an extra and a moved
// entry alike.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Neither a settings file nor a template is written here, so what the window shows is its built-in
// state.
TEST_F(Form, StartsWithTheDesignControls) {
  TForm1& f = OpenForm();
  EXPECT_EQ(f.windowTitle(), "Pellarin v1.0.0.1");
  EXPECT_EQ(f.size(), QSize(393, 200));
  EXPECT_EQ(block_.ExeDir, dir_.DirWithSlash());

  struct TPlace {
    QWidget* Control;
    QRect Rect;
  };
  const TPlace places[] = {
      {f.ComboBox1, {56, 48, 65, 21}},   {f.SpinEdit1, {200, 48, 65, 22}}, {f.ComboBox3, {320, 48, 65, 21}},
      {f.ComboBox2, {56, 72, 65, 21}},   {f.CheckBox1, {128, 74, 57, 17}}, {f.CheckBox2, {200, 74, 57, 17}},
      {f.ComboBox4, {320, 72, 65, 21}},  {f.Button1, {40, 96, 75, 25}},    {f.Button2, {120, 96, 75, 25}},
      {f.Button3, {200, 96, 75, 25}},    {f.Button4, {280, 96, 75, 25}},   {f.ComboBox5, {8, 152, 377, 21}},
      {f.StringGrid1, {8, 176, 377, 23}}, {f.ComboBox6, {320, 2, 65, 21}},  {f.ComboBox7, {320, 25, 65, 21}},
  };
  // The class name narrows a failure down to the kind of control; the rectangles in the message
  // tell which one of that kind it is.
  for (const TPlace& p : places) EXPECT_EQ(p.Control->geometry(), p.Rect) << p.Control->metaObject()->className();
  struct TLabel {
    QLabel* Label;
    const char* Text;
    QPoint Place;
  };
  const TLabel labels[] = {{f.Label3, "Status:", {8, 8}},    {f.Label1, "Idle", {72, 8}},
                           {f.Label4, "Errors:", {8, 24}},   {f.Label2, "-/-", {72, 24}},
                           {f.Label5, "COM:", {8, 50}},      {f.Label8, "CAN BAUD:", {128, 50}},
                           {f.Label12, "SAMP:", {272, 50}},  {f.Label14, "Hardw:", {8, 74}},
                           {f.Label13, "SJW:", {272, 74}},   {f.Label6, "Templates:", {160, 130}},
                           {f.Label15, "DATA:", {272, 4}},   {f.Label16, "DSP:", {272, 27}}};
  for (const TLabel& l : labels) {
    EXPECT_EQ(l.Label->text(), l.Text);
    EXPECT_EQ(l.Label->pos(), l.Place) << l.Text;
  }

  EXPECT_TRUE(f.ComboBox1->isEditable());
  EXPECT_EQ(f.ComboBox1->currentText(), "COM1");
  // The port list is empty although COM1 stands in the edit field: the entries are built when a
  // list drops down, not at start-up.
  EXPECT_EQ(f.ComboBox1->count(), 0);
  EXPECT_EQ(Items(f.ComboBox2), QStringList({"Ostrik", "Varnel", "slcan"}));
  EXPECT_EQ(f.ComboBox2->currentIndex(), 0);
  EXPECT_EQ(Items(f.ComboBox3), QStringList({"60", "65", "70", "75", "80", "85"}));
  // Index 4 counts from zero and so stands for "80"; in the same way index 2 of ComboBox4 below
  // stands for "15".
  EXPECT_EQ(f.ComboBox3->currentIndex(), 4);
  EXPECT_EQ(Items(f.ComboBox4), QStringList({"5", "10", "15", "20"}));
  EXPECT_EQ(f.ComboBox4->currentIndex(), 2);
  EXPECT_EQ(f.ComboBox5->count(), 0);
  // Without template files there is nothing to pick, and Qt reports the missing selection as -1.
  EXPECT_EQ(f.ComboBox5->currentIndex(), -1);
  EXPECT_EQ(f.SpinEdit1->value(), 500000);
  EXPECT_TRUE(f.ComboBox6->isEditable());
  EXPECT_EQ(Items(f.ComboBox6), QStringList({"none", "1000000", "2000000", "4000000", "5000000", "8000000"}));
  EXPECT_EQ(f.ComboBox6->currentText(), "none");
  EXPECT_TRUE(f.ComboBox7->isEditable());
  EXPECT_EQ(f.ComboBox7->currentText(), "75");
  // The labels end before their boxes begin.
  EXPECT_LE(f.Label15->geometry().right(), f.ComboBox6->x());
  EXPECT_LE(f.Label16->geometry().right(), f.ComboBox7->x());
  EXPECT_LE(f.ComboBox7->geometry().bottom(), f.ComboBox3->y());
  EXPECT_EQ(f.CheckBox1->text(), "ALOG");
  EXPECT_FALSE(f.CheckBox1->isChecked());
  EXPECT_EQ(f.CheckBox2->text(), "CLOG");
  EXPECT_FALSE(f.CheckBox2->isChecked());
  const std::vector<QString> buttons = {f.Button1->text(), f.Button2->text(), f.Button3->text(), f.Button4->text()};
  EXPECT_EQ(buttons, (std::vector<QString>{"Start", "Stop", "TO LOG", "LOAD"}));

  EXPECT_EQ(f.StringGrid1->ColCount(), 13);
  std::vector<int> widths;
  for (int col = 0; col < 13; ++col) widths.push_back(f.StringGrid1->ColWidth(col));
  // Column 2, 60 wide, shows the identifier. The eight columns of 18 after it hold one data byte
  // each, which makes 3 + 8 + 2 = 13 columns.
  EXPECT_EQ(widths, (std::vector<int>{18, 18, 60, 18, 18, 18, 18, 18, 18, 18, 18, 12, 91}));
  // The grid keeps one row even with no frames, so its row count cannot tell an empty table from a
  // table of one frame; RowBoxes and MessageCount can.
  EXPECT_EQ(f.StringGrid1->RowCount(), 1);
  EXPECT_EQ(f.StringGrid1->DefaultRowHeight(), 18);
  EXPECT_TRUE(f.RowBoxes().empty());
  EXPECT_TRUE(WorkerAlive());
  EXPECT_TRUE(boxes_.Texts().empty());
}

// Compares the order in which Tab reaches the window's controls, which is a matter of the focus
// chain and not of their places on the window.
TEST_F(Form, FocusGoesInTheDesignOrder) {
  TForm1& f = OpenForm();
  const std::vector<QWidget*> expected = {f.Button1,   f.Button2,   f.ComboBox1, f.Button3,     f.CheckBox1,
                                          f.CheckBox2, f.SpinEdit1, f.ComboBox2, f.StringGrid1, f.ComboBox6,
                                          f.ComboBox7, f.ComboBox3, f.ComboBox4, f.ComboBox5,   f.Button4};
  // The focus chain is a ring. If too few controls qualify, the walk comes round and collects some
  // twice, so the loop still ends and the comparison fails.
  std::vector<QWidget*> chain;
  QWidget* w = f.Button1;
  // The chain also holds the inner parts of composite controls, which hand
  // their focus on to the control, and controls that take no focus.
  while (chain.size() < expected.size()) {
    // Being enabled is not asked for, so a control that the status tick has locked keeps its place
    // in the order.
    if (!w->focusProxy() && (w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == &f) chain.push_back(w);
    w = w->nextInFocusChain();
  }
  EXPECT_EQ(chain, expected);
}

TEST_F(Form, AppliesTheSettingsFileAsFarAsItConverts) {
  struct TCase {
    const char* Settings;
    const char* Port;
    int Adapter, Template;
    bool Alog, Clog;
    int MessageCount;  // of the template loaded at start-up
    const char* Box;   // "" for none
  };
  const TCase cases[] = {
      {"COM7\r\n1\r\n1\r\n-1\r\n0\r\n", "COM7", 1, 1, true, false, 2, ""},
      {"COM3\r\nx\r\n1\r\n-1\r\n-1\r\n", "COM3", 0, -1, false, false, 0, "'x' is not a valid integer value."},
      {"COM4\r\n5\r\n0\r\nyes\r\n", "COM4", -1, 0, false, false, 1, "'yes' is not a valid boolean value."},
      {"COM5\r\n0\r\n9\r\n0\r\n1\r\n", "COM5", 0, -1, false, true, 0, ""},
      {"COM6\r\n2\r\n0\r\n0\r\n0\r\n", "COM6", 2, 0, false, false, 1, ""},
      {"", "", 0, -1, false, false, 0, "'' is not a valid integer value."},
      {"COM3\r\n1\x1B]0;PWNED\x07\r\n1\r\n-1\r\n-1\r\n", "COM3", 0, -1, false, false, 0,
       "'1\\x1B]0;PWNED\\x07' is not a valid integer value."},
  };
  WriteTwoTemplates();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Settings);
    WriteSettings(c.Settings);
    boxes_.Clear();
    TForm1& f = OpenForm();
    EXPECT_EQ(f.ComboBox1->currentText(), c.Port);
    EXPECT_EQ(f.ComboBox2->currentIndex(), c.Adapter);
    EXPECT_EQ(f.ComboBox5->currentIndex(), c.Template);
    EXPECT_EQ(f.CheckBox1->isChecked(), c.Alog);
    EXPECT_EQ(f.CheckBox2->isChecked(), c.Clog);
    EXPECT_EQ(block_.MessageCount, c.MessageCount);
    EXPECT_EQ(boxes_.Texts(), std::string(c.Box).empty() ? std::vector<QString>{} : std::vector<QString>{c.Box});
    // Whatever the file held, the start-up went on to the worker.
    EXPECT_TRUE(WorkerAlive());
    CloseForm();
  }
}

TEST_F(Form, ASettingsFileLargerThanAnyIsRefusedUnreadAndTheWindowStartsAsWithout) {
  WriteTwoTemplates();
  WriteSettings("COM7\r\n1\r\n1\r\n-1\r\n0\r\n");
  ASSERT_EQ(::truncate(SettingsPath().c_str(), off_t{4} << 30), 0);
  TForm1& f = OpenForm();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0].toStdString(), "larger than 64 KiB, more than any settings file holds.");
  EXPECT_EQ(block_.MessageCount, 0);
  EXPECT_NE(f.ComboBox1->currentText(), "COM7");
  EXPECT_TRUE(WorkerAlive());
}

TEST_F(Form, TemplateSetsControlsWindowAndTable) {
  // The empty line between the frames is skipped and takes no slot, so four strings give three
  // messages. The last two literals have no comma between them and join into one line, "1 FFFF
  // 00000800 0A".
  WriteTemplate(0, TemplateText({"Title", "250000", "1", "3", "300", "500", "40", "30",
                                 "1 0064 000001A0 11 22 33", "", "0 000A 80000123 01 02", "1 FFFF 00000800"
                                 " 0A"}));
  WriteSettings("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
  TForm1& f = OpenForm();
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(f.SpinEdit1->value(), 250000);
  EXPECT_EQ(f.ComboBox3->currentIndex(), 1);
  EXPECT_EQ(f.ComboBox4->currentIndex(), 3);
  // Heights go down to a whole number of grid rows: 200 + 5 * 19 = 295 fits into 300, the next
  // step of 314 does not. The width of 500 is not taken over, since the window stays 393 wide.
  EXPECT_EQ(f.size(), QSize(393, 295));
  EXPECT_EQ(f.StringGrid1->height(), 118);
  // The file holds the top before the left, so "40", "30" becomes x = 30, y = 40.
  EXPECT_EQ(f.pos(), QPoint(30, 40));
  ASSERT_EQ(block_.MessageCount, 3);
  EXPECT_EQ(f.StringGrid1->RowCount(), 3);
  // Asserted, not just expected, because the loop below indexes the boxes.
  ASSERT_EQ(f.RowBoxes().size(), 3u);
  const bool checked[] = {true, false, true};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(f.RowBoxes()[k]->isChecked(), checked[k]) << k;
    EXPECT_EQ(f.RowBoxes()[k]->parentWidget(), &f);
    // Hidden and without width until the grid paints their rows.
    EXPECT_TRUE(f.RowBoxes()[k]->isHidden());
    EXPECT_EQ(f.RowBoxes()[k]->width(), 0);
  }
  // Bit 31 marks a 29-bit identifier: 80000123 is identifier 123 in the extended form.
  EXPECT_EQ(block_.Messages[1].CanId, 0x80000123u);
  EXPECT_EQ(block_.Messages[2].Period, 0xFFFFu);
}

// A template is applied line by line and not undone on an error: what stood before the bad line
// stays applied, what follows it keeps its former value, and no frame is taken over.
TEST_F(Form, BadTemplateLineStopsThereAndLeavesTheTableEmpty) {
  const std::string text =
      TemplateText({"Title", "125000", "abc", "0", "300", "393", "10", "10", "1 0064 000001A0 11 22 33"});
  WriteTemplate(0, text);
  WriteSettings("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
  TForm1& f = OpenForm();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_TRUE(boxes_.Texts()[0].contains("'abc' is not a valid integer value")) << boxes_.Texts()[0].toStdString();
  EXPECT_EQ(f.SpinEdit1->value(), 125000);  // the line before the bad one
  // Still the default, "80": this is the control the bad line was meant for. The height after it
  // was not read either, so the window keeps its 200.
  EXPECT_EQ(f.ComboBox3->currentIndex(), 4);
  EXPECT_EQ(f.size(), QSize(393, 200));
  EXPECT_EQ(block_.MessageCount, 0);
  EXPECT_EQ(f.StringGrid1->RowCount(), 1);
  EXPECT_TRUE(f.RowBoxes().empty());
  EXPECT_TRUE(WorkerAlive());
  // A template that did not load is not written back either.
  CloseForm();
  EXPECT_EQ(ReadBytes(TemplatePath(0)), text);
}

TEST_F(Form, StartConvertsFirstThenPublishesAndRequestsTheRun) {
  // A path inside the test's own folder that nobody creates. Opening it fails, so the runs
  // requested here reach no real device.
  const std::string missingPort = (Folder() / "no-such-port").string();
  struct TCase {
    QString Port;
    QString Baud;
    int Adapter;
    std::string WantPort;
    uint32_t WantBaud;
    uint8_t WantKind;
  };
  // Longer than the port name in the block can hold: 300 characters go in, the first 255 are kept.
  const QString longPort(300, QLatin1Char('p'));
  // With no adapter selected, index -1, the kind falls back to 0. The rate is published as typed,
  // 300000 and not the 333333 it runs at.
  const TCase cases[] = {
      {QString::fromStdString(missingPort), "500000", 1, missingPort, 500000, 1},
      // As asked: the adapter itself takes it as the next rate it can run.
      {QString::fromStdString(missingPort), "300000", -1, missingPort, 300000, 0},
      {QString::fromStdString(missingPort), "1000000", 0, missingPort, 1000000, 0},
      {longPort, "15625", 0, std::string(255, 'p'), 15625, 0},
      {QString::fromStdString(missingPort), "125000", 2, missingPort, 125000, akSlcan},
  };
  TForm1& f = OpenForm();
  ASSERT_TRUE(WorkerAlive());
  // The text goes straight into the spin box's inner line edit, as typing would put it there.
  // Start therefore has to read what stands in the field, without a setValue before it.
  QLineEdit* baudText = f.SpinEdit1->findChild<QLineEdit*>();
  ASSERT_NE(baudText, nullptr);
  // Counted along from here, so that every click must raise the serial by exactly one.
  uint32_t serial = block_.StartSerial.load();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.WantPort.substr(0, 20) + " " + c.Baud.toStdString());
    f.ComboBox1->setEditText(c.Port);
    baudText->setText(c.Baud);
    f.ComboBox2->setCurrentIndex(c.Adapter);
    // Index 2 of the list is "70" and index 3 of the next one is "20". Both differ from the
    // defaults 80 and 15, so a value left over from the design would show.
    f.ComboBox3->setCurrentIndex(2);
    f.ComboBox4->setCurrentIndex(3);
    f.CheckBox1->setChecked(true);
    // Ticked for one adapter and clear for the others, so the published flag is seen to follow the
    // box both ways.
    f.CheckBox2->setChecked(c.Adapter == 1);
    f.Button1->click();
    EXPECT_EQ(block_.Command.load(), cmdAlive | cmdRun);
    EXPECT_EQ(block_.StartSerial.load(), ++serial);
    EXPECT_EQ(block_.PortName.Str(), c.WantPort);
    EXPECT_EQ(block_.CanBaud, c.WantBaud);
    EXPECT_EQ(block_.Rto, 1000u);
    EXPECT_EQ(block_.SamplePoint, 70u);
    EXPECT_EQ(block_.SjwPercent, 20u);
    EXPECT_TRUE(block_.AdapterLog);
    EXPECT_EQ(block_.CanLog, c.Adapter == 1);
    EXPECT_EQ(block_.AdapterKind, c.WantKind);
    f.Button2Click();  // the button itself waits for a status tick to be enabled
    // Stop takes back cmdRun alone. cmdAlive stays set, and the same worker serves the next case.
    EXPECT_EQ(block_.Command.load(), cmdAlive);
  }
  EXPECT_TRUE(boxes_.Texts().empty());
}

// A rate the adapter cannot take would never reach it, and the run would
// go on at whatever rate the adapter had: Start refuses it.  A rate it
// rounds is told beside CAN BAUD, before and during the run.
// An slcan adapter takes the rates of its S codes and no other; the
// tooltip follows the kind as it changes.
TEST_F(Form, AnSlcanRunTakesTheRatesOfTheSCodesOnly) {
  const QString rates =
      "10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000 and 1000000 b/s (S0 to S8)";
  TForm1& f = OpenForm();
  ASSERT_TRUE(WorkerAlive());
  QLineEdit* baudText = f.SpinEdit1->findChild<QLineEdit*>();
  ASSERT_NE(baudText, nullptr);
  baudText->setText("300000");
  // The first adapter divides 1000000 by a whole number: 1000000 / 300000 is 3.33, which goes down
  // to 3 and gives 333333 b/s.
  EXPECT_TRUE(f.SpinEdit1->toolTip().startsWith("The CAN bit rate 300000 b/s runs at 333333 b/s"));
  f.ComboBox2->setCurrentIndex(2);
  const QString refused = "The CAN bit rate 300000 b/s is none of those slcan adapters take, " + rates;
  // The rate was not typed again: changing the adapter alone turns the rounding note into a
  // refusal.
  EXPECT_EQ(f.SpinEdit1->toolTip(), refused + ": Start refuses it.");
  f.Button1->click();
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{refused + "."});
  EXPECT_EQ(block_.Command.load(), cmdAlive) << "no run";

  boxes_.Clear();
  // 750000 lies between 15625 and 1000000, so the range check of the other kinds would let it
  // pass. The slcan list has no such rate, and the box adds what S7 stands for.
  baudText->setText("750000");
  f.Button1->click();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_TRUE(boxes_.Texts()[0].contains("S7 is 800000 b/s")) << boxes_.Texts()[0].toStdString();
  EXPECT_EQ(block_.Command.load(), cmdAlive) << "no run";

  boxes_.Clear();
  baudText->setText("800000");
  // 1000000 / 800000 is no whole number, so the divider rule would round this rate. An slcan
  // adapter has a code for it, and the tooltip carries no rounding note.
  EXPECT_EQ(f.SpinEdit1->toolTip(), "The CAN bit rate in bit/s: " + rates + ".");
  f.Button1->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(block_.Command.load(), cmdAlive | cmdRun);
  EXPECT_EQ(block_.AdapterKind, akSlcan);
  f.Button2Click();
}

// No serial kind carries CAN FD: Start refuses an enabled FD frame with a
// box naming it, and starts no run; once it is off the run starts.
TEST_F(Form, StartRefusesAnEnabledFdFrameOnEverySerialKind) {
  // The second frame has 12 data bytes, more than the 8 a classic frame holds. It sits in slot 1,
  // which the message counts as row 2.
  WriteTemplate(0, TemplateText({"Title", "500000", "4", "2", "300", "500", "40", "30", "1 0064 000001A0 11 22 33",
                                 "1 000A FD+BRS 00000123 00 01 02 03 04 05 06 07 08 09 0A 0B"}));
  WriteSettings("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
  TForm1& f = OpenForm();
  ShowForm();
  ASSERT_TRUE(WorkerAlive());
  ASSERT_EQ(block_.MessageCount, 2);
  // In the order of the entries in ComboBox2, with the article the message puts before each name.
  const char* kinds[] = {"an Ostrik", "a Varnel", "an slcan"};
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    boxes_.Clear();
    f.ComboBox2->setCurrentIndex(index);
    f.Button1->click();
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"The frame in row 2, identifier 123h, is a CAN FD frame, which " +
                                                   QString(kinds[index]) +
                                                   " adapter cannot carry: FD frames go out only through a SocketCAN "
                                                   "interface with CAN FD on (such as can0); choose one as the port, "
                                                   "or untick the frame."});
    EXPECT_EQ(block_.Command.load(), cmdAlive) << "no run";
  }
  boxes_.Clear();
  block_.Messages[1].Enabled.store(0);  // as its box does
  // The click follows at once, with no event handling in between. A repaint would copy the box,
  // which is still ticked, back into the slot.
  f.Button1->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(block_.Command.load(), cmdAlive | cmdRun);
  f.Button2Click();
}

// Each limit is tried on both of its sides: 15625 is taken and 15624 refused, and 1000001 is the
// first rate above the upper limit. An empty field counts as 0 and is refused like any other rate
// below the range.
TEST_F(Form, CanBaudTellsTheRateTheAdapterRunsAtAndStartRefusesOneItCannotTake) {
  const QString range = " is outside what the adapter takes, 15625 to 1000000 b/s.";
  const QString usual = "The CAN bit rate in bit/s: 1000000 divided by a whole number, 15625 to 1000000.";
  const struct {
    QString typed;
    QString box;  // empty: Start starts the run
    QString note;
  } cases[] = {
      {"500000", "", usual},
      {"15625", "", usual},
      {"300000", "",
       "The CAN bit rate 300000 b/s runs at 333333 b/s, the next rate above it that the adapter takes (1000000 / 3)."},
      {"1000001", "The CAN bit rate 1000001 b/s" + range, ""},
      {"15624", "The CAN bit rate 15624 b/s" + range, ""},
      {"-5", "The CAN bit rate -5 b/s" + range, ""},
      {"", "The CAN bit rate 0 b/s" + range, ""},
  };
  TForm1& f = OpenForm();
  ASSERT_TRUE(WorkerAlive());
  QLineEdit* baudText = f.SpinEdit1->findChild<QLineEdit*>();
  ASSERT_NE(baudText, nullptr);
  uint32_t serial = block_.StartSerial.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    boxes_.Clear();
    // Changing the text is enough to renew the tooltip; neither Enter nor a change of focus is
    // needed.
    baudText->setText(c.typed);
    // The tooltip of a refused rate is the box's sentence with another ending: chopped(1) drops
    // the full stop and the rest is appended.
    const QString note = c.box.isEmpty() ? c.note : c.box.chopped(1) + ": Start refuses it.";
    EXPECT_EQ(f.SpinEdit1->toolTip(), note);
    EXPECT_EQ(f.Label8->toolTip(), note);
    f.Button1->click();
    if (!c.box.isEmpty()) {
      EXPECT_EQ(boxes_.Texts(), std::vector<QString>{c.box});
      EXPECT_EQ(block_.Command.load(), cmdAlive) << "no run";
      // The serial goes up for accepted rates alone, so a refused case must find the number the
      // last accepted one left.
      EXPECT_EQ(block_.StartSerial.load(), serial) << "nothing was published";
      continue;
    }
    EXPECT_TRUE(boxes_.Texts().empty());
    EXPECT_EQ(block_.Command.load(), cmdAlive | cmdRun);
    EXPECT_EQ(block_.StartSerial.load(), ++serial);
    // The running layout locks the field; the note stays on it.
    f.Timer1Timer();
    EXPECT_FALSE(f.SpinEdit1->isEnabled());
    EXPECT_EQ(f.SpinEdit1->toolTip(), note);
    // The next case needs Start enabled again, since click() does nothing on a disabled button.
    // Stop and one more tick see to that.
    f.Button2Click();
    f.Timer1Timer();
  }
}

// Index -1 gives an empty text, which does not convert to a number. The conversions come before
// the publishing, so the worker sees neither new parameters nor a run. Each pass opens a new
// window, so the other list has its default selection.
TEST_F(Form, StartWithoutASelectionShowsTheBoxAndStartsNoRun) {
  for (int which = 0; which < 2; ++which) {
    TForm1& f = OpenForm();
    ASSERT_TRUE(WorkerAlive());
    boxes_.Clear();
    (which == 0 ? f.ComboBox3 : f.ComboBox4)->setCurrentIndex(-1);
    f.Button1->click();
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"'' is not a valid integer value."});
    EXPECT_EQ(block_.Command.load(), cmdAlive);
    EXPECT_EQ(block_.StartSerial.load(), 0u) << "nothing was published";
    CloseForm();
  }
}

TEST_F(Form, FailedRunShowsTheSystemErrorAndTheRunningLayout) {
  WriteTwoTemplates();
  WriteSettings((Folder() / "no-such-port").string() + "\r\n0\r\n0\r\n0\r\n0\r\n");
  TForm1& f = OpenForm();
  ASSERT_EQ(block_.MessageCount, 1);
  ShowForm();
  // Stop begins enabled, as all the buttons do. The first tick brings the idle layout, and it must
  // have come before the checks on the other buttons mean anything.
  ASSERT_TRUE(WaitUntil([&] { return !f.Button2->isEnabled(); })) << "the first status tick";
  EXPECT_TRUE(f.Button1->isEnabled());
  EXPECT_FALSE(f.Button3->isEnabled());
  EXPECT_TRUE(f.Button4->isEnabled());

  QTest::mouseClick(f.Button1, Qt::LeftButton);
  // The part before the slash stays "-" as at start-up; the system's text for the missing file
  // takes the place after it.
  const QString expected = "-/" + QString::fromStdString(SystemMessage(ENOENT));
  EXPECT_TRUE(WaitUntil([&] { return f.Label2->text() == expected; })) << f.Label2->text().toStdString();
  // The worker keeps trying; the window shows the running layout meanwhile.
  for (QWidget* w : std::vector<QWidget*>{f.Button1, f.Button4, f.ComboBox1, f.ComboBox2, f.ComboBox3, f.ComboBox4,
                                          f.ComboBox5, f.SpinEdit1, f.CheckBox1, f.CheckBox2, f.Label5, f.Label6})
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  for (QWidget* w : std::vector<QWidget*>{f.Button2, f.Button3, f.Label1, f.Label2, f.StringGrid1})
    EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();

  // LOAD does nothing while a run is wanted, even when called directly.
  f.ComboBox5->setCurrentIndex(1);
  f.Button4Click();
  // Template 1 has two frames, so a count of 1 proves that LOAD changed nothing.
  EXPECT_EQ(block_.MessageCount, 1);

  QTest::mouseClick(f.Button2, Qt::LeftButton);
  // Between two attempts the port is closed, but the run has not ended yet.
  f.Button4Click();
  EXPECT_EQ(block_.MessageCount, 1);
  // Stop merely asks for the end. LOAD comes back once the worker has left the run and a tick has
  // seen it.
  EXPECT_TRUE(WaitUntil([&] { return f.Button4->isEnabled() && f.Label1->text() == "Idle"; }));
  EXPECT_TRUE(f.Button1->isEnabled());
  EXPECT_FALSE(f.Button2->isEnabled());
  EXPECT_EQ(f.Label2->text(), expected) << "the last error stays on show";
  // The same selection as before, now through the button itself: the table takes the two frames of
  // 1.ini.
  QTest::mouseClick(f.Button4, Qt::LeftButton);
  EXPECT_EQ(block_.MessageCount, 2);
  EXPECT_EQ(f.RowBoxes().size(), 2u);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(Form, ToLogRightAfterStopStartsNoRun) {
  WriteSettings((Folder() / "no-such-port").string() + "\r\n0\r\n0\r\n0\r\n0\r\n");
  TForm1& f = OpenForm();
  ASSERT_TRUE(WorkerAlive());
  f.Button1->click();
  // TO LOG is enabled by a tick during the run. Without this wait the click below would meet a
  // disabled button and prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return f.Button3->isEnabled(); }));
  // Both before the next status tick, which would disable TO LOG.
  f.Button2->click();
  f.Button3->click();
  // The run bit that Stop cleared stays cleared: TO LOG must not bring back a run that was just
  // ended.
  EXPECT_EQ(block_.Command.load(), cmdAlive);
  EXPECT_FALSE(f.Button3->isEnabled());
}

TEST_F(Form, FirstCloseWritesTheDefaultSettingsAndEndsTheWorker) {
  OpenForm();
  ASSERT_TRUE(WorkerAlive());
  CloseForm();
  // A missing template selection is written as -1, which the next start reads as loading none.
  EXPECT_EQ(ReadBytes(SettingsPath()), "COM1\r\n0\r\n-1\r\n0\r\n0\r\n");
  // Read without waiting: by the time CloseForm returns, the worker has reported its end in the
  // same word that carries the commands.
  EXPECT_EQ(block_.Command.load(), stWorkerDone);
}

TEST_F(Form, CloseWritesTheControlsAndFlagsIntoTheLoadedTemplateOnly) {
  WriteTwoTemplates();
  // Kept as bytes, so that any rewriting of the other template shows, even one that changes
  // nothing but its layout.
  const std::string other = ReadBytes(TemplatePath(0));
  WriteSettings("COM1\r\n0\r\n1\r\n0\r\n0\r\n");
  TForm1& f = OpenForm();
  ASSERT_EQ(block_.MessageCount, 2);
  // The boxes stay hidden until the grid paints their rows, and a mouse click needs them visible.
  ShowForm();
  ASSERT_TRUE(f.RowBoxes()[0]->isVisible());
  ASSERT_TRUE(f.RowBoxes()[1]->isVisible());
  QTest::mouseClick(f.RowBoxes()[0], Qt::LeftButton);
  f.RowBoxes()[1]->setChecked(true);
  // The status ticks paint the grid, which copies the boxes into the slots.
  ASSERT_TRUE(WaitUntil([&] { return block_.Messages[0].Enabled.load() == 0 && block_.Messages[1].Enabled.load() == 1; }));
  f.ComboBox1->setEditText("ttyX");
  f.CheckBox2->setChecked(true);
  f.SpinEdit1->setValue(125000);
  f.ComboBox5->setCurrentIndex(0);  // picked, not loaded
  // Taken from the window just before it closes, since the place it really got is what goes into
  // the file, top before left.
  const QPoint place = f.pos();
  CloseForm();
  // The third line is 0, the template picked in the list, although the controls and flags went
  // into 1.ini, the one loaded. A ticked box is written as -1.
  EXPECT_EQ(ReadBytes(SettingsPath()), "ttyX\r\n0\r\n0\r\n0\r\n-1\r\n");
  EXPECT_EQ(ReadBytes(TemplatePath(0)), other);
  EXPECT_EQ(ReadBytes(TemplatePath(1)),
            TemplateText({"One", "125000", "1", "0", "219", "393", std::to_string(place.y()),
                          std::to_string(place.x()), "0 0064 000001A0 11 22 33", "1 0010 80000123 01"}));
  EXPECT_EQ(block_.Command.load(), stWorkerDone);
  EXPECT_TRUE(boxes_.Texts().empty());
}

// A failed write gives one box and nothing more: the window still closes and the worker still
// ends.
TEST_F(Form, CloseGoesOnWhenTheSettingsCannotBeWritten) {
  std::filesystem::create_directory(SettingsPath());  // a folder where the file should be
  OpenForm();
  ASSERT_TRUE(WorkerAlive());
  CloseForm();
  EXPECT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(block_.Command.load(), stWorkerDone);
}

TEST_F(Form, DropDownOfAnyListRebuildsThePortListAndKeepsTheText) {
  TTestDir sys;
  // Created with the higher number first, so the sorted list expected below cannot come from the
  // order of creation.
  for (const char* name : {"ttyUSB1", "ttyUSB0"})
    std::filesystem::create_directories(sys.Path() / "class" / "tty" / name / "device");
  TForm1& f = OpenForm();
  // The port search looks under this folder in place of the system's own tree, so the result does
  // not depend on the machine's devices.
  f.PortSysRoot = sys.Path();
  ShowForm();
  f.ComboBox1->setEditText("my-port");
  for (TDropDownComboBox* box : {f.ComboBox2, f.ComboBox3, f.ComboBox4, f.ComboBox1}) {
    // Emptied on every pass, so that the entries found afterwards come from this popup and not
    // from the one before.
    f.ComboBox1->clear();
    f.ComboBox1->setEditText("my-port");
    box->showPopup();
    EXPECT_EQ(Items(f.ComboBox1), QStringList({kVirtualPortName, "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(f.ComboBox1->currentText(), "my-port");
    box->hidePopup();
  }
}

TEST_F(Form, SizesSnapToWholeGridRows) {
  TForm1& f = OpenForm();
  ShowForm();
  struct TCase {
    QSize Asked;
    QSize Want;
    int Grid;
  };
  // The height becomes 200 + 19 * n, rounded down and at least 200: 256 lacks one pixel for 257
  // and gives 238. The grid takes the height less 177, so 295 leaves it 118. The width returns to
  // 393 from above and from below.
  const TCase cases[] = {{{393, 300}, {393, 295}, 118}, {{500, 219}, {393, 219}, 42},
                         {{393, 150}, {393, 200}, 23},  {{300, 256}, {393, 238}, 61}};
  for (const TCase& c : cases) {
    f.resize(c.Asked);
    // The correction may arrive after resize returns, so the test waits for the final size.
    EXPECT_TRUE(WaitUntil([&] { return f.size() == c.Want; }, std::chrono::seconds(5)))
        << c.Asked.height() << " gave " << f.height();
    EXPECT_EQ(f.StringGrid1->height(), c.Grid);
  }
}

}  // namespace

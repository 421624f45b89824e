#include "form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <limits>

#include "adapter_kinds.h"
#include "byte_editor.h"
#include "drop_down_combo_box.h"
#include "error_box.h"
#include "files_folder.h"
#include "grid_text.h"
#include "string_grid.h"
#include "virtual_port.h"

namespace {

// Where a font of the design is missing, a metric-compatible one stands in.
QFont MakeFont(const QStringList& families, int pixels, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QFont WindowFont() { return MakeFont({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 11, false); }
QFont LabelFont() { return MakeFont({"Arial", "Liberation Sans", "DejaVu Sans"}, 13, true); }
// DejaVu Sans itself is too wide for eight digits in a 60-pixel column.
QFont GridFont() { return MakeFont({"Tahoma", "DejaVu Sans Condensed", "Liberation Sans", "DejaVu Sans"}, 11, true); }

std::string ProgramFolderOf(const QString& dir) {
  return dir.isEmpty() ? ProgramFolder() : WithSlash(dir.toLocal8Bit().toStdString());
}

template <std::size_t N>
QStringList NumberTexts(const int32_t (&numbers)[N]) {
  QStringList texts;
  for (const int32_t n : numbers) texts << QString::number(n);
  return texts;
}

}  // namespace

TForm1::TForm1(TLinkBlock& block, const QString& programDir, TReceiveRecord& receive, TTriggerRecord& triggers)
    : block_(block), receive_(receive), triggers_(triggers) {
  const TFilesFolder files = ChooseFilesFolder(ProgramFolderOf(programDir));
  exeDir_ = files.Path;
  filesError_ = files.Error;
  CreateControls();
  ConnectHandlers();
  SetUpSizing();
  SetFocusOrder();
  FormCreate();
  if (!positionLoaded_) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
}

TForm1::~TForm1() {
  Timer1->stop();
  // A window destroyed without being closed still must not leave a worker
  // behind that points into a block its owner may free.
  if (!workerEnded_) EndWorker(false);
}

void TForm1::CreateControls() {
  setFont(WindowFont());
  const QFont labelFont = LabelFont();
  auto label = [&](const char* text, int left, int top) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setFont(labelFont);
    l->move(left, top);
    l->adjustSize();
    return l;
  };
  auto button = [&](const char* text, int left) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setGeometry(left, 96, 75, 25);
    return b;
  };
  auto list = [&](const QStringList& items, int index, const QRect& place) {
    auto* c = new TDropDownComboBox(this);
    c->addItems(items);
    c->setCurrentIndex(index);
    c->setGeometry(place);
    return c;
  };
  auto check = [&](const char* text, int left) {
    auto* c = new QCheckBox(QString::fromLatin1(text), this);
    c->setFont(labelFont);
    c->setGeometry(left, 74, 57, 17);
    return c;
  };

  Label3 = label("Status:", 8, 8);
  Label1 = label("Idle", 72, 8);
  Label4 = label("Errors:", 8, 24);
  Label2 = label("-/-", 72, 24);
  Label5 = label("COM:", 8, 50);
  ComboBox1 = list({}, -1, QRect(56, 48, 65, 21));
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  SetPortText(QStringLiteral("COM1"));
  Label8 = label("CAN BAUD:", 128, 50);
  SpinEdit1 = new QSpinBox(this);
  // No bounds at all: any whole number the field can hold is passed on.
  SpinEdit1->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  SpinEdit1->setSingleStep(1);
  SpinEdit1->setValue(500000);
  SpinEdit1->setGeometry(200, 48, 65, 22);
  Label12 = label("SAMP:", 272, 50);
  ComboBox3 = list(NumberTexts(kSamplePoints), 4, QRect(320, 48, 65, 21));
  CreateDataPhaseControls(labelFont);
  Label14 = label("Hardw:", 8, 74);
  // In the order of the kinds' numbers, which the settings file keeps.
  ComboBox2 = list({QString::fromStdString(KindName(akOstrik)), QString::fromStdString(KindName(akVarnel)),
                    QString::fromStdString(KindName(akSlcan))},
                   0, QRect(56, 72, 65, 21));
  CheckBox1 = check("ALOG", 128);
  CheckBox2 = check("CLOG", 200);
  Label13 = label("SJW:", 272, 74);
  ComboBox4 = list(NumberTexts(kSjwPercents), 2, QRect(320, 72, 65, 21));
  Button1 = button("Start", 40);
  Button2 = button("Stop", 120);
  Button3 = button("TO LOG", 200);
  Button4 = button("LOAD", 280);
  Label6 = label("Templates:", 160, 130);
  // In the window's own smaller font, to fit left of "Templates:".
  Label9 = new QLabel(this);
  Label9->move(8, 132);
  // Right of "Templates:", the message the selected frame is, if any.
  MessageName1 = new QLabel(this);
  MessageName1->setGeometry(240, 132, 145, 16);
  MessageName1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SignalTable1 = new TSignalTable(this);
  SignalTable1->OnSet = [this](int frame, int row, const std::string& text) { return SetFrameSignal(frame, row, text); };
  ComboBox5 = list({}, -1, QRect(8, 152, 377, 21));
  StringGrid1 = new TStringGrid(this);
  StringGrid1->setGeometry(8, 176, 377, kDesignGridHeight);
  StringGrid1->setFont(GridFont());
  StringGrid1->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect) {
    StringGrid1DrawCell(canvas, col, row, rect);
  };
  StringGrid1->OnTopLeftChanged = [this] {
    HideRowBoxesOutOfView();
    ByteEditor1->FollowCell();
  };
  ByteEditor1 = new TByteEditor(StringGrid1);
  CreateGridActions();
  CreateRunActions();
  CreateBusView();
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
}

void TForm1::ConnectHandlers() {
  // Every handler stops at its failure, shows it, and the window goes on.
  auto handler = [this](void (TForm1::*method)()) {
    return [this, method] { Guarded([&] { (this->*method)(); }, this); };
  };
  connect(Button1, &QPushButton::clicked, this, handler(&TForm1::Button1Click));
  connect(Button2, &QPushButton::clicked, this, handler(&TForm1::Button2Click));
  connect(Button3, &QPushButton::clicked, this, handler(&TForm1::Button3Click));
  connect(Button4, &QPushButton::clicked, this, handler(&TForm1::Button4Click));
  connect(Timer1, &QTimer::timeout, this, handler(&TForm1::Timer1Timer));
  for (TDropDownComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
    box->OnDropDown = handler(&TForm1::ComboBox1DropDown);
  ByteEditor1->OnEnd = [this](TByteEditEnd end) { Guarded([&] { ByteEditor1End(end); }, this); };
  // The field's own text, which also changes while it is not a number yet.
  connect(SpinEdit1->findChild<QLineEdit*>(), &QLineEdit::textChanged, this, [this] { ShowBitRateNote(); });
  // What the port is decides which rates Start takes and whether a kind applies.
  connect(ComboBox1, &QComboBox::editTextChanged, this, [this] {
    ShowBitRateNote();
    ShowAdapterKindBox((block_.Command.load(std::memory_order_acquire) & cmdRun) != 0);
  });
  // The rates differ by kind.
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ShowBitRateNote(); });
  ShowBitRateNote();
  Timer1->start();
}

void TForm1::SetUpSizing() {
  // The window manager is told the rule too, so that dragging moves in rows.
  setMinimumSize(kDesignClientWidth, kDesignClientHeight);
  setMaximumWidth(kDesignClientWidth);
  setBaseSize(kDesignClientWidth, kDesignClientHeight);
  setSizeIncrement(0, kRowStep);
  resize(kDesignClientWidth, kDesignClientHeight);
}

void TForm1::SetPortText(const QString& text) {
  ComboBox1->setEditText(text);
  // A long port text shows from its start.
  ComboBox1->lineEdit()->setCursorPosition(0);
}

void TForm1::SetFocusOrder() {
  QWidget* order[] = {Button1,   Button2,     ComboBox1, Button3,   CheckBox1, CheckBox2, SpinEdit1, ComboBox2,
                      StringGrid1, ComboBox6, ComboBox7, ComboBox3, ComboBox4, ComboBox5, Button4};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

QString TForm1::MyVersion() const { return QStringLiteral(PELLARIN_VERSION).left(255); }

void TForm1::FormCreate() {
  // Each step is guarded on its own: whatever fails, the worker must start.
  Guarded([this] { setWindowTitle(QStringLiteral("Pellarin v") + MyVersion()); }, this);
  block_.Command.store(stWorkerDone, std::memory_order_release);
  block_.ExeDir = exeDir_;
  Guarded([this] {
    if (!filesError_.empty()) ShowErrorBox(QString::fromLocal8Bit(filesError_), this);
  }, this);
  Guarded([this] { FillTemplateList(); }, this);
  Guarded([this] { ReadSettings(); }, this);
  StringGrid1->SetRowCount(1);
  Guarded([this] {
    if (ComboBox5->count() > 0) LoadTemplate(ComboBox5->currentIndex());
  }, this);
  Guarded([this] { SetUpGrid(); }, this);
  Guarded([this] { StartProgramWorker(block_, &receive_, &triggers_); }, this);
}


void TForm1::closeEvent(QCloseEvent* event) {
  if (closing_ && !workerEnded_) {
    // A close is already waiting for the worker; it finishes the job.
    event->ignore();
    return;
  }
  if (!closing_) {
    // What the operator typed is never lost without a word: an answer of
    // Cancel (or a new template not written) keeps the window open.
    bool close = true;
    Guarded([&] { close = KeepUnsavedFrames(); }, this);
    if (!close) {
      event->ignore();
      return;
    }
    FormClose();
  }
  event->accept();
}

void TForm1::CloseUnattended() {
  unattended_ = true;
  close();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Every size, the operator's and the program's, goes through the rule.
  const QSize frame = frameGeometry().size() - size();
  int width = event->size().width() + frame.width();
  int height = event->size().height() + frame.height();
  FormCanResize(width, height);
  const QSize wanted(width - frame.width(), height - frame.height());
  if (wanted != event->size()) resize(wanted);
}

// The operator's commands, the port list and the close handshake.

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <stdexcept>
#include <thread>

#include "adapter_kinds.h"
#include "bus_view.h"
#include "can_fd_start.h"
#include "can_interface.h"
#include "drop_down_combo_box.h"
#include "error_box.h"
#include "form1.h"
#include "number_text.h"
#include "port_list.h"

namespace {

constexpr uint16_t kRunValue = cmdAlive | cmdRun;
constexpr uint16_t kFlushValue = cmdAlive | cmdRun | cmdFlushLog;

int32_t WholeNumberOf(const QString& text) {
  const std::string bytes = text.toLocal8Bit().toStdString();
  const std::optional<int32_t> value = ParseWholeNumber(bytes);
  if (!value) throw std::runtime_error(NotAnIntegerText(bytes));
  return *value;
}

// A clause of the engine's as a sentence of its own.
QString Sentence(const std::string& clause) {
  QString text = QString::fromStdString(clause);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text + QLatin1Char('.');
}

}  // namespace

int32_t TForm1::CanBaudValue() const { return ParseWholeNumber(SpinEdit1->text().toStdString()).value_or(0); }

bool TForm1::PortIsCanInterface() const {
  return IsCanInterfaceName(ComboBox1->currentText().toLocal8Bit().toStdString(), PortSysRoot);
}

uint8_t TForm1::SelectedKind() const {
  // A CAN interface is spoken to through SocketCAN whatever the Hardw list says.
  if (PortIsCanInterface()) return akSocketCan;
  const int index = ComboBox2->currentIndex();
  return index > 0 ? static_cast<uint8_t>(index) : akOstrik;
}

void TForm1::ShowBitRateNote() {
  const int32_t baud = CanBaudValue();
  const uint8_t kind = SelectedKind();
  QString note;
  if (const std::string refusal = KindBitRateRefusal(kind, baud); !refusal.empty())
    note = Sentence(refusal + ": Start refuses it");
  else if (const std::string rounded = KindBitRateNote(kind, static_cast<uint32_t>(baud)); !rounded.empty())
    note = Sentence(rounded);
  else
    note = QString::fromStdString(KindBitRateHint(kind));
  SpinEdit1->setToolTip(note);
  Label8->setToolTip(note);
}

void TForm1::Button1Click() {
  if (closing_) return;
  // Every text is converted before anything is stored: a field that does
  // not convert leaves the block as it was and starts no run.
  const int32_t baud = CanBaudValue();
  const uint32_t dataBaud = DataBitRateValue();
  const uint32_t dataSamplePoint = DataSamplePointValue();
  // Decided here, once: a CAN interface that goes away during the run is
  // waited for as one.
  const uint8_t kind = SelectedKind();
  // The adapter would never be given a rate it cannot take, and would run
  // on at whatever rate it had.
  if (const std::string refusal = KindBitRateRefusal(kind, baud); !refusal.empty())
    throw std::runtime_error(Sentence(refusal).toStdString());
  // An FD frame is never sent cut to 8 bytes: a port without FD is refused
  // before the run starts, naming the first enabled FD frame.
  for (int k = 0; k < block_.MessageCount; ++k) {
    const TMessageSlot& slot = block_.Messages[k];
    if (slot.Enabled.load(std::memory_order_relaxed) == 0 || (slot.Kind.load(std::memory_order_relaxed) & kSlotFd) == 0)
      continue;
    const std::string frame = "the frame in row " + std::to_string(k + 1) + ", " +
                              FrameIdText(slot.CanId.load(std::memory_order_relaxed)) + ",";
    if (const std::string refusal = KindFdRefusal(kind, frame); !refusal.empty())
      throw std::runtime_error(Sentence(refusal).toStdString());
    // A SocketCAN interface as it is now: a controller the run would set
    // up takes FD only with a data bit rate.
    if (kind != akSocketCan) continue;
    const std::string port = ComboBox1->currentText().toLocal8Bit().toStdString();
    if (const std::string refusal = CanFdStartRefusal(port, frame, static_cast<uint32_t>(baud), dataBaud);
        !refusal.empty())
      throw std::runtime_error(Sentence(refusal).toStdString());
    break;
  }
  // A frame that answers or follows the bus needs a port that hears it.
  if (const std::string refusal = HearingStartRefusal(kind); !refusal.empty())
    throw std::runtime_error(Sentence(refusal).toStdString());
  TRunParams params;
  params.PortName = ComboBox1->currentText().toLocal8Bit().toStdString();
  params.CanBaud = static_cast<uint32_t>(baud);
  params.Rto = 1000;
  params.SamplePoint = static_cast<uint32_t>(WholeNumberOf(ComboBox3->currentText()));
  params.SjwPercent = static_cast<uint32_t>(WholeNumberOf(ComboBox4->currentText()));
  params.AdapterLog = CheckBox1->isChecked();
  params.CanLog = CheckBox2->isChecked();
  params.AdapterKind = kind;
  params.LogFormat = CanLogFormat();
  params.PreciseTiming = PreciseTiming1->isChecked();
  params.DataBaud = dataBaud;
  params.DataSamplePoint = dataSamplePoint;
  PublishRunParams(block_, params);
  // Read by the worker when it takes the run up, after the command below.
  receive_.Wanted.store(Receive1->isChecked(), std::memory_order_release);
  BusView->BeginRun(params);
  StoreCommand(block_, kRunValue);
}

void TForm1::Button2Click() {
  // Once the close has asked the worker to end, a Stop would call it back.
  if (closing_) return;
  StoreCommand(block_, cmdAlive);
}

void TForm1::Button3Click() {
  if (closing_) return;
  // Only a run under way is asked for its log: the button may still be
  // enabled for a moment after Stop, and a flush request while idle would
  // start a run.
  uint16_t expected = kRunValue;
  if (block_.Command.compare_exchange_strong(expected, kFlushValue, std::memory_order_acq_rel))
    block_.Wake.Ring();
  Button3->setEnabled(false);
}

void TForm1::Button4Click() {
  if (closing_ || !TableWritable()) return;
  if (ComboBox5->count() > 0) LoadTemplate(ComboBox5->currentIndex());
}

bool TForm1::TableWritable() const {
  // After Stop the worker may still be between two attempts of the run or
  // winding it down; only once that run has ended is the table free.
  return (block_.Command.load(std::memory_order_acquire) & cmdRun) == 0 &&
         block_.State.load(std::memory_order_acquire) == lsIdle &&
         block_.RunActive.load(std::memory_order_acquire) == 0;
}

void TForm1::ComboBox1DropDown() {
  // The list changes under the field; what the operator has typed stays.
  const QString text = ComboBox1->currentText();
  const int cursor = ComboBox1->lineEdit()->cursorPosition();
  ComboBox1->clear();
  for (const std::string& port : PortChoices(PortSysRoot)) ComboBox1->addItem(QString::fromLocal8Bit(port));
  ComboBox1->setCurrentIndex(-1);
  ComboBox1->setEditText(text);
  ComboBox1->lineEdit()->setCursorPosition(cursor);
}

void TForm1::FormClose() {
  closing_ = true;
  Guarded([this] { FinishByteEdit(); }, this);
  // The files are written first; whatever fails there, the worker is ended.
  Guarded([this] { WriteSettings(); }, this);
  Guarded([this] {
    if (ComboBox5->count() > 0) SaveTemplate();
  }, this);
  EndWorker(true);
  Timer1->stop();
}

void TForm1::EndWorker(bool handleEvents) {
  // One exchange decides: either the worker had not started (it then ends
  // at its first look at the word) or had ended, or it is told to end now
  // and is waited for.
  if (RequestWorkerEnd(block_)) {
    while (block_.Command.load(std::memory_order_acquire) != stWorkerDone) {
      if (handleEvents) QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  workerEnded_ = true;
}

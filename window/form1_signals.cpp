// Frames made from a CAN database in the window: "New template from a
// database…", what a loaded template's databases are found to lack, the
// message name of the selected frame, and its signal table, whose values
// reach the frame through the same edit path as a byte typed in the grid.

#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>

#include "bus_view.h"
#include "byte_editor.h"
#include "dbc_reader.h"
#include "error_box.h"
#include "form1.h"
#include "frame_signals.h"
#include "rest_bus.h"
#include "string_grid.h"
#include "template_from_database.h"
#include "window_placement.h"

namespace {

QString Text(const std::string& bytes) { return QString::fromLocal8Bit(bytes); }

std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

const char* const kEveryMessage = "Every message with a cycle time";
const char* const kEveryMessageOff = "Every message, switched off (none has a cycle time)";

}  // namespace

void TForm1::NewTemplateFromDatabase1Click() {
  FinishByteEdit();
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("New template from a database"), Text(exeDir_),
                                                    QStringLiteral("CAN databases (*.dbc *.DBC);;All files (*)"));
  if (path.isEmpty()) return;
  const TDbcRead read = ReadDbcFile(Bytes(path));
  if (!read.Ok()) {
    ShowErrorBox(Text(read.Error + "; no template was made"), this);
    return;
  }
  std::optional<std::string> node;
  if (!read.Database.Nodes.empty()) {
    QStringList items{QString::fromUtf8(AnyCycleTime(read.Database) ? kEveryMessage : kEveryMessageOff)};
    for (const TDbcNode& n : read.Database.Nodes) items << QString::fromStdString(n.Name);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("New template from a database"),
                                                 QStringLiteral("The frames to send: the messages of"), items, 0,
                                                 false, &ok);
    if (!ok) return;
    if (chosen != items.front()) node = chosen.toStdString();
  }
  NewTemplateFromDatabase(Bytes(path), node);
}

void TForm1::NewTemplateFromDatabase(const std::string& path, const std::optional<std::string>& node) {
  if (!ReadyForNewTemplate("from a database")) return;
  const TDatabaseTemplate made = TemplateFromDatabase({path, node, std::nullopt, exeDir_ + "TEMPLATES"});
  if (!made.Error.empty()) {
    ShowErrorBox(Text(made.Error), this);
    return;
  }
  LoadNewTemplate(made.Lines);
}

void TForm1::ShowBindingNotes(const std::vector<TTemplateFrame>& frames) {
  databases_.Reset(exeDir_ + "TEMPLATES");
  // The bus view reads them anew too: they may have changed meanwhile.
  BusView->TemplateLoaded();
  const std::vector<std::string> notes = BindingNotes(databases_, frames);
  if (notes.empty()) return;
  std::string text = TemplateLabel(TemplateFileName(loaded_.Number)) + ": its frames are bound to database messages";
  for (const std::string& note : notes) text += "\n" + note;
  // The last note ends in its own full stop.
  if (text.ends_with('.')) text.pop_back();
  ShowErrorBox(Text(text), this);
}

void TForm1::Signals1Click() {
  FollowSignals();
  ShowBeside(SignalTable1, this);
}

void TForm1::FollowSignals() {
  const int k = CurrentFrame();
  const std::string tail =
      k >= 0 && static_cast<std::size_t>(k) < loaded_.Rows.size() ? loaded_.Rows[static_cast<std::size_t>(k)].Tail : "";
  const TFrameBinding binding = BindingOf(tail);
  const QString name = binding.Bound() ? QString::fromStdString(binding.Message) : QString();
  if (MessageName1->text() != name) {
    MessageName1->setText(name);
    MessageName1->setToolTip(binding.Bound() ? QStringLiteral("Frame %1 is message ").arg(k) + name +
                                                   QStringLiteral(" of ") + Text(binding.Database)
                                             : QString());
  }
  if (!SignalTable1->isVisible()) return;
  const TBoundMessage bound = k >= 0 ? databases_.Find(tail) : TBoundMessage{};
  SignalTable1->Show(SignalViewOf(k, bound, k >= 0 ? FrameOf(block_.Messages[k]) : TFrameContent{}));
}

std::string TForm1::MessageHint(int k) const {
  if (k < 0 || static_cast<std::size_t>(k) >= loaded_.Rows.size()) return "";
  const TFrameBinding binding = BindingOf(loaded_.Rows[static_cast<std::size_t>(k)].Tail);
  return binding.Bound() ? "Message " + binding.Message + " of " + binding.Database + "\n" : "";
}

TSignalTable::TOutcome TForm1::SetFrameSignal(int k, int signal, const std::string& text) {
  if (k < 0 || k >= block_.MessageCount || static_cast<std::size_t>(k) >= loaded_.Rows.size())
    return {false, "The frame is no longer in the table"};
  const TBoundMessage bound = databases_.Find(loaded_.Rows[static_cast<std::size_t>(k)].Tail);
  if (!bound.Message || signal < 0 || static_cast<std::size_t>(signal) >= bound.Message->Signals.size())
    return {false, "The frame's message is no longer in its database"};
  // A byte typed meanwhile goes in first: the signal is set on top of it.
  FinishByteEdit();
  TFrameContent frame = FrameOf(block_.Messages[k]);
  const auto index = static_cast<std::size_t>(signal);
  const TSignalSetting set = SetSignal(*bound.Message, index, text, frame.Data, frame.Length, frame.Rules);
  if (!set.Ok) return {false, set.Error};
  ApplyFrame(k, frame);
  FollowSignals();
  return {true, SetText(bound.Message->Signals[index], set.Entry, text)};
}

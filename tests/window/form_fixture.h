#pragma once
// What the window tests share: a program folder of their own, a link block
// and a receive record of their own, the error boxes collected instead of
// shown, and waiting while the window handles its events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drop_down_combo_box.h"
#include "error_box.h"
#include "file_test_helpers.h"
#include "form1.h"
#include "string_grid.h"
#include "test_dir.h"

// Handles the window's events until done() holds; false when the time is up.
template <typename TDone>
bool WaitUntil(TDone done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeout.count()) return false;
    QApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

// Handles events for a while, e.g. to let a few status ticks pass.
inline void HandleEventsFor(std::chrono::milliseconds time) {
  WaitUntil([] { return false; }, time);
}

// Runs act on the modal dialog of type TDialog that the caller opens next,
// once it is up (act must close it).  A dialog that never comes up fails
// the test rather than hanging it.  The watch ends with owner (the window),
// so that it never outlives its test.
template <typename TDialog>
void WhenModal(QObject* owner, std::function<void(TDialog&)> act) {
  auto* poll = new QTimer(owner);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, act] {
    auto* dialog = dynamic_cast<TDialog*>(QApplication::activeModalWidget());
    if (!dialog && clock->elapsed() < 10000) return;
    poll->stop();
    poll->deleteLater();
    if (dialog)
      act(*dialog);
    else
      ADD_FAILURE() << "no dialog came up";
  });
  poll->start(10);
}

// Picks path in a file dialog that WhenModal found, and accepts it.  The
// name goes into the dialog's file name box: QFileDialog::selectFile leaves
// that box alone once it has the focus, which the dialog gives it a moment
// after it comes up, and its accept() with no name then keeps the dialog
// open for ever.
inline void ChooseFile(QFileDialog& dialog, const std::string& path) {
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr) << "the file dialog has no file name box";
  name->setText(QString::fromStdString(path));
  static_cast<QDialog&>(dialog).accept();
}

// Types keys into a widget: characters as they are, '\n' Enter, '\t' Tab,
// '\x1b' Escape, '\x7f' Delete.
inline void TypeKeys(QWidget* widget, const std::string& keys) {
  for (const char c : keys) {
    switch (c) {
      case '\n': QTest::keyClick(widget, Qt::Key_Return); break;
      case '\t': QTest::keyClick(widget, Qt::Key_Tab); break;
      case '\x1b': QTest::keyClick(widget, Qt::Key_Escape); break;
      case '\x7f': QTest::keyClick(widget, Qt::Key_Delete); break;
      default: QTest::keyClicks(widget, QString(QLatin1Char(c)));
    }
  }
}

// Collects the texts of error boxes for the life of the object.
class TErrorBoxes {
 public:
  TErrorBoxes() : before_(SetErrorBoxHook([this](const QString& text) { texts_.push_back(text); })) {}
  ~TErrorBoxes() { SetErrorBoxHook(before_); }
  TErrorBoxes(const TErrorBoxes&) = delete;
  TErrorBoxes& operator=(const TErrorBoxes&) = delete;
  const std::vector<QString>& Texts() const { return texts_; }
  void Clear() { texts_.clear(); }

 private:
  TErrorBoxHook before_;
  std::vector<QString> texts_;
};

class TFormFixture : public ::testing::Test {
 protected:
  ~TFormFixture() override { CloseForm(); }

  // A zeroed block, as the program's static one starts.  It is never freed
  // (a worker that never got going ends by itself later and still looks at
  // it), but stays reachable, as the program's own block does.
  static TLinkBlock& FreshBlock() {
    static auto* blocks = new std::deque<TLinkBlock>();
    return blocks->emplace_back();
  }
  // The same for the record of what the runs hear, and for the triggers'.
  static TReceiveRecord& FreshRecord() {
    static auto* records = new std::deque<TReceiveRecord>();
    return records->emplace_back();
  }
  static TTriggerRecord& FreshTriggers() {
    static auto* records = new std::deque<TTriggerRecord>();
    return records->emplace_back();
  }

  std::filesystem::path Folder() const { return dir_.Path(); }
  std::filesystem::path TemplatePath(int n) const { return Folder() / "TEMPLATES" / (std::to_string(n) + ".ini"); }
  std::filesystem::path SettingsPath() const { return Folder() / "orvane.set"; }

  void WriteTemplate(int n, const std::string& text) {
    std::filesystem::create_directories(Folder() / "TEMPLATES");
    WriteBytes(TemplatePath(n), text);
  }
  void WriteSettings(const std::string& text) { WriteBytes(SettingsPath(), text); }

  TForm1& OpenForm() {
    form_ = std::make_unique<TForm1>(block_, QString::fromStdString(dir_.DirWithSlash()), receive_, triggers_);
    return *form_;
  }
  // Shows the window, so that the grid paints and its row boxes follow.
  TForm1& ShowForm() {
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    HandleEventsFor(std::chrono::milliseconds(250));
    return *form_;
  }
  // Makes the window the active one, so that the keyboard focus and the
  // shortcuts work as an operator finds them.
  void ActivateForm() {
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  void CloseForm() {
    if (!form_) return;
    form_->close();
    form_.reset();
  }
  TForm1& Form() { return *form_; }

  bool WorkerAlive() {
    return WaitUntil([&] { return block_.Command.load() == cmdAlive; });
  }

  TTestDir dir_;
  TErrorBoxes boxes_;
  TLinkBlock& block_ = FreshBlock();
  TReceiveRecord& receive_ = FreshRecord();
  TTriggerRecord& triggers_ = FreshTriggers();
  std::unique_ptr<TForm1> form_;
};

// A template: the title, lines 1 to 7, then the frame lines.
inline std::string TemplateText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

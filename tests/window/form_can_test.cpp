// The window with a CAN network interface as its port: picked from the COM
// list (from a fake sysfs), the adapter kind out of play, Start choosing
// SocketCAN and a CAN interface's rates, and the port kept in the settings.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>

#include "drop_down_combo_box.h"
#include "form_fixture.h"
#include "virtual_port.h"

namespace fs = std::filesystem;

namespace {

class FormCan : public TFormFixture {
 protected:
  // A machine with a USB serial adapter, a CAN interface and an Ethernet port.
  void MakeSystem() {
    fs::create_directories(sys_.Path() / "class" / "tty" / "ttyUSB0" / "device");
    for (const auto& [name, type] : {std::pair{"can0", 280}, {"eth0", 1}}) {
      fs::create_directories(sys_.Path() / "class" / "net" / name);
      std::ofstream(sys_.Path() / "class" / "net" / name / "type") << type << "\n";
    }
  }
  TTestDir sys_;
};

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

TEST_F(FormCan, ACanInterfaceIsPickedFromTheListAndStartsASocketCanRunAtItsRate) {
  MakeSystem();
  TForm1& f = OpenForm();
  ASSERT_TRUE(WorkerAlive());
  f.PortSysRoot = sys_.Path();
  ShowForm();
  f.ComboBox1->showPopup();
  EXPECT_EQ(Items(f.ComboBox1), QStringList({kVirtualPortName, "/dev/ttyUSB0", "can0"}));
  f.ComboBox1->hidePopup();
  f.ComboBox1->setCurrentIndex(2);
  EXPECT_EQ(f.ComboBox1->currentText(), "can0");
  EXPECT_FALSE(f.ComboBox2->isEnabled()) << "the adapter kind does not apply to can0";
  EXPECT_FALSE(f.ComboBox2->toolTip().isEmpty());

  // Below what the serial adapters take, and taken by a CAN interface.
  QLineEdit* baudText = f.SpinEdit1->findChild<QLineEdit*>();
  ASSERT_NE(baudText, nullptr);
  baudText->setText("10000");
  EXPECT_EQ(f.SpinEdit1->toolTip(),
            "The CAN bit rate in bit/s: a CAN interface that is down is set to it, one that is up must run at it.");
  f.ComboBox2->setCurrentIndex(1);  // as a settings file may have left it
  f.Button1->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(block_.Command.load(), cmdAlive | cmdRun);
  EXPECT_EQ(block_.PortName.Str(), "can0");
  EXPECT_EQ(block_.CanBaud, 10000u);
  EXPECT_EQ(block_.AdapterKind, akSocketCan);
  f.Timer1Timer();
  EXPECT_FALSE(f.ComboBox2->isEnabled());
  // This machine has no can0 (nor, often, CAN at all): the error line says
  // which, and its tooltip holds the text whole, however long.
  ASSERT_TRUE(WaitUntil([&] {
    f.Timer1Timer();
    return f.Label2->text() != "-/-";
  }));
  EXPECT_TRUE(f.Label2->text() == "-/No such device" ||
              f.Label2->text() == "no SocketCAN in this kernel (modprobe can-raw)/Address family not supported by protocol")
      << f.Label2->text().toStdString();
  EXPECT_EQ(f.Label2->toolTip(), f.Label2->text());
  f.Button2Click();
  f.Timer1Timer();
  EXPECT_FALSE(f.ComboBox2->isEnabled()) << "idle, but still a CAN interface";

  // Back on the serial adapter: the kind is its own again, and so are the rates.
  f.ComboBox1->setEditText("/dev/ttyUSB0");
  EXPECT_TRUE(f.ComboBox2->isEnabled());
  EXPECT_TRUE(f.ComboBox2->toolTip().isEmpty());
  f.Button1->click();
  EXPECT_EQ(boxes_.Texts(),
            std::vector<QString>{"The CAN bit rate 10000 b/s is outside what the adapter takes, 15625 to 1000000 b/s."});
  EXPECT_EQ(block_.Command.load(), cmdAlive);

  // The settings keep the port's name, and the kind the list last showed.
  f.ComboBox1->setEditText("can0");
  ASSERT_TRUE(WaitUntil([&] { return f.TableWritable(); }));
  CloseForm();
  EXPECT_EQ(ReadBytes(SettingsPath()), "can0\r\n1\r\n-1\r\n0\r\n0\r\n");
}

}  // namespace

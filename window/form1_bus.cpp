// The window's side of receiving: the bus view beside the main window
// (F5), the template's databases it reads frames with, and the switch
// that turns receiving off for the next run (form1_options.cpp) at the
// head of its tool bar.

#include <QAction>

#include "bus_view.h"
#include "form1.h"
#include "window_placement.h"

void TForm1::CreateBusView() {
  BusView = new TBusView(receive_, exeDir_, this);
  BusView->BoundDatabases = [this] { return BoundDatabaseFiles(); };
  BusView->AddReceiveSwitch(Receive1);
}

void TForm1::BusView1Click() {
  ShowBeside(BusView, this);
  BusView->activateWindow();
}

std::vector<std::string> TForm1::BoundDatabaseFiles() const {
  std::vector<std::string> files;
  for (const TTemplateRow& row : loaded_.Rows) {
    const TFrameBinding binding = BindingOf(row.Tail);
    if (binding.Bound()) files.push_back(DatabaseFileOf(exeDir_ + "TEMPLATES", binding.Database));
  }
  return files;
}

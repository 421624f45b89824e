#pragma once
// A combo box that reports when its list is about to drop down, so that the
// list can be filled just in time.

#include <QComboBox>
#include <functional>

class TDropDownComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

  std::function<void()> OnDropDown;

  void showPopup() override {
    if (OnDropDown) OnDropDown();
    QComboBox::showPopup();
  }
};

// One of the modal things the front end shows over the dialog.
#pragma once

#include "qt/device_screen.h"

#include <QString>

class QLabel;
class QPushButton;

namespace host::qt {

// A message box as the device shows it: a panel over the shaded dialog with
// its caption, the icon of its kind and its text; one or two answers sit on
// the softkeys, three on buttons in the panel.
class MessageBoxView : public Overlay {
 public:
  MessageBoxView(DeviceScreen& screen, const QString& text, const QString& caption, UINT type);

  bool answered() const { return answered_; }
  int result() const { return result_; }
  // What closing without an answer gives.
  int CloseResult() const;

  std::vector<Softkey> Softkeys() override;
  bool Key(int key, Qt::KeyboardModifiers modifiers) override;
  void Relayout() override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void Answer(int id);

  DeviceScreen& screen_;
  UINT type_;
  std::vector<std::pair<QString, int>> answers_;
  QWidget* panel_;
  QLabel* caption_;
  QLabel* text_;
  QWidget* icon_;
  std::vector<QPushButton*> buttons_;
  bool answered_ = false;
  int result_ = 0;
};

}  // namespace host::qt

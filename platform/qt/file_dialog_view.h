// One of the modal things the front end shows over the dialog.
#pragma once

#include "qt/device_screen.h"

#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace host::qt {

class DropDown;

// The device's file dialog over the work area: the folder, its folders and
// the files of the filter in force, the filter list, Up, the name field in
// the save form; OK and Cancel on the softkeys.
class FileDialogView : public Overlay {
 public:
  FileDialogView(DeviceScreen& screen, FileDialog& dialog);

  std::vector<Softkey> Softkeys() override;
  QString Caption() override;
  bool Key(int key, Qt::KeyboardModifiers modifiers) override;
  void Relayout() override;

 private:
  void Refill();
  void ShowFolder();
  void Ok();
  void ConfirmFromLoop();
  void Cancel();
  void Activated(QListWidgetItem* item);
  void Report(ConfirmResult result);

  DeviceScreen& screen_;
  FileDialog& dialog_;
  QLabel* folder_;
  QPushButton* up_;
  QListWidget* list_;
  QLabel* typeLabel_;
  DropDown* filter_;  // drops inside the dialog, never past the screen
  QLabel* nameLabel_ = nullptr;
  QLineEdit* name_ = nullptr;
};

}  // namespace host::qt

// The modal things the front end shows over the dialog.
#pragma once

#include "qt/screen.h"

#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace host::qt {

class DropDown;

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

// A popup menu rising from the menu bar.
class MenuView : public Overlay {
 public:
  // Shows `menu` with its corner near (x, y), screen pixels; returns the
  // command picked, or 0 when the menu was dismissed.
  static UINT Pick(DeviceScreen& screen, HMENU menu, int x, int y);

  std::vector<Softkey> Softkeys() override;
  bool Key(int key, Qt::KeyboardModifiers modifiers) override;
  void Relayout() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  MenuView(DeviceScreen& screen, HMENU menu, int x, int y);
  void Choose(int row);
  void Highlight(int row);

  DeviceScreen& screen_;
  std::vector<Softkey> underneath_;  // the bar's keys when the menu opened
  int heldKey_ = -1;                 // the softkey that opened it, or -1
  QWidget* panel_;
  struct Row {
    QPushButton* button = nullptr;  // null for a separator
    UINT id = 0;
    HMENU submenu = nullptr;
    bool enabled = true;
  };
  std::vector<Row> rows_;
  // The corner asked for, as a share of the screen then, so that a turn keeps
  // the menu where it belongs (on the bar, under its key).
  QPointF anchor_;
  bool onBar_ = false;
  int highlighted_ = -1;
  bool done_ = false;
  UINT result_ = 0;
};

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

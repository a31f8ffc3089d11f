// A drop-down list for the front end's own dialogs, which live outside the
// window model: it places, scrolls and answers its list as the window
// system's combobox does, and draws its field and list with the combobox's
// own views, inside the dialog, so that the list never leaves the screen and
// follows the zoom like everything else on it.
#pragma once

#include "qt/qt_frontend.h"
#include "windows/host_windows.h"

#include <QEvent>
#include <QObject>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace host::qt {

class ComboView;
class DroppedListView;

class DropDown : public QObject {
 public:
  // The field is a child of `dialog`, named `name`; the list, while it is
  // down, covers the whole of `dialog` and takes every tap on it.
  DropDown(QtFrontEnd& frontEnd, QWidget* dialog, const QString& name);

  void SetItems(std::vector<std::u16string> items, int selection);
  int selection() const { return selection_; }
  // The field's place in the dialog; the list follows it while it is down.
  void SetGeometry(const QRect& field);
  // The user chose another item from the list.
  void OnPick(std::function<void(int)> picked) { picked_ = std::move(picked); }

  bool dropped() const { return info_.dropped; }
  void Open();
  // Closes the list, choosing nothing.
  void Close();
  // A key while the dialog is topmost: F4 or Alt with an arrow opens and
  // closes the list; while it is down the arrows, Page Up and Down, Home and
  // End move the mark, Enter chooses it and Escape leaves. True when taken.
  bool Key(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Stylus(QEvent::Type type, QPoint at);
  void Pick();
  void MoveMark(int index);
  void ScrollTo(int top);
  void LayOut();  // the list's rectangles from the field, then the views
  int Count() const { return static_cast<int>(info_.items.size()); }
  int ItemAt(QPoint at) const;
  QRect Items() const;

  QWidget* dialog_;
  ComboView* field_;
  DroppedListView* list_;
  windows::WindowInfo info_;  // what the views draw, in the dialog's pixels
  int selection_ = -1;
  bool tracking_ = false;  // the stylus went down in the field or the list
  int thumbGrab_ = -1;     // where the stylus holds the thumb, or -1
  std::function<void(int)> picked_;
};

}  // namespace host::qt

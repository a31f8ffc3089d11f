// A top-level window of the program mirrored from the window model: its
// controls at their places, in the model's stacking order.
#pragma once

#include "qt/qt_frontend.h"
#include "windows/host_windows.h"

#include <QWidget>

#include <map>

namespace host::qt {

class DialogView : public QWidget {
 public:
  DialogView(QtFrontEnd& frontEnd, QWidget* parent);
  void Sync(const windows::WindowInfo& info);

 private:
  QWidget* Create(const windows::WindowInfo& info);
  void Update(QWidget* widget, const windows::WindowInfo& info, QPoint origin);

  QtFrontEnd& frontEnd_;
  std::map<HWND, QWidget*> widgets_;
};

}  // namespace host::qt

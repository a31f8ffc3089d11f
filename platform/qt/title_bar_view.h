// The device's title bar: the Start mark, the caption, the status icons, the
// clock where the screen shows one, and the caption's OK button.
#pragma once

#include "qt/look.h"
#include "qt/qt_frontend.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace host::qt {

class TitleBarView : public QWidget {
 public:
  TitleBarView(QtFrontEnd& frontEnd, QWidget* parent);

  // `clock` is the time the bar shows at its right, or empty for none.
  // `start` opens the Start menu; null where the mark opens nothing.
  void Sync(const QString& caption, const QString& clock, bool ok, std::function<void()> press, const Look& look,
            std::function<void()> start = nullptr);
  QString caption() const { return caption_; }
  QString clock() const { return clock_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QtFrontEnd& frontEnd_;
  QPushButton* ok_;
  QString caption_;
  QString clock_;
  std::function<void()> okPress_;
  std::function<void()> startPress_;
};

}  // namespace host::qt

// The button class's controls as the device draws them, mirrored from the
// window model: a push button, a check box or radio button, a group box.
// A tap goes to the model, which decides what the control shows.
#pragma once

#include "qt/qt_frontend.h"

#include <QCheckBox>
#include <QPushButton>

namespace host::qt {

// The window a mirror widget shows (its "hwnd" property).
HWND HandleOf(const QWidget* widget);

class ModelButton : public QPushButton {
 public:
  ModelButton(QtFrontEnd& frontEnd, QWidget* parent);

 private:
  QtFrontEnd& frontEnd_;
};

class ModelCheck : public QCheckBox {
 public:
  ModelCheck(QtFrontEnd& frontEnd, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QtFrontEnd& frontEnd_;
};

// A thin frame with the title set into its top edge.
class GroupBoxView : public QWidget {
 public:
  explicit GroupBoxView(QWidget* parent);
  void SetTitle(const QString& title);
  QString title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
};

}  // namespace host::qt

/*
 * Mirrors one top-level window of the window model as a tree of Qt widgets. Sync runs one pass
 * over the model's children: a handle met for the first time gets a widget from Create, Update
 * then copies the model's state into it, and widgets whose handles are gone are deleted. The map
 * from handle to widget carries over between passes, so a control keeps its widget for as long as
 * its handle is listed.
 */
#include "qt/dialog_view.h"

#include "qt/button_views.h"
#include "qt/control_views.h"
#include "qt/look.h"

#include <QLabel>
#include <QStyle>

#include <set>

namespace host::qt {

DialogView::DialogView(QtFrontEnd& frontEnd, QWidget* parent) : QWidget(parent), frontEnd_(frontEnd) {
  // Qt leaves a plain child widget's background unpainted unless this is set, so the palette
  // colour below would not show.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Look::kWindow);
  setPalette(palette);
}

void DialogView::Sync(const windows::WindowInfo& info) {
  const QRect frame = ToRect(info.rect);
  if (geometry() != frame) setGeometry(frame);
  // Children's rectangles share the window's coordinates, while Qt places a child relative to its
  // parent: with the window at (0, 26), a control at (10, 50) goes to (10, 24).
  const QPoint origin = frame.topLeft();
  const std::vector<HWND> kids = windows::Children(info.handle);
  std::set<HWND> alive;
  for (HWND kid : kids) {
    auto child = windows::GetWindowInfo(kid);
    // A child without info stays out of `alive`, so a widget it had from an earlier pass is
    // deleted below.
    if (!child) continue;
    alive.insert(kid);
    // A new handle inserts a null pointer here, and the reference lets Create's result land in the
    // map.
    QWidget*& widget = widgets_[kid];
    if (!widget) widget = Create(*child);
    Update(widget, *child, origin);
  }
  for (auto it = widgets_.begin(); it != widgets_.end();) {
    if (!alive.count(it->first)) {
      // Deleting a child widget also detaches it from this parent.
      delete it->second;
      it = widgets_.erase(it);
    } else {
      ++it;
    }
  }
  // Uppermost first in the model: raising from the bottom up leaves the
  // first one on top.
  std::vector<QWidget*> order;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (auto found = widgets_.find(*it); found != widgets_.end()) order.push_back(found->second);
  RaiseInOrder(order);
}

QWidget* DialogView::Create(const windows::WindowInfo& info) {
  QWidget* widget = nullptr;
  switch (info.kind) {
    case windows::ControlKind::Button: {
      // The button type is a number in the low bits, not a set of flags, so it is masked and
      // compared whole.
      DWORD type = info.style & BS_TYPEMASK;
      if (type == BS_GROUPBOX) widget = new GroupBoxView(this);
      else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
        widget = new ModelCheck(frontEnd_, this);
      else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) widget = new ModelCheck(frontEnd_, this);
      else widget = new ModelButton(frontEnd_, this);
      break;
    }
    case windows::ControlKind::Edit: widget = new EditView(frontEnd_, this); break;
    case windows::ControlKind::ComboBox: widget = new ComboView(frontEnd_, this); break;
    case windows::ControlKind::Static: {
      auto* label = new QLabel(this);
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      // By default QLabel guesses the format, and text that looks like markup would be rendered as
      // rich text.
      label->setTextFormat(Qt::PlainText);
      widget = label;
      break;
    }
    // Other kinds get a bare widget, which still holds its place in the stacking order.
    default: widget = new QWidget(this); break;
  }
  widget->setFont(LookNow().ControlFont());
  widget->setProperty("hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(info.handle)));
  widget->setObjectName(QStringLiteral("control-%1").arg(static_cast<int>(info.id)));
  return widget;
}

void DialogView::Update(QWidget* widget, const windows::WindowInfo& info, QPoint origin) {
  QRect r = ToRect(info.rect).translated(-origin);
  // A combobox's window includes its dropped list; the view is its field.
  if (info.kind == windows::ControlKind::ComboBox) r = ToRect(info.fieldRect).translated(-origin);
  if (widget->geometry() != r) widget->setGeometry(r);
  widget->setVisible(info.visible);
  widget->setEnabled(info.enabled);
  const bool ring = info.focused;
  // Qt does not reapply style sheet rules that select on a property when it changes; repolishing
  // does, and is done only on a change.
  if (widget->property("focusRing").toBool() != ring) {
    widget->setProperty("focusRing", ring);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
  }
  if (auto* edit = dynamic_cast<EditView*>(widget)) {
    edit->Sync(info);
  } else if (auto* combo = dynamic_cast<ComboView*>(widget)) {
    combo->Sync(info);
  } else if (auto* group = dynamic_cast<GroupBoxView*>(widget)) {
    group->SetTitle(ToQ(info.text));
  } else if (auto* check = dynamic_cast<ModelCheck*>(widget)) {
    const QString text = ForButton(WithoutMnemonics(info.text));
    if (check->text() != text) check->setText(text);
    check->setCheckState(info.check == BST_CHECKED         ? Qt::Checked
                         : info.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                           : Qt::Unchecked);
  } else if (auto* button = dynamic_cast<QPushButton*>(widget)) {
    const QString text = ForButton(WithoutMnemonics(info.text));
    if (button->text() != text) button->setText(text);
  } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
    const QString text = WithoutMnemonics(info.text);
    if (label->text() != text) label->setText(text);
    // The low two bits tell left (0), centre (1) and right (2) apart; 3 falls to left.
    DWORD align = info.style & 0x3;
    Qt::Alignment a = align == SS_CENTER ? Qt::AlignHCenter : align == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(a | Qt::AlignTop);
  }
}

}  // namespace host::qt

#include "qt/drop_down.h"

#include "qt/control_views.h"
#include "qt/look.h"

#include <QMouseEvent>

#include <algorithm>

namespace host::qt {

namespace {

constexpr int kBorder = 1;
// The most items the list shows at once; more scroll.
constexpr int kRows = 8;

// An item is a line of the dialog font, as in the window system's lists.
int ItemHeight() { return windows::DialogUnitsToPixelsY(9); }

RECT ToRECT(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

DropDown::DropDown(QtFrontEnd& frontEnd, QWidget* dialog, const QString& name) : QObject(dialog), dialog_(dialog) {
  field_ = new ComboView(frontEnd, dialog);
  field_->setObjectName(name);
  field_->setFont(LookNow().ControlFont());
  list_ = new DroppedListView(frontEnd, dialog);
  // The views would hand their taps to the window model; this list is not in it.
  field_->installEventFilter(this);
  list_->installEventFilter(this);
  // The wheel scrolls it as it scrolls the window system's lists.
  list_->OnWheel([this](int rows) { ScrollTo(info_.topIndex + rows); });
  info_.kind = windows::ControlKind::ComboBox;
  info_.style = CBS_DROPDOWNLIST;
  info_.visible = info_.enabled = true;
}

void DropDown::SetItems(std::vector<std::u16string> items, int selection) {
  info_.items = std::move(items);
  selection_ = selection >= 0 && selection < Count() ? selection : -1;
  info_.topIndex = 0;
  info_.highlight = -1;
  info_.dropped = false;
  LayOut();
}

void DropDown::SetGeometry(const QRect& field) {
  info_.rect = info_.fieldRect = info_.clientRect = ToRECT(field);
  LayOut();
}

void DropDown::Open() {
  if (info_.dropped) return;
  info_.dropped = true;
  info_.highlight = selection_;
  LayOut();
  MoveMark(selection_);
}

void DropDown::Close() {
  info_.dropped = false;
  info_.highlight = -1;
  tracking_ = false;
  thumbGrab_ = -1;
  LayOut();
}

void DropDown::Pick() {
  const int chosen = info_.highlight;
  Close();
  if (chosen < 0 || chosen == selection_) return;
  selection_ = chosen;
  LayOut();
  if (picked_) picked_(chosen);
}

// Marks `index` and scrolls the list so that it shows.
void DropDown::MoveMark(int index) {
  if (index < 0 || Count() == 0) return;
  info_.highlight = std::clamp(index, 0, Count() - 1);
  if (info_.highlight < info_.topIndex) info_.topIndex = info_.highlight;
  else if (info_.highlight >= info_.topIndex + info_.visibleItems) info_.topIndex = info_.highlight - info_.visibleItems + 1;
  LayOut();
}

void DropDown::ScrollTo(int top) {
  info_.topIndex = top;
  LayOut();
}

bool DropDown::Key(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_F4 || ((modifiers & Qt::AltModifier) && (key == Qt::Key_Down || key == Qt::Key_Up))) {
    if (info_.dropped) Pick();
    else Open();
    return true;
  }
  if (!info_.dropped) return false;
  const int at = info_.highlight, page = std::max(1, info_.visibleItems - 1);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Pick(); break;
    case Qt::Key_Escape: Close(); break;
    case Qt::Key_Down: MoveMark(at < 0 ? 0 : at + 1); break;
    case Qt::Key_Up: MoveMark(at < 0 ? 0 : at - 1); break;
    case Qt::Key_PageDown: MoveMark(at + page); break;
    case Qt::Key_PageUp: MoveMark(std::max(0, at - page)); break;
    case Qt::Key_Home: MoveMark(0); break;
    case Qt::Key_End: MoveMark(Count() - 1); break;
    default: break;
  }
  return true;  // nothing reaches the dialog while the list is down
}

bool DropDown::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const bool left = event->type() == QEvent::MouseMove ? (mouse->buttons() & Qt::LeftButton) != 0
                                                           : mouse->button() == Qt::LeftButton;
      if (left) Stylus(event->type(), static_cast<QWidget*>(watched)->mapTo(dialog_, mouse->position().toPoint()));
      return true;
    }
    default: return false;
  }
}

QRect DropDown::Items() const {
  QRect items = ToRect(info_.listRect).adjusted(kBorder, kBorder, -kBorder, -kBorder);
  if (info_.scrollBar.right > info_.scrollBar.left) items.setRight(info_.scrollBar.left - 1);
  return items;
}

int DropDown::ItemAt(QPoint at) const {
  const QRect items = Items();
  if (!items.contains(at)) return -1;
  const int index = info_.topIndex + (at.y() - items.top()) / std::max(1, info_.itemHeight);
  return index < Count() ? index : -1;
}

// The stylus as the window system's combobox takes it while it holds the
// capture: the field opens the list, a drag into it marks, a lift on an item
// chooses it, the scroll bar scrolls, and a tap anywhere else closes it.
void DropDown::Stylus(QEvent::Type type, QPoint at) {
  const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (!info_.dropped) {
    if (down && ToRect(info_.fieldRect).contains(at)) {
      Open();
      tracking_ = true;
    }
    return;
  }
  const QRect bar = ToRect(info_.scrollBar), thumb = ToRect(info_.thumb);
  const QRect track(bar.left(), info_.upArrow.bottom, bar.width(), info_.downArrow.top - info_.upArrow.bottom);
  if (down) {
    if (bar.contains(at)) {
      if (ToRect(info_.upArrow).contains(at)) ScrollTo(info_.topIndex - 1);
      else if (ToRect(info_.downArrow).contains(at)) ScrollTo(info_.topIndex + 1);
      else if (thumb.contains(at)) thumbGrab_ = at.y() - thumb.top();
      else ScrollTo(info_.topIndex + (at.y() < thumb.top() ? -info_.visibleItems : info_.visibleItems));
    } else if (ToRect(info_.listRect).contains(at)) {
      if (int index = ItemAt(at); index >= 0) info_.highlight = index;
      tracking_ = true;
      LayOut();
    } else {
      Close();
    }
  } else if (type == QEvent::MouseMove) {
    if (thumbGrab_ >= 0) {
      const int room = track.height() - thumb.height(), range = Count() - info_.visibleItems;
      if (room > 0) ScrollTo(((at.y() - thumbGrab_ - track.top()) * range + room / 2) / room);
    } else if (tracking_) {
      // Dragged past the list's ends, the list scrolls along.
      const QRect items = Items();
      if (at.y() < items.top()) {
        ScrollTo(info_.topIndex - 1);
        info_.highlight = info_.topIndex;
      } else if (at.y() > items.bottom()) {
        ScrollTo(info_.topIndex + 1);
        info_.highlight = std::min(Count() - 1, info_.topIndex + info_.visibleItems - 1);
      } else if (int index = ItemAt(at); index >= 0) {
        info_.highlight = index;
      }
      LayOut();
    }
  } else {
    thumbGrab_ = -1;
    const int index = tracking_ ? ItemAt(at) : -1;
    tracking_ = false;
    if (index >= 0) {
      info_.highlight = index;
      Pick();
    }
  }
}

// Below the field, as many items high as there are up to kRows; above it
// when there is no room below; never past the dialog, which is the work area.
void DropDown::LayOut() {
  const QRect field = ToRect(info_.fieldRect);
  const int item = ItemHeight();
  info_.itemHeight = item;
  const int rows = std::clamp(Count(), 1, kRows);
  const int below = dialog_->height() - (field.bottom() + 1), above = field.top();
  int height = rows * item + 2 * kBorder;
  bool up = false;
  if (height > below) {
    up = height <= above || above > below;
    const int room = up ? above : below;
    if (height > room) height = std::max(1, (room - 2 * kBorder) / item) * item + 2 * kBorder;
  }
  const QRect list(field.left(), up ? field.top() - height : field.bottom() + 1, field.width(), height);
  info_.listRect = ToRECT(list);
  info_.visibleItems = std::max(1, (height - 2 * kBorder) / item);
  info_.topIndex = std::clamp(info_.topIndex, 0, std::max(0, Count() - info_.visibleItems));
  info_.scrollBar = info_.upArrow = info_.downArrow = info_.thumb = RECT{};
  if (Count() > info_.visibleItems) {
    // An arrow box at each end, the thumb in the track between.
    const QRect bar(list.right() - kBorder - GetSystemMetrics(SM_CXVSCROLL) + 1, list.top() + kBorder,
                    GetSystemMetrics(SM_CXVSCROLL), list.height() - 2 * kBorder);
    const int arrow = std::min(bar.width(), bar.height() / 3);
    const int track = bar.height() - 2 * arrow;
    const int length = std::max(arrow / 2, track * info_.visibleItems / Count());
    const int offset = (track - length) * info_.topIndex / std::max(1, Count() - info_.visibleItems);
    info_.scrollBar = ToRECT(bar);
    info_.upArrow = ToRECT(QRect(bar.left(), bar.top(), bar.width(), arrow));
    info_.downArrow = ToRECT(QRect(bar.left(), bar.bottom() + 1 - arrow, bar.width(), arrow));
    info_.thumb = ToRECT(QRect(bar.left(), bar.top() + arrow + offset, bar.width(), length));
  }
  // While the list is down the field shows the item marked in it.
  const int shown = info_.dropped && info_.highlight >= 0 ? info_.highlight : selection_;
  info_.text = shown >= 0 && shown < Count() ? info_.items[static_cast<size_t>(shown)] : std::u16string();
  info_.selection = selection_;
  info_.focused = info_.dropped;
  if (field_->geometry() != field) field_->setGeometry(field);
  field_->Sync(info_);
  list_->Sync(&info_);
}

}  // namespace host::qt

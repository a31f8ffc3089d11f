// The combobox: its items and selection, and the list it drops below (or
// above) its field, with the taps and keys that open, scroll, pick and close.
//
// Knowingly different: a combobox's window rectangle is the one it was
// given, dropped list included, and GetWindowRect reports all of it; the
// device reports only the closed field. Either way the height given by the
// template or by SetWindowPos is the dropped height, so layout code that
// reads the rectangle and writes it back keeps the list as high as it was.
#include "windows/model.h"

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

namespace {

bool IsList(DWORD style) { return (style & 0x3) == CBS_DROPDOWNLIST; }
int Count(const Window& w) { return static_cast<int>(w.items.size()); }

// The field is as high as the dialog's edits; an item a line of the dialog font.
int FieldHeight() { return DialogUnitsToPixelsY(12); }
int ItemHeight() { return DialogUnitsToPixelsY(9); }
constexpr int kBorder = 1;

// Keeps the text of a drop-down list equal to its selected item.
void SyncText(Window& w) {
  if (IsList(w.style)) w.text = w.selection >= 0 ? w.items[static_cast<size_t>(w.selection)] : std::u16string();
}

int FindItem(const Window& w, int start, const std::u16string& text, bool exact) {
  int count = Count(w);
  if (count == 0) return CB_ERR;
  int first = (start < 0 || start >= count) ? 0 : start + 1;
  for (int n = 0; n < count; ++n) {
    int i = (first + n) % count;
    const std::u16string& item = w.items[static_cast<size_t>(i)];
    if (exact ? EqualNoCase(item, text) : (item.size() >= text.size() && EqualNoCase(item.substr(0, text.size()), text))) {
      return i;
    }
  }
  return CB_ERR;
}

int Insert(Window& w, int index, const std::u16string& text) {
  int count = Count(w);
  if (index == -1) index = count;
  if (index < 0 || index > count) return CB_ERR;
  w.items.insert(w.items.begin() + index, text);
  w.itemData.insert(w.itemData.begin() + index, 0);
  if (w.selection >= index) ++w.selection;
  return index;
}

// The list's items from topIndex on (inside its border, left of the scroll bar).
RECT ItemsRect(const Window& w) {
  RECT r = ComboListRect(w);
  RECT items{r.left + kBorder, r.top + kBorder, r.right - kBorder, r.bottom - kBorder};
  if (Count(w) > ComboVisibleItems(w)) items.right -= GetSystemMetrics(SM_CXVSCROLL);
  return items;
}

RECT ScrollBarRect(const Window& w) {
  if (Count(w) <= ComboVisibleItems(w)) return RECT{};
  RECT r = ComboListRect(w);
  return RECT{r.right - kBorder - GetSystemMetrics(SM_CXVSCROLL), r.top + kBorder, r.right - kBorder, r.bottom - kBorder};
}

// The scroll bar: an arrow box at each end, the thumb in the track between.
struct Bar {
  RECT up, down, track, thumb;
};
Bar BarParts(const Window& w) {
  RECT bar = ScrollBarRect(w);
  const int arrow = std::min<int>(bar.right - bar.left, (bar.bottom - bar.top) / 3);
  Bar b{{bar.left, bar.top, bar.right, bar.top + arrow},
        {bar.left, bar.bottom - arrow, bar.right, bar.bottom},
        {bar.left, bar.top + arrow, bar.right, bar.bottom - arrow},
        {}};
  const int count = Count(w), visible = ComboVisibleItems(w);
  const int track = b.track.bottom - b.track.top;
  if (count > visible && track > 0) {
    const int length = std::max(arrow / 2, track * visible / count);
    const int offset = (track - length) * w.topIndex / std::max(1, count - visible);
    b.thumb = {bar.left, b.track.top + offset, bar.right, b.track.top + offset + length};
  }
  return b;
}

void ScrollTo(Window& w, int top) { w.topIndex = std::clamp(top, 0, std::max(0, Count(w) - ComboVisibleItems(w))); }

// Scrolls the list so that `index` shows.
void Reveal(Window& w, int index) {
  if (index < 0) return;
  const int visible = ComboVisibleItems(w);
  if (index < w.topIndex) ScrollTo(w, index);
  else if (index >= w.topIndex + visible) ScrollTo(w, index - visible + 1);
}

// The item under a screen point of the items' area; -1 outside it.
int ItemAt(const Window& w, POINT p) {
  RECT items = ItemsRect(w);
  if (!Contains(items, p)) return -1;
  int index = w.topIndex + (p.y - items.top) / ItemHeight();
  return index < Count(w) ? index : -1;
}

POINT ToScreen(const Window& w, LPARAM lParam) {
  RECT c = ClientScreenRect(w);
  return POINT{c.left + SignedX(lParam), c.top + SignedY(lParam)};
}

void Command(HWND hWnd, WORD code) { SendCommand(hWnd, code); }

// The user moved the selection (a key or the list): the parent hears of it.
void UserSelect(HWND hWnd, int index) {
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w || index < 0 || index >= Count(*w) || index == w->selection) return;
    w->selection = index;
    SyncText(*w);
    if (w->dropped) {
      w->highlight = index;
      Reveal(*w, index);
    }
  }
  Notify(hWnd, WindowChange::Selection);
  Command(hWnd, CBN_SELCHANGE);
}

bool Dropped(HWND hWnd) {
  Lock lock = Locked();
  Window* w = Find(hWnd);
  return w && w->dropped;
}

// Drops the list: the parent hears first, as the device tells it before
// the list shows. The combobox takes the stylus while the list is down.
void Open(HWND hWnd) {
  if (Dropped(hWnd) || !IsWindowEnabled(hWnd)) return;
  Command(hWnd, CBN_DROPDOWN);
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return;
    w->dropped = true;
    w->selectionAtDrop = w->selection;
    w->highlight = w->selection;
    ScrollTo(*w, w->topIndex);
    Reveal(*w, w->selection);
  }
  SetCapture(hWnd);
  Notify(hWnd, WindowChange::Items);
}

// Closes the list; `ok` says whether the user chose (CBN_SELENDOK) or left
// it (CBN_SELENDCANCEL).
void Close(HWND hWnd, bool ok) {
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w || !w->dropped) return;
    w->dropped = false;
    w->tracking = false;
    w->thumbGrab = -1;
    w->highlight = -1;
  }
  if (GetCapture() == hWnd) ReleaseCapture();
  Notify(hWnd, WindowChange::Items);
  Command(hWnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  Command(hWnd, CBN_CLOSEUP);
}

// The item marked in the list becomes the selection, and the list closes.
void Pick(HWND hWnd) {
  int index = -1;
  {
    Lock lock = Locked();
    if (Window* w = Find(hWnd)) index = w->highlight;
  }
  UserSelect(hWnd, index);
  Close(hWnd, true);
}

// Escape: the selection goes back to what it was when the list dropped.
void Cancel(HWND hWnd) {
  int before = -1;
  {
    Lock lock = Locked();
    if (Window* w = Find(hWnd)) before = w->selectionAtDrop;
  }
  if (before >= 0) UserSelect(hWnd, before);
  Close(hWnd, false);
}

LRESULT OnMouse(HWND hWnd, UINT message, LPARAM lParam) {
  enum { Nothing, Redraw, Open_, Pick_, Leave } what = Nothing;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return 0;
    const POINT p = ToScreen(*w, lParam);
    const bool down = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    if (!w->dropped) {
      if (down) what = Open_;
    } else if (down) {
      Bar bar = BarParts(*w);
      const int visible = ComboVisibleItems(*w);
      if (Contains(ScrollBarRect(*w), p)) {
        if (Contains(bar.up, p)) ScrollTo(*w, w->topIndex - 1);
        else if (Contains(bar.down, p)) ScrollTo(*w, w->topIndex + 1);
        else if (Contains(bar.thumb, p)) w->thumbGrab = p.y - bar.thumb.top;
        else ScrollTo(*w, w->topIndex + (p.y < bar.thumb.top ? -visible : visible));
        what = Redraw;
      } else if (Contains(ComboListRect(*w), p)) {
        int index = ItemAt(*w, p);
        if (index >= 0) w->highlight = index;
        w->tracking = true;
        what = Redraw;
      } else {
        // A tap on the field or anywhere else closes the list, choosing nothing.
        what = Leave;
      }
    } else if (message == WM_MOUSEMOVE) {
      if (w->thumbGrab >= 0) {
        Bar bar = BarParts(*w);
        const int track = (bar.track.bottom - bar.track.top) - (bar.thumb.bottom - bar.thumb.top);
        const int range = Count(*w) - ComboVisibleItems(*w);
        if (track > 0) ScrollTo(*w, ((p.y - w->thumbGrab - bar.track.top) * range + track / 2) / track);
        what = Redraw;
      } else if (w->tracking) {
        // Dragged past the list's ends, the list scrolls along.
        RECT items = ItemsRect(*w);
        if (p.y < items.top) ScrollTo(*w, w->topIndex - 1), w->highlight = w->topIndex;
        else if (p.y >= items.bottom) ScrollTo(*w, w->topIndex + 1), w->highlight = std::min(Count(*w) - 1, w->topIndex + ComboVisibleItems(*w) - 1);
        else if (int index = ItemAt(*w, p); index >= 0) w->highlight = index;
        what = Redraw;
      }
    } else if (message == WM_LBUTTONUP) {
      w->thumbGrab = -1;
      // Lifted over an item (after a tap on it, or a drag from the field), the item is chosen.
      if (w->tracking && ItemAt(*w, p) >= 0) {
        w->highlight = ItemAt(*w, p);
        what = Pick_;
      }
      w->tracking = false;
    }
  }
  switch (what) {
    case Open_:
      if (GetFocus() != hWnd) SetFocus(hWnd);
      if (GetFocus() != hWnd) return 0;
      Open(hWnd);
      {
        // The stylus that opened the list may drag into it and lift on an item.
        Lock lock = Locked();
        if (Window* w = Find(hWnd)) w->tracking = w->dropped;
      }
      return 0;
    case Pick_: Pick(hWnd); return 0;
    case Leave: Close(hWnd, false); return 0;
    case Redraw: Notify(hWnd, WindowChange::Selection); return 0;
    case Nothing: return 0;
  }
  return 0;
}

LRESULT OnKey(HWND hWnd, UINT message, UINT vk) {
  const bool dropped = Dropped(hWnd);
  // F4, and Alt with an arrow, open and close the list.
  if ((message == WM_KEYDOWN && vk == VK_F4) || (message == WM_SYSKEYDOWN && (vk == VK_DOWN || vk == VK_UP))) {
    if (dropped) Pick(hWnd);
    else Open(hWnd);
    return 0;
  }
  if (message != WM_KEYDOWN) return 0;
  if (dropped && vk == VK_RETURN) {
    Pick(hWnd);
    return 0;
  }
  if (dropped && vk == VK_ESCAPE) {
    Cancel(hWnd);
    return 0;
  }
  int next = -1;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w || w->items.empty()) return 0;
    const int page = dropped ? std::max(1, ComboVisibleItems(*w) - 1) : 1;
    const int at = w->selection;
    switch (vk) {
      case VK_DOWN: next = at < 0 ? 0 : at + 1; break;
      case VK_UP: next = at < 0 ? 0 : at - 1; break;
      case VK_NEXT: next = at + page; break;
      case VK_PRIOR: next = at - page; break;
      case VK_HOME: next = 0; break;
      case VK_END: next = Count(*w) - 1; break;
      default: return 0;
    }
    next = std::clamp(next, 0, Count(*w) - 1);
  }
  UserSelect(hWnd, next);
  return 0;
}

// A drop-down's own field takes typed text. A drop-down list takes none: a
// letter selects the next item that begins with it.
LRESULT OnChar(HWND hWnd, WCHAR ch) {
  bool list = false;
  int found = CB_ERR;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return 0;
    list = IsList(w->style);
    if (list) {
      if (ch < 0x20) return 0;
      found = FindItem(*w, w->selection, std::u16string(1, ch), false);
    } else {
      // Control characters are no text (DEL is Ctrl+Backspace).
      if ((ch < 0x20 && ch != u'\b') || ch == 0x7F) return 0;
      if (ch != u'\b') w->text.push_back(ch);
      else if (!w->text.empty()) w->text.pop_back();
    }
  }
  if (list) {
    if (found != CB_ERR) UserSelect(hWnd, found);
    return 0;
  }
  Notify(hWnd, WindowChange::Text);
  SendCommand(hWnd, CBN_EDITCHANGE);
  return 0;
}

}  // namespace

namespace host::windows::internal {

RECT ComboFieldRect(const Window& w) {
  RECT r = ScreenRect(w);
  r.bottom = r.top + std::min<int>(r.bottom - r.top, FieldHeight());
  return r;
}

int ComboVisibleItems(const Window& w) {
  RECT r = ComboListRect(w);
  return std::max(1, static_cast<int>(r.bottom - r.top - 2 * kBorder) / ItemHeight());
}

// Below the field, as high as the window's height less the field's, cut to
// whole items and to the items there are; above the field when there is no
// room below; always inside the work area.
RECT ComboListRect(const Window& w) {
  const RECT field = ComboFieldRect(w);
  const RECT work = WorkArea();
  const int whole = static_cast<int>(ScreenRect(w).bottom - field.bottom);
  const int rows = std::max(1, std::min(std::max(1, Count(w)), (whole - 2 * kBorder) / ItemHeight()));
  const int below = static_cast<int>(work.bottom - field.bottom), above = static_cast<int>(field.top - work.top);
  int height = rows * ItemHeight() + 2 * kBorder;
  bool up = false;
  if (height > below) {
    up = height <= above || above > below;
    const int room = up ? above : below;
    if (height > room) height = std::max(1, (room - 2 * kBorder) / ItemHeight()) * ItemHeight() + 2 * kBorder;
  }
  RECT r{field.left, up ? field.top - height : field.bottom, field.right, up ? field.top : field.bottom + height};
  // Sideways too the list stays on the screen.
  const LONG shift = r.right > work.right ? work.right - r.right : (r.left < work.left ? work.left - r.left : 0);
  r.left += shift;
  r.right += shift;
  return r;
}

void FillComboInfo(const Window& w, WindowInfo& info) {
  info.fieldRect = ComboFieldRect(w);
  info.dropped = w.dropped;
  info.listRect = ComboListRect(w);
  info.topIndex = w.topIndex;
  info.itemHeight = ItemHeight();
  info.visibleItems = ComboVisibleItems(w);
  info.highlight = w.highlight;
  info.scrollBar = ScrollBarRect(w);
  if (info.scrollBar.right > info.scrollBar.left) {
    Bar bar = BarParts(w);
    info.upArrow = bar.up;
    info.downArrow = bar.down;
    info.thumb = bar.thumb;
  }
}

LRESULT CALLBACK ComboBoxProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: return OnMouse(hWnd, message, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return OnKey(hWnd, message, static_cast<UINT>(wParam));
    case WM_CHAR: return OnChar(hWnd, static_cast<WCHAR>(wParam));
    case WM_KILLFOCUS:
      // The list never stays down when the focus leaves.
      Close(hWnd, false);
      return 0;
    case WM_ENABLE:
      if (!wParam) Close(hWnd, false);
      return 0;
    case CB_SHOWDROPDOWN:
      if (wParam) Open(hWnd);
      else Close(hWnd, false);
      return TRUE;
    default: break;
  }
  WindowChange change = WindowChange::Items;
  LRESULT result = 0;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return 0;
    auto text = [&] { return FromPointer(reinterpret_cast<LPCWSTR>(lParam)); };
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    int count = Count(*w);
    switch (message) {
      case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | (IsList(w->style) ? 0 : DLGC_HASSETSEL);
        // Enter and Escape close a dropped list instead of ending the dialog.
        auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (w->dropped && msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
            (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
          code |= DLGC_WANTMESSAGE;
        return code;
      }
      case CB_ADDSTRING: {
        int at = -1;
        if (w->style & CBS_SORT) {
          std::u16string s = text();
          at = static_cast<int>(std::upper_bound(w->items.begin(), w->items.end(), s,
                                                 [](const std::u16string& a, const std::u16string& b) {
                                                   return CompareNoCase(a, b) < 0;
                                                 }) -
                                w->items.begin());
        }
        result = Insert(*w, at, text());
        SyncText(*w);
        break;
      }
      case CB_INSERTSTRING:
        result = Insert(*w, index, text());
        if (result == CB_ERR) return CB_ERR;
        SyncText(*w);
        break;
      case CB_DELETESTRING:
        if (index < 0 || index >= count) return CB_ERR;
        w->items.erase(w->items.begin() + index);
        w->itemData.erase(w->itemData.begin() + index);
        if (w->selection == index) w->selection = -1;
        else if (w->selection > index) --w->selection;
        if (w->highlight >= count - 1) w->highlight = -1;
        ScrollTo(*w, w->topIndex);
        SyncText(*w);
        result = count - 1;
        break;
      case CB_RESETCONTENT:
        w->items.clear();
        w->itemData.clear();
        w->selection = w->highlight = -1;
        w->topIndex = 0;
        SyncText(*w);
        result = CB_OKAY;
        break;
      case CB_GETCOUNT:
        return count;
      case CB_GETCURSEL:
        return w->selection >= 0 ? w->selection : CB_ERR;
      case CB_SETCURSEL:
        // An index out of range (or -1) clears the selection and gives CB_ERR.
        w->selection = (index >= 0 && index < count) ? index : -1;
        SyncText(*w);
        if (w->dropped) w->highlight = w->selection, Reveal(*w, w->selection);
        change = WindowChange::Selection;
        result = w->selection >= 0 ? w->selection : CB_ERR;
        break;
      case CB_GETLBTEXT:
        if (index < 0 || index >= count || !lParam) return CB_ERR;
        {
          const std::u16string& item = w->items[static_cast<size_t>(index)];
          auto* out = reinterpret_cast<WCHAR*>(lParam);
          std::copy(item.begin(), item.end(), out);
          out[item.size()] = 0;
          return static_cast<LRESULT>(item.size());
        }
      case CB_GETLBTEXTLEN:
        if (index < 0 || index >= count) return CB_ERR;
        return static_cast<LRESULT>(w->items[static_cast<size_t>(index)].size());
      case CB_FINDSTRING:
      case CB_FINDSTRINGEXACT:
        return FindItem(*w, index, text(), message == CB_FINDSTRINGEXACT);
      case CB_SELECTSTRING: {
        int found = FindItem(*w, index, text(), false);
        if (found == CB_ERR) return CB_ERR;
        w->selection = found;
        SyncText(*w);
        change = WindowChange::Selection;
        result = found;
        break;
      }
      case CB_GETITEMDATA:
        if (index < 0 || index >= count) return CB_ERR;
        return w->itemData[static_cast<size_t>(index)];
      case CB_SETITEMDATA:
        if (index < 0 || index >= count) return CB_ERR;
        w->itemData[static_cast<size_t>(index)] = lParam;
        return TRUE;
      case CB_GETDROPPEDSTATE:
        return w->dropped ? TRUE : FALSE;
      case CB_GETDROPPEDCONTROLRECT: {
        // The field and its list as they stand dropped, screen pixels.
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out) return CB_ERR;
        RECT field = ComboFieldRect(*w), list = ComboListRect(*w);
        *out = RECT{std::min(field.left, list.left), std::min(field.top, list.top), std::max(field.right, list.right),
                    std::max(field.bottom, list.bottom)};
        return CB_OKAY;
      }
      case CB_GETITEMHEIGHT:
        // -1: the field.
        return index == -1 ? ComboFieldRect(*w).bottom - ComboFieldRect(*w).top : ItemHeight();
      case CB_GETTOPINDEX:
        return w->topIndex;
      case CB_SETTOPINDEX:
        if (index < 0 || index >= count) return CB_ERR;
        ScrollTo(*w, index);
        change = WindowChange::Selection;
        result = CB_OKAY;
        break;
      case WM_SETTEXT:
        if (IsList(w->style)) {
          // A drop-down list shows only its items: the text selects the
          // item it names, if any.
          int found = FindItem(*w, -1, text(), false);
          if (found == CB_ERR) return CB_ERR;
          w->selection = found;
          SyncText(*w);
          change = WindowChange::Selection;
          result = TRUE;
          break;
        }
        w->text = text();
        change = WindowChange::Text;
        result = TRUE;
        break;
      default:
        lock.unlock();
        return DefWindowProcW(hWnd, message, wParam, lParam);
    }
  }
  Notify(hWnd, change);
  return result;
}

}  // namespace host::windows::internal

namespace host::windows {

HWND DroppedComboBox() {
  Lock lock = Locked();
  for (auto& [handle, w] : S().windows) {
    if (w->kind == ControlKind::ComboBox && w->dropped) return handle;
  }
  return nullptr;
}

}  // namespace host::windows

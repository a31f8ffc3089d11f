// The window system's entries that read resources: dialogs from template
// resources or templates in memory, and menus from menu resources.
#include "windows/model.h"

#include "resources/host_resources.h"

#include <cstring>

using namespace host::windows;
using namespace host::windows::internal;
namespace res = host::resources;

namespace {

// Turns dialog and menu resources into dialogs and menus. Bytes come from a module by type and
// name, or from a template in memory whose size is measured first. The resource parser reads them
// into plain structures, which go to the FromTemplate functions for dialogs or to Build for menus.
// A failure sets the last error and creates nothing.
constexpr WORD kDialogType = 5;  // RT_DIALOG
constexpr WORD kMenuType = 4;    // RT_MENU

// Copies the bytes rather than casting the pointer, so the address needs no alignment.
WORD Word(const BYTE* p) {
  WORD w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Skips a name-or-ordinal field: 0 (none), 0xFFFF and a word, or a string.
const BYTE* SkipSzOrOrd(const BYTE* p) {
  WORD first = Word(p);
  // An ordinal is the marker and one more word, 4 bytes in all. For an absent field the loop below
  // stops at once, and only its zero word is skipped.
  if (first == 0xFFFF) return p + 4;
  while (Word(p) != 0) p += 2;
  return p + 2;
}

// Steps over the terminating zero as well, so an empty string takes 2 bytes.
const BYTE* SkipString(const BYTE* p) {
  while (Word(p) != 0) p += 2;
  return p + 2;
}

// The size of a DLGTEMPLATE or DLGTEMPLATEEX in memory, walked as the
// resource lays it out, so that the parser gets a bounded span.
size_t TemplateSize(const BYTE* start) {
  const BYTE* p = start;
  // The extended form opens with version 1 and the signature 0xFFFF, where the plain form has its
  // style. The two headers differ in size and in the offsets of style and item count.
  bool extended = Word(p) == 1 && Word(p + 2) == 0xFFFF;
  DWORD style;
  WORD count;
  if (extended) {
    std::memcpy(&style, p + 12, 4);
    count = Word(p + 16);
    p += 26;
  } else {
    std::memcpy(&style, p, 4);
    count = Word(p + 8);
    p += 18;
  }
  p = SkipSzOrOrd(p);  // menu
  p = SkipSzOrOrd(p);  // class
  p = SkipString(p);   // caption
  // The font fields exist only with this style. The plain form stores just a point size, the
  // extended one also weight, italic and character set, before the face name.
  if (style & DS_SETFONT) {
    p += extended ? 6 : 2;
    p = SkipString(p);
  }
  // An item ending at offset 50 puts the next one at 52, while one ending at 52 needs no padding.
  // Nothing is added after the last item.
  for (WORD i = 0; i < count; ++i) {
    // Items start on a DWORD boundary of the template.
    p = start + ((static_cast<size_t>(p - start) + 3) & ~size_t{3});
    p += extended ? 24 : 18;
    p = SkipSzOrOrd(p);  // class
    p = SkipSzOrOrd(p);  // text
    WORD extra = Word(p);
    p += 2 + extra;
  }
  return static_cast<size_t>(p - start);
}

// The pointer comes without a length, so the span's end is worked out from the template's own
// counts and strings. The caller must pass a complete template.
bool ParseInMemory(LPCDLGTEMPLATEW dialog, res::DialogTemplate& out) {
  if (!dialog) return Fail(ERROR_INVALID_PARAMETER);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dialog);
  const std::span<const BYTE> whole(bytes, TemplateSize(bytes));
  std::string error;
  if (!res::ParseDialogTemplate(whole, out, error)) return Fail(ERROR_INVALID_DATA);
  return true;
}

// The last error tells a missing resource from one that is there but can't be parsed.
bool ParseResource(HINSTANCE instance, LPCWSTR name, res::DialogTemplate& out) {
  auto bytes = res::Find(instance, res::ResId::FromPointer(MAKEINTRESOURCE(kDialogType)), res::ResId::FromPointer(name));
  if (!bytes) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  std::string error;
  if (!res::ParseDialogTemplate(*bytes, out, error)) return Fail(ERROR_INVALID_DATA);
  return true;
}

// Calls itself for nested popups. Only the outermost call can make a menu bar; the levels below
// are popup menus.
HMENU Build(const std::vector<res::MenuItem>& items, bool popup) {
  HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
  for (const auto& item : items) {
    if (item.flags & MF_POPUP) {
      // The submenu is built first because its handle takes the place of the item's id in
      // AppendMenuW.
      HMENU sub = Build(item.children, true);
      AppendMenuW(menu, item.flags, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
    } else if ((item.flags & MF_SEPARATOR) || (item.id == 0 && item.text.empty())) {
      // A resource separator is an empty item with id 0.
      AppendMenuW(menu, MF_SEPARATOR | (item.flags & ~static_cast<UINT>(MF_POPUP)), 0, nullptr);
    } else {
      AppendMenuW(menu, item.flags, item.id, item.text.c_str());
    }
  }
  return menu;
}

}  // namespace

// Returns -1 when the template can't be had, which keeps this failure apart from a dialog that
// ended with 0.
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  res::DialogTemplate dialog;
  if (!ParseResource(hInstance, lpTemplateName, dialog)) return -1;
  return DialogBoxFromTemplate(hInstance, dialog, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  res::DialogTemplate dialog;
  if (!ParseInMemory(hDialogTemplate, dialog)) return -1;
  return DialogBoxFromTemplate(hInstance, dialog, hWndParent, lpDialogFunc, dwInitParam);
}

// The modeless counterpart: a failure gives a null handle instead of -1.
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  res::DialogTemplate dialog;
  if (!ParseResource(hInstance, lpTemplateName, dialog)) return nullptr;
  return CreateDialogFromTemplate(hInstance, dialog, hWndParent, lpDialogFunc, dwInitParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  res::DialogTemplate dialog;
  if (!ParseInMemory(lpTemplate, dialog)) return nullptr;
  return CreateDialogFromTemplate(hInstance, dialog, hWndParent, lpDialogFunc, dwInitParam);
}

// The top level is built as a menu bar, not a popup.
HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
  auto bytes = res::Find(hInstance, res::ResId::FromPointer(MAKEINTRESOURCE(kMenuType)), res::ResId::FromPointer(lpMenuName));
  if (!bytes) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  std::vector<res::MenuItem> items;
  std::string error;
  if (!res::ParseMenuTemplate(*bytes, items, error)) return Fail(ERROR_INVALID_DATA), nullptr;
  return Build(items, false);
}

namespace host::windows {

// Without a module the program counts as high-resolution aware. The work runs on the
// user-interface thread because a change moves windows.
void SetProgramModule(HINSTANCE module) {
  if (!IsUiThread()) return OnUi([&] { SetProgramModule(module); });
  // The marker's presence is what counts; its value is 1 by convention.
  const bool aware = !module || res::Find(module, res::ResId::FromPointer(u"CEUX"),
                                          res::ResId::FromPointer(u"HI_RES_AWARE")).has_value();
  SetProgramHighResolution(aware);
}

}  // namespace host::windows

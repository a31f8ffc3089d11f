// Window classes: registering, unregistering and reading them. The
// built-in classes are the model's from the start.
#include "windows/model.h"

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

ATOM RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) return Fail(ERROR_INVALID_PARAMETER), 0;
  Lock lock = Locked();
  if (IS_INTRESOURCE(lpWndClass->lpszClassName)) return Fail(ERROR_INVALID_PARAMETER), 0;
  if (FindClass(lpWndClass->lpszClassName)) return Fail(ERROR_CLASS_ALREADY_EXISTS), 0;
  WindowClass c;
  c.name = lpWndClass->lpszClassName;
  c.atom = S().nextAtom++;
  c.proc = lpWndClass->lpfnWndProc;
  c.instance = lpWndClass->hInstance;
  c.style = lpWndClass->style;
  c.wndExtra = std::max(0, lpWndClass->cbWndExtra);
  c.icon = lpWndClass->hIcon;
  c.cursor = lpWndClass->hCursor;
  S().classes.push_back(c);
  return c.atom;
}

BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
  Lock lock = Locked();
  WindowClass* c = FindClass(lpClassName);
  if (!c || c->builtIn) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  for (auto& [h, w] : S().windows) {
    if (EqualNoCase(w->className, c->name)) return Fail(ERROR_CLASS_ALREADY_EXISTS);  // the class has windows
  }
  std::erase_if(S().classes, [&](const WindowClass& x) { return &x == c; });
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass) {
  if (!lpWndClass) return Fail(ERROR_INVALID_PARAMETER);
  Lock lock = Locked();
  WindowClass* c = FindClass(lpClassName);
  if (!c) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  *lpWndClass = WNDCLASSW{};
  lpWndClass->style = c->style;
  lpWndClass->lpfnWndProc = c->proc;
  lpWndClass->cbWndExtra = c->wndExtra;
  lpWndClass->hInstance = c->instance;
  lpWndClass->hIcon = c->icon;
  lpWndClass->hCursor = c->cursor;
  lpWndClass->lpszClassName = lpClassName;
  return TRUE;
}

int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  std::u16string name;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
    name = w->className;
  }
  if (nMaxCount <= 0) return 0;
  return static_cast<int>(CopyText(name, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpClassName)));
}

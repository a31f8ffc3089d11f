// The class library for Windows CE (MFC-style): windows, the application,
// dialogs with their data exchange and message maps, controls, threads, the
// application message box and the wait cursor.
#pragma once

#include "windows.h"
#include "afxstr.h"

#include <cstddef>
#include <type_traits>
#include <vector>

class CCmdTarget;
class CWnd;
class CWinThread;
class CWinApp;
class CDialog;
class CDataExchange;

#define afx_msg
#define AFXAPI

// Ids of the class library's own windows.
#define AFX_IDW_TOOLBAR 0xE800
// The string that names the application, when a program defines one.
#define AFX_IDS_APP_TITLE 0xE000

// Code of a WM_COMMAND that comes from a menu or an accelerator, not a control.
#define CN_COMMAND 0

// Windows CE thread priorities (0 is the highest); winbase.h may have them.
#ifndef THREAD_PRIORITY_NORMAL
#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#endif
#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x00000004
#endif

// ---- Exceptions the class library raises besides those of afxstr.h ----

// An operation the class library cannot do (a control id the dialog lacks,
// a window already attached to another object).
class CNotSupportedException : public CException {};
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
// Data exchange gave up; the user has already been told.
class CUserException : public CException {};
[[noreturn]] void AFXAPI AfxThrowUserException();

// ---- Message maps ----
//
// A map is a table of entries, searched in order, then the base class's map.
// Each entry holds a thunk instantiated for its handler, so handlers keep
// their own types: no pointer-to-member is ever cast to another signature.

typedef LRESULT (*AFX_PMSGTHUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message; 0 ends the table
  UINT nCode;     // WM_COMMAND: notification code (CN_COMMAND for menus)
  UINT nID;       // WM_COMMAND: first id of the range
  UINT nLastID;   // WM_COMMAND: last id of the range
  AFX_PMSGTHUNK pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace afx_detail {

template <class>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using type = C;
};

// `Map` is the class whose map holds the entry; the handler may belong to it
// or to one of its bases, and the target object is always a `Map` (or more).
template <class Map, auto F>
LRESULT ThunkVoid(CCmdTarget* target, WPARAM, LPARAM) {
  using C = typename MemberOf<decltype(F)>::type;
  static_assert(std::is_base_of_v<C, Map>, "handler is not a member of the map's class");
  (static_cast<C*>(static_cast<Map*>(target))->*F)();
  return 0;
}

template <class Map, auto F>
LRESULT ThunkSize(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
  using C = typename MemberOf<decltype(F)>::type;
  static_assert(std::is_base_of_v<C, Map>, "handler is not a member of the map's class");
  (static_cast<C*>(static_cast<Map*>(target))->*F)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
  return 0;
}

template <class Map, auto F>
LRESULT ThunkSettingChange(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
  using C = typename MemberOf<decltype(F)>::type;
  static_assert(std::is_base_of_v<C, Map>, "handler is not a member of the map's class");
  (static_cast<C*>(static_cast<Map*>(target))->*F)(static_cast<UINT>(wParam), reinterpret_cast<LPCTSTR>(lParam));
  return 0;
}

}  // namespace afx_detail

#define DECLARE_MESSAGE_MAP()                    \
 protected:                                      \
  static const AFX_MSGMAP* GetThisMessageMap();  \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    typedef theClass ThisClass;                                                     \
    typedef baseClass TheBaseClass;                                                 \
    static_cast<void>(sizeof(ThisClass));                                           \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {
#define END_MESSAGE_MAP()                                                            \
  {0, 0, 0, 0, nullptr}                                                              \
  }                                                                                  \
  ;                                                                                  \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
  return &messageMap;                                                                \
  }

// memberFxn is a pointer to member: &CMyDialog::OnApply.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), &afx_detail::ThunkVoid<ThisClass, memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) \
  {WM_COMMAND, (WORD)BN_CLICKED, (WORD)(id), (WORD)(id), &afx_detail::ThunkVoid<ThisClass, memberFxn>},
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (WORD)(wNotifyCode), (WORD)(id), (WORD)(id), &afx_detail::ThunkVoid<ThisClass, memberFxn>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &afx_detail::ThunkVoid<ThisClass, &ThisClass::OnDestroy>},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, &afx_detail::ThunkSize<ThisClass, &ThisClass::OnSize>},
#define ON_WM_SETTINGCHANGE() \
  {WM_SETTINGCHANGE, 0, 0, 0, &afx_detail::ThunkSettingChange<ThisClass, &ThisClass::OnSettingChange>},

// ---- Objects ----

class CObject {
 public:
  virtual ~CObject() = default;

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

class CCmdTarget : public CObject {
 public:
  // Routes a command (WM_COMMAND id and code) through the message maps.
  virtual BOOL OnCmdMsg(UINT nID, int nCode);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first entry for (message, code, id) in this class's map or a base's.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
};

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  // An attached window that still exists is destroyed with its object.
  ~CWnd() override;

  HWND m_hWnd = nullptr;

  // Insert-after positions for SetWindowPos.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object attached to hWnd, or a temporary one kept until the window
  // goes; null for a null handle.
  static CWnd* FromHandle(HWND hWnd);
  // The object attached to hWnd, or null.
  static CWnd* FromHandlePermanent(HWND hWnd);
  // FALSE when this object already has a window, hWndNew is not a window or
  // it is attached to another object.
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd) { return Attach(hWnd); }

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;

  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  BOOL ShowWindow(int nCmdShow);
  BOOL EnableWindow(BOOL bEnable = TRUE);
  CWnd* SetFocus();
  CWnd* GetParent() const;
  int GetDlgCtrlID() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;

  CWnd* GetDlgItem(int nID) const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;

  // WM_SETICON; returns the previous icon of that size.
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);

  virtual BOOL DestroyWindow();

  // Dispatch: the message map, then the default handling.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

 protected:
  // The default handling of the message being dispatched.
  LRESULT Default();
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);

  DECLARE_MESSAGE_MAP()

 private:
  explicit CWnd(HWND pseudo);
};

// ---- Threads and the application ----

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  CWnd* m_pMainWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;  // the object deletes itself when its thread ends
  // There are no kernel handles on this host; the id is unique per thread.
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  MSG m_msgCur{};  // the message the thread's loop is dispatching

  // Starts the thread (held until ResumeThread with CREATE_SUSPENDED).
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  // Releases a suspended thread; returns the previous suspend count, or
  // (DWORD)-1 when the thread was not suspended.
  DWORD ResumeThread();
  // Recorded only: the host's scheduler gets no priorities.
  BOOL SetThreadPriority(int nPriority);
  int GetThreadPriority() const;
  CWnd* GetMainWnd() const { return m_pMainWnd; }

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual void Delete();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  struct Start;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
  int m_nPriority = THREAD_PRIORITY_NORMAL;
  Start* m_start = nullptr;
  static void Entry(CWinThread* thread, Start* start);
};

class CWinApp : public CWinThread {
 public:
  // Exactly one application object exists; constructing a second one ends the
  // process with a message. Without a name the application is named after
  // its title string, else after the executable without its extension.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  // What WinMain's lpCmdLine holds: the command line after the program's name,
  // arguments separated by blanks and quoted where they need it; "" for none.
  LPTSTR m_lpCmdLine = nullptr;

  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadIcon(LPCTSTR lpszResourceName) const;

  // Nested spans: the cursor is the wait cursor while any is open.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();
  virtual void DoWaitCursor(int nCode);  // 1 begin, -1 end, 0 restore
  int WaitCursorCount() const { return m_nWaitCursorCount; }

  // The application message box: modal over the main window, captioned with
  // the application's name.
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  BOOL InitInstance() override;
  int Run() override;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  friend class CWinAppAccess;
  int m_nWaitCursorCount = 0;
  HCURSOR m_hcurWaitCursorRestore = nullptr;  // the cursor before the outer span
  CString m_appName;
  CString m_exeName;
  CString m_cmdLine;
};

CWinApp* AFXAPI AfxGetApp();
CWnd* AFXAPI AfxGetMainWnd();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
LPCTSTR AFXAPI AfxGetAppName();

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// Starts a worker running pfnThreadProc(pParam). The returned object deletes
// itself when the procedure returns (unless m_bAutoDelete is cleared while it
// is held with CREATE_SUSPENDED); null when the thread could not start.
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                  int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                  DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

// Shows the wait cursor for its own lifetime.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  void Restore();

 private:
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// ---- Dialogs ----

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls -> members
  CWnd* m_pDlgWnd;

  // The dialog's child window nIDC; raises CNotSupportedException when the
  // dialog has none.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Gives up the exchange (CUserException); UpdateData then returns FALSE.
  [[noreturn]] void Fail();
};

// Attaches rControl to the dialog's child window nIDC. A member that already
// has a window (a second UpdateData(FALSE)) is left as it is.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

INT_PTR CALLBACK AfxDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Runs the dialog from its template resource (AfxGetResourceHandle) until
  // EndDialog. Returns the result given to EndDialog, or -1 when the template
  // is missing or the dialog could not be created.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  // Base initialisation: the full-screen sizing of the Windows Mobile shell,
  // then UpdateData(FALSE). Returns TRUE (focus to the first control).
  virtual BOOL OnInitDialog();

  // Whether OnInitDialog makes the dialog full-screen (Windows Mobile: yes).
  BOOL m_bFullScreen = TRUE;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual void OnOK();
  virtual void OnCancel();

  DECLARE_MESSAGE_MAP()

 private:
  friend void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
  friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
  void DetachAll();

  UINT m_nIDTemplate = 0;
  CString m_templateName;
  CWnd* m_pParentWnd = nullptr;
  std::vector<HWND> m_exchanged;  // windows of the members DDX_Control attached
};

// ---- Controls ----

class CButton : public CWnd {
 public:
  int GetCheck() const;
  void SetCheck(int nCheck);
};

class CEdit : public CWnd {
 public:
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void LimitText(int nChars = 0);
};

class CComboBox : public CWnd {
 public:
  // Each returns what the control's message returns (CB_ERR on failure).
  int AddString(LPCTSTR lpszString);
  int SetCurSel(int nSelect);
  int GetCurSel() const;
  int GetCount() const;
  int GetLBText(int nIndex, CString& rString) const;
  void ResetContent();
};

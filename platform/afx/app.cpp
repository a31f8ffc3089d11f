// The application object, threads, the application message box and the
// wait cursor.
#include <afxwin.h>

#include "afx/afx_internal.h"
#include "afx/host_afx.h"
#include "windows/host_windows.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Plain pointers and atomics: nothing here has a destructor that exit() could
// run under a worker thread.
CWinApp* theApp = nullptr;
HINSTANCE resourceHandle = nullptr;
std::atomic<bool> failNextMenuBar{false};
std::atomic<DWORD> nextThreadId{1};

// The class library's boxes show the exclamation mark unless told an icon.
UINT WithIcon(UINT type) { return (type & MB_ICONMASK) == 0 ? type | MB_ICONEXCLAMATION : type; }

}  // namespace

namespace afx_internal {

bool TakeMenuBarFailure() { return failNextMenuBar.exchange(false); }

void ReportException(CException* e) {
  // The class library's own texts for the errors it raises.
  LPCTSTR text = u"An unknown error has occurred.";
  if (dynamic_cast<CUserException*>(e)) text = nullptr;  // already reported
  else if (dynamic_cast<CNotSupportedException*>(e)) text = u"An unsupported operation was attempted.";
  else if (dynamic_cast<CInvalidArgException*>(e)) text = u"Encountered an improper argument.";
  else if (dynamic_cast<CMemoryException*>(e)) text = u"Out of memory.";
  e->Delete();
  if (text) AfxMessageBox(text, MB_OK);
}

}  // namespace afx_internal

// ---- CWinThread ----

struct CWinThread::Start {
  std::mutex mutex;
  std::condition_variable resumed;
  bool go = false;
};

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() = default;
CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}
CWinThread::~CWinThread() = default;

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT, LPSECURITY_ATTRIBUTES) {
  if (m_nThreadID != 0) return FALSE;  // started already
  Start* start = new Start;
  start->go = !(dwCreateFlags & CREATE_SUSPENDED);
  // A running thread frees its gate at once; only a held one keeps it here.
  m_start = start->go ? nullptr : start;
  m_nThreadID = nextThreadId++;
  try {
    // Detached: the program never joins its workers, and one that still
    // sleeps when the process ends simply ends with it.
    std::thread(&CWinThread::Entry, this, start).detach();
  } catch (const std::system_error&) {
    m_start = nullptr;
    m_nThreadID = 0;
    delete start;
    return FALSE;
  }
  return TRUE;
}

void CWinThread::Entry(CWinThread* thread, Start* start) {
  {
    std::unique_lock lock(start->mutex);
    start->resumed.wait(lock, [start] { return start->go; });
  }
  delete start;
  UINT exitCode = 0;
  if (thread->m_pfnThreadProc) {
    exitCode = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else if (thread->InitInstance()) {
    exitCode = static_cast<UINT>(thread->Run());
  } else {
    exitCode = static_cast<UINT>(thread->ExitInstance());
  }
  static_cast<void>(exitCode);
  if (thread->m_bAutoDelete) thread->Delete();
}

DWORD CWinThread::ResumeThread() {
  Start* start = m_start;
  if (!start) return static_cast<DWORD>(-1);
  m_start = nullptr;  // the thread frees it once released
  // Signalled under the lock: the thread cannot free the gate before we
  // are done with it.
  std::lock_guard lock(start->mutex);
  start->go = true;
  start->resumed.notify_one();
  return 1;
}

BOOL CWinThread::SetThreadPriority(int nPriority) {
  if (nPriority < THREAD_PRIORITY_TIME_CRITICAL || nPriority > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_nPriority = nPriority;
  return TRUE;
}

int CWinThread::GetThreadPriority() const { return m_nPriority; }
BOOL CWinThread::InitInstance() { return FALSE; }
// The exit code is the WM_QUIT code that ended the thread's message loop.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }
int CWinThread::Run() { return ExitInstance(); }
void CWinThread::Delete() { delete this; }

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pfnThreadProc) return nullptr;
  auto* thread = new CWinThread(pfnThreadProc, pParam);
  // Held until its priority is set, as the class library starts every thread.
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

// ---- CWinApp ----

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  if (theApp) {
    std::fputs("CWinApp: a program has exactly one application object\n", stderr);
    std::abort();
  }
  theApp = this;
  m_bAutoDelete = FALSE;
  if (lpszAppName) {
    m_appName = lpszAppName;
    m_pszAppName = m_appName;
  }
}

CWinApp::~CWinApp() {
  if (theApp == this) theApp = nullptr;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource)); }
HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const { return ::LoadIconW(AfxGetResourceHandle(), lpszResourceName); }

void CWinApp::BeginWaitCursor() { DoWaitCursor(1); }
void CWinApp::EndWaitCursor() { DoWaitCursor(-1); }
void CWinApp::RestoreWaitCursor() { DoWaitCursor(0); }

void CWinApp::DoWaitCursor(int nCode) {
  // Through the window system's cursor, which tells the front end itself: the
  // model shows the wait cursor, and the front end hears of it once.
  HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
  bool before = m_nWaitCursorCount > 0;
  m_nWaitCursorCount += nCode;
  if (m_nWaitCursorCount < 0) m_nWaitCursorCount = 0;  // an unmatched End
  bool after = m_nWaitCursorCount > 0;
  if (!before && after) {
    m_hcurWaitCursorRestore = ::SetCursor(wait);
  } else if (before && !after) {
    ::SetCursor(m_hcurWaitCursorRestore);
    m_hcurWaitCursorRestore = nullptr;
  } else if (nCode == 0 && after) {
    // Something replaced the cursor during the span; show the wait one again.
    ::SetCursor(wait);
  }
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
  // Help contexts have no help viewer on this device; the id is ignored.
  HWND owner = nullptr;
  if (m_pMainWnd && IsWindow(m_pMainWnd->m_hWnd)) owner = m_pMainWnd->m_hWnd;
  return ::MessageBoxW(owner, lpszPrompt, m_pszAppName, WithIcon(nType));
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  while (::GetMessageW(&m_msgCur, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageW(&m_msgCur);
  }
  return ExitInstance();
}

CWinApp* AFXAPI AfxGetApp() { return theApp; }
CWnd* AFXAPI AfxGetMainWnd() { return theApp ? theApp->m_pMainWnd : nullptr; }
HINSTANCE AFXAPI AfxGetInstanceHandle() { return theApp ? theApp->m_hInstance : nullptr; }
HINSTANCE AFXAPI AfxGetResourceHandle() { return resourceHandle; }
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) { resourceHandle = hInstResource; }
LPCTSTR AFXAPI AfxGetAppName() { return theApp ? theApp->m_pszAppName : nullptr; }

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return ::MessageBoxW(nullptr, lpszText, nullptr, WithIcon(nType));
}

// ---- CWaitCursor ----

CWaitCursor::CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
}
CWaitCursor::~CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}
void CWaitCursor::Restore() {
  if (CWinApp* app = AfxGetApp()) app->RestoreWaitCursor();
}

// ---- Program entry ----

class CWinAppAccess {
 public:
  static void CommandLine(CWinApp& app, const std::u16string& commandLine) {
    app.m_cmdLine = commandLine.c_str();
    app.m_lpCmdLine = app.m_cmdLine.GetBuffer(app.m_cmdLine.GetLength());
  }

  static void Name(CWinApp& app, HINSTANCE instance, const std::u16string& exeBaseName) {
    app.m_hInstance = instance;
    app.m_exeName = exeBaseName.c_str();
    app.m_pszExeName = app.m_exeName;
    if (app.m_pszAppName) return;
    WCHAR title[256] = {};
    if (::LoadStringW(instance, AFX_IDS_APP_TITLE, title, 256) > 0) {
      app.m_appName = title;
    } else {
      app.m_appName = app.m_exeName;
    }
    app.m_pszAppName = app.m_appName;
  }
};

namespace host::afx {

int RunApplication(HINSTANCE instance, const std::u16string& exeBaseName, const std::u16string& commandLine) {
  CWinApp* app = AfxGetApp();
  if (!app) {
    std::fputs("RunApplication: the program has no application object\n", stderr);
    return -1;
  }
  AfxSetResourceHandle(instance);
  // The device reads the program's high-resolution marker as it starts it.
  host::windows::SetProgramModule(instance);
  struct Ended {
    ~Ended() { host::windows::SetProgramModule(nullptr); }  // a restart unwinds through here too
  } ended;
  CWinAppAccess::Name(*app, instance, exeBaseName);
  CWinAppAccess::CommandLine(*app, commandLine);
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

void FailNextMenuBar() { failNextMenuBar = true; }

}  // namespace host::afx

// The application object: runs the main dialog and ends the program with it,
// or, given a command line, runs that instead.
#pragma once

#include <afxwin.h>

class CQuendarApp : public CWinApp {
 public:
  CQuendarApp();
  ~CQuendarApp() override;

  BOOL InitInstance() override;
  int DoMessageBox(LPCTSTR prompt, UINT type, UINT help) override;

  DECLARE_MESSAGE_MAP()

 private:
  bool commandLine = false;
};

extern CQuendarApp theApp;

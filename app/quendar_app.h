// The application object: runs the main dialog and ends the program with it.
#pragma once

#include <afxwin.h>

class CQuendarApp : public CWinApp {
 public:
  CQuendarApp();
  ~CQuendarApp() override;

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CQuendarApp theApp;

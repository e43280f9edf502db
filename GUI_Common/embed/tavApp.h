// The plain application base of the plug-ins' toolkit applications.
#pragma once

#include <wx/app.h>

class tavApp : public wxApp {
  wxDECLARE_DYNAMIC_CLASS(tavApp);

 public:
  tavApp() = default;
  bool OnInit() override;
  // Embedded, no event loop stays active after the application's exit work.
  int OnExit() override;
  // The toolkit's exit request: without a main loop the process ends with -1, as the toolkit's
  // own exit does; embedded, no event loop stays active; then the main loop is asked to exit,
  // which it does only while it is the active loop.
  void Exit() override;

  // A main event loop made by the embedded pump belongs to the application; OnExit deletes it.
  void AdoptMainLoop(wxEventLoopBase* loop);

 private:
  bool ownsMainLoop_ = false;
  wxDECLARE_EVENT_TABLE();
};

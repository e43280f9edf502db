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

  // A main event loop made by the embedded pump belongs to the application; OnExit deletes it.
  void AdoptMainLoop(wxEventLoopBase* loop);

 private:
  bool ownsMainLoop_ = false;
  wxDECLARE_EVENT_TABLE();
};

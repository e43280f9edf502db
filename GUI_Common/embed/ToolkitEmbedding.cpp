#include "ToolkitEmbedding.h"

#include <stdlib.h>

#include <wx/apptrait.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>

#include "ScriptedDialogs.h"
#include "pl/activation.h"
#include "pl/runloop.h"
#include "tavApp.h"

#ifdef __WXGTK__
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#endif

namespace {

bool s_embedded = false;

// A dialog with no window of its own process to belong to stands over the host's window, when the
// host names one (it runs in another process): it is made that window's transient before it is
// first shown, so that the window manager puts it above that window (a floating palette too) from
// its first appearance and keeps it there, as with a dialog of the host's own process.
void StandOverHostWindow(wxDialog* dialog) {
#ifdef __WXGTK__
  const unsigned long host = pl::HostWindow();
  if (!host || dialog->GetParent()) return;
  GtkWidget* widget = dialog->GetHandle();
  if (!widget) return;
  gtk_widget_realize(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || !GDK_IS_X11_WINDOW(window)) return;
  XSetTransientForHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), Window(host));
#else
  (void)dialog;
#endif
}

class EmbeddedModalHook : public wxModalDialogHook {
 public:
  int Enter(wxDialog* dialog) override {
    if (IsToolkitEmbedded() && wxAppConsole::GetInstance()) StopKickOffTimer();
    StandOverHostWindow(dialog);
    AttachDialogScript(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    DetachDialogScript(dialog);
    if (IsToolkitEmbedded() && wxAppConsole::GetInstance()) RestartKickOffTimer();
  }
};

EmbeddedModalHook* s_hook = nullptr;

}  // namespace

bool IsToolkitEmbedded() { return s_embedded; }
void SetToolkitEmbedded(bool embedded) { s_embedded = embedded; }

void KeepToolkitFromProbingGl() { setenv("GDK_GL", "disable", 0); }

int RunOnePass(wxAppConsole* app) {
  if (app == nullptr) return -1;
  app->ProcessPendingEvents();
  wxIdleEvent idle;
  idle.SetEventObject(app);
  app->ProcessEvent(idle);
  return 0;
}

void PumpEmbeddedEvents(wxAppConsole* app) {
  if (app == nullptr) return;
  if (app->GetMainLoop() == nullptr) {
    // Only our own applications can take a loop made here; any other keeps the toolkit's ways.
    if (auto* own = dynamic_cast<tavApp*>(app)) {
      if (wxAppTraits* traits = app->GetTraits()) {
        if (wxEventLoopBase* loop = traits->CreateEventLoop()) {
          own->AdoptMainLoop(loop);
          if (IsToolkitEmbedded()) wxEventLoopBase::SetActive(loop);
        }
      }
    }
  }
  RunOnePass(app);
}

void EmbeddedExit(wxAppConsole* app) {
  if (app == nullptr) return;
  wxEventLoopBase* loop = app->GetMainLoop();
  if (loop == nullptr) return;
  if (IsToolkitEmbedded()) wxEventLoopBase::SetActive(nullptr);
  if (wxEventLoopBase::GetActive() == loop) loop->Exit(0);
}

// ---- kick-off timer ----

KickOffEventProcessingHelper::~KickOffEventProcessingHelper() { dealloc(); }

bool KickOffEventProcessingHelper::isRunning() const { return kickOffTimer_ != nullptr; }

void KickOffEventProcessingHelper::start(double interval) {
  if (isRunning() || interval < 0) return;
  intervalInSec_ = interval;
  kickOffTimer_ = pl::Timer::Create(interval, true, [](pl::Timer&) { kickOffCallback(); });
  pl::RunLoop& loop = pl::RunLoop::Current();
  loop.AddTimer(kickOffTimer_, pl::RunLoopMode::EventTracking);
  loop.AddTimer(kickOffTimer_, pl::RunLoopMode::ModalPanel);
}

void KickOffEventProcessingHelper::stop() {
  if (kickOffTimer_) kickOffTimer_->Invalidate();
  kickOffTimer_.reset();
}

void KickOffEventProcessingHelper::restart() {
  if (intervalInSec_ >= 0) start(intervalInSec_);
}

void KickOffEventProcessingHelper::dealloc() {
  stop();
  intervalInSec_ = -1;
}

void KickOffEventProcessingHelper::kickOffCallback() {
  if (wxAppConsole* app = wxAppConsole::GetInstance()) PumpEmbeddedEvents(app);
}

KickOffEventProcessingHelper& KickOffHelper() {
  // Never destroyed: the timer may outlive the toolkit, and static destruction order across the
  // run-loop library is not ours to choose.
  static auto* helper = new KickOffEventProcessingHelper();
  return *helper;
}

void StartKickOffTimer(double interval) {
  if (!KickOffHelper().isRunning()) KickOffHelper().start(interval);
}

void StopKickOffTimer() {
  if (KickOffHelper().isRunning()) KickOffHelper().stop();
}

void RestartKickOffTimer() { KickOffHelper().restart(); }

void InstallEmbeddedModalHook() {
  if (s_hook) return;
  s_hook = new EmbeddedModalHook();
  s_hook->Register();
}

void RemoveEmbeddedModalHook() {
  if (!s_hook) return;
  s_hook->Unregister();
  delete s_hook;
  s_hook = nullptr;
}

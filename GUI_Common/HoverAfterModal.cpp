#include "HoverAfterModal.h"

#include <set>

#include <wx/modalhook.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace {

std::set<HoverAfterModal*>& Watched() {
  static auto* watched = new std::set<HoverAfterModal*>;  // kept for controls destroyed at the very end
  return *watched;
}

class ModalEndWatch : public wxModalDialogHook {
 protected:
  int Enter(wxDialog*) override { return wxID_NONE; }
  void Exit(wxDialog*) override { HoverAfterModal::TellAll(); }
};

// Registered while watched controls exist: the toolkit may outlive this module.
ModalEndWatch* modalEndWatch = nullptr;

// A module unloaded with controls left over must not leave its watch with the toolkit.
struct WatchAtUnload {
  ~WatchAtUnload() {
    delete modalEndWatch;
    modalEndWatch = nullptr;
  }
} watchAtUnload;

}  // namespace

HoverAfterModal::HoverAfterModal(wxWindow* window, Pointer pointer) : window_(window), pointer_(std::move(pointer)) {
  if (Watched().empty() && !modalEndWatch) {
    modalEndWatch = new ModalEndWatch;
    modalEndWatch->Register();
  }
  Watched().insert(this);
}

HoverAfterModal::~HoverAfterModal() {
  Watched().erase(this);
  if (Watched().empty() && modalEndWatch) {
    delete modalEndWatch;  // unregisters it
    modalEndWatch = nullptr;
  }
}

void HoverAfterModal::TellAll() {
  const std::set<HoverAfterModal*> all = Watched();  // a control told may change the set
  const wxPoint pointer = wxGetMousePosition();
  for (HoverAfterModal* w : all) {
    // A window not (or no longer) made has no place on the screen.
    if (!Watched().count(w) || !w->window_->GetHandle()) continue;
    const bool inside = w->window_->IsShownOnScreen() && w->window_->GetScreenRect().Contains(pointer);
    w->pointer_(inside, w->window_->ScreenToClient(pointer));
  }
}

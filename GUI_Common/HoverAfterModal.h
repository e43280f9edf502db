#pragma once
// A modal window that opens over a self-drawn control takes the pointer away without the control
// hearing of it (its window takes no input meanwhile, and the leave event goes elsewhere), so a
// hover look would stay on after the window closes. A control with a hover look holds a
// HoverAfterModal: whenever a modal dialog ends, the control is told where the pointer really is
// and takes its look from there.
#include <functional>

#include <wx/gdicmn.h>

class wxWindow;

class HoverAfterModal {
 public:
  // inside: the window is shown on the screen and the pointer lies on it; client: the pointer in
  // the window's client coordinates.
  using Pointer = std::function<void(bool inside, const wxPoint& client)>;

  HoverAfterModal(wxWindow* window, Pointer pointer);
  ~HoverAfterModal();
  HoverAfterModal(const HoverAfterModal&) = delete;
  HoverAfterModal& operator=(const HoverAfterModal&) = delete;

  // What the end of every modal dialog runs: each watched window is told where the pointer is.
  static void TellAll();

 private:
  wxWindow* window_;
  Pointer pointer_;
};

// The widget kit's test bench: a shown frame to host controls, event pumping, synthetic mouse and
// key events sent straight to a control, painting a control into a memory DC to probe its pixels,
// recording the events a control sends, and driving whole windows like a person with the
// toolkit's input simulator.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "KitPaintable.h"
#include "LongDoubleClickTime.h"

namespace kittest {

// Colour of the panel the fixture puts controls on (the dark dialog background).
const wxColour kPanelColour(40, 40, 40);

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline Rgb At(const wxImage& img, int x, int y) { return {img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)}; }

// Runs pending events and idle handling until nothing is left.
void Pump();

// Sends a mouse event of the given type at a client position straight to the control's handler.
void Mouse(wxWindow* w, wxEventType type, const wxPoint& p);
// Left press and release at p (and q for the release when given).
void Click(wxWindow* w, const wxPoint& p);
void Key(wxWindow* w, int keyCode);

// Paints a control into a memory DC of its size over `background` and returns the pixels.
wxImage Paint(wxWindow* w, const wxColour& background = kPanelColour);
// The pixels of a bitmap drawn with its alpha over a background.
wxImage Over(const wxBitmap& b, const wxColour& background);

// One recorded event.
struct Seen {
  wxEventType type;
  int id;
  long integer;
  std::string text;
  int selection = -2, oldSelection = -2;
  wxObject* object = nullptr;
};

// Records every command event of the listed types that reaches `on` (after the event's own
// handlers); `also` runs inside the handler (to check state at the time the event arrives).
class Recorder {
 public:
  Recorder(wxWindow* on, std::initializer_list<wxEventType> types);
  ~Recorder();
  std::vector<Seen> events;
  std::function<void(wxEvent&)> also;
  bool veto = false;  // veto book-control "changing" events

 private:
  void Handle(wxEvent& e);
  wxWindow* on_;
  std::vector<wxEventType> types_;
};

// A shown frame with a dark panel for each test; controls are created on panel().
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  wxPanel* panel() const { return panel_; }
  wxFrame* frame() const { return frame_; }
  // Lays out and shows what was created, then pumps.
  void Show();

 private:
  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
};

// Pumps until `done` holds; the bound only ends a run that went wrong (a loaded machine may take
// seconds over what a quiet one does at once).
bool WaitFor(const std::function<bool()>& done, int seconds = 30);

// Moves the real pointer to a point of the screen with the toolkit's simulator and pumps until the
// display reports it there, sending the move again now and then. Asking the display is a round
// trip on the toolkit's own connection, so the display has also done what the windows asked of it
// before (a closed list's window unmapped): a press sent after it cannot overtake that.
bool MovePointer(const wxPoint& screen);

// True while a client holds the display's pointer grab, as an open list or menu does: a press sent
// then goes to the grabbing window, not to the window under the pointer. Asked on a connection of
// its own (a grab tried and given back at once).
bool PointerGrabbed();

// Moves the real pointer onto a point of a window and clicks with the toolkit's simulator
// (XTest under Xvfb), pumping until `done` holds or a generous bound is reached. No click when the
// pointer never got there or a grab stays held.
bool SimulateClick(wxWindow* w, const wxPoint& clientPoint, const std::function<bool()>& done);

// Where the display has put a shown window's origin (asked of the display, not the toolkit's own
// record of the position it asked for); false while the window is not viewable.
bool DisplayOrigin(wxWindow* w, wxPoint* at);

// Shows the dialog modally and looks at where the display puts it (the origin from the display, the
// size from the toolkit) until done holds for that rectangle (a display may place a new window a
// little after it maps it; the bound only ends a wrong placement), then ends it. The rectangle
// last seen; an empty one when the dialog never showed.
wxRect ShownRect(wxDialog* d, const std::function<bool(const wxRect&)>& done);

// The rectangle centred in the screen's client area, both ways, with the size of r.
wxRect CentredOnScreen(const wxRect& r);

using tavtest::LongDoubleClickTime;

}  // namespace kittest

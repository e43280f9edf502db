/*
 * Tests derive from the fixture, create controls on its panel and inspect the command and
 * navigation events that travel up to it, kept in order of arrival. The senders hand synthetic
 * events straight to a window's handler, so the handlers have run when a sender returns and no
 * real input is needed. Anything queued instead needs a pump before it can be checked. Painting is
 * tested apart from the screen: a callback draws into a bitmap, and single pixels of the resulting
 * image are compared.
 */
#pragma once
// A shown frame with a dark panel, a recorder of what reaches the panel, event senders and a
// paint-into-an-image probe for the widget tests.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <functional>
#include <vector>

namespace widget_test {

const wxColour kPanelColour(60, 60, 60);

// A copy of the event's values, since the event object itself is gone once its dispatch ends.
struct Received {
  wxEventType type;
  int id;
  int integer;
  long extra;
  bool command;  // the slider's Command flag, read during the call
  bool forward;  // navigation
  // The navigation event's current focus window; null for command events.
  wxWindow* object;
};

class Bench : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(400, 300));
    panel = new wxPanel(frame, wxID_ANY);
    panel->SetBackgroundColour(kPanelColour);
    auto record = [this](wxCommandEvent& e) {
      // Client data is taken as a bool pointer, but it is read below just for slider events and
      // when not null. The value must be copied now, as the pointer may not outlive the call.
      const bool* cmd = static_cast<const bool*>(e.GetClientData());
      received.push_back({e.GetEventType(), e.GetId(), e.GetInt(), e.GetExtraLong(),
                          e.GetEventType() == wxEVT_COMMAND_SLIDER_UPDATED && cmd && *cmd, false,
                          nullptr});
    };
    panel->Bind(wxEVT_COMMAND_SLIDER_UPDATED, record);
    panel->Bind(wxEVT_COMMAND_CHECKBOX_CLICKED, record);
    panel->Bind(wxEVT_COMMAND_BUTTON_CLICKED, record);
    panel->Bind(wxEVT_COMMAND_TEXT_UPDATED, record);
    // The handler does not skip the event, so it ends here and the panel's own tab traversal does
    // not move the focus.
    panel->Bind(wxEVT_NAVIGATION_KEY, [this](wxNavigationKeyEvent& e) {
      received.push_back({e.GetEventType(), e.GetId(), 0, 0, false, e.GetDirection(),
                          e.GetCurrentFocus()});
    });
    frame->Show();
    Pump();
  }
  void TearDown() override {
    // Destroy only schedules a top-level window for deletion; the pump that follows lets the
    // application carry it out before the next test.
    frame->Destroy();
    Pump();
  }

  // Handling one event may queue another, so several passes are made, with a fixed count to keep
  // the wait bounded. The true argument makes a nested Yield return quietly.
  static void Pump() {
    for (int i = 0; i < 5; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->Yield(true);
    }
  }

  size_t Count(wxEventType type) const {
    size_t n = 0;
    for (const Received& r : received) n += r.type == type;
    return n;
  }
  std::vector<Received> Of(wxEventType type) const {
    std::vector<Received> out;
    for (const Received& r : received)
      if (r.type == type) out.push_back(r);
    return out;
  }

  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  std::vector<Received> received;
};

// The position is in client coordinates. The button flags are set for press events alone, so a
// motion sent this way does not count as a drag.
inline void Mouse(wxWindow* w, wxEventType type, wxPoint p, bool cmd = false) {
  wxMouseEvent e(type);
  e.SetPosition(p);
  e.SetEventObject(w);
  e.SetId(w->GetId());
  e.m_controlDown = cmd;
  e.m_leftDown = type == wxEVT_LEFT_DOWN;
  e.m_rightDown = type == wxEVT_RIGHT_DOWN;
  w->GetEventHandler()->ProcessEvent(e);
}

// A key-down that a handler consumes produces no character event, as on the platform; otherwise
// the character repeats its code and modifiers.
inline void KeyDownThenChar(wxWindow* w, int code, wxChar uni, int mods = 0) {
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.m_keyCode = code;
  down.m_uniChar = uni;
  down.m_shiftDown = (mods & wxMOD_SHIFT) != 0;
  down.m_controlDown = (mods & wxMOD_CONTROL) != 0;
  down.SetEventObject(w);
  if (w->GetEventHandler()->ProcessEvent(down)) return;
  wxKeyEvent ch(down);
  ch.SetEventType(wxEVT_CHAR);
  w->GetEventHandler()->ProcessEvent(ch);
}

inline void Type(wxWindow* w, const wxString& s) {
  for (wxChar c : s) {
    // Key-down events carry the upper-case code of a letter, so 'a' (97) goes out as 65, while the
    // character event carries 'a' itself.
    const int down = (c >= 'a' && c <= 'z') ? c - 32 : c;
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = down;
    e.m_uniChar = c;
    e.SetEventObject(w);
    if (w->GetEventHandler()->ProcessEvent(e)) continue;
    wxKeyEvent ch(wxEVT_CHAR);
    ch.m_keyCode = c;
    ch.m_uniChar = c;
    ch.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ch);
  }
}

// Paints through `paint` into a bitmap of the window's size pre-filled with `background`.
inline wxImage PaintToImage(wxWindow* w, const std::function<void(wxDC&)>& paint,
                            const wxColour& background = kPanelColour) {
  const wxSize size = w->GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    // The inner block ends the device context before the conversion, because a bitmap should not
    // be read while it is still selected into one.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    paint(dc);
  }
  return bitmap.ConvertToImage();
}

inline wxColour Pixel(const wxImage& img, int x, int y) {
  return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

// Text such as "60,60,60" lets a failed comparison print the colours.
inline std::string Rgb(const wxColour& c) {
  return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," +
         std::to_string(c.Blue());
}

}  // namespace widget_test

/*
 * Gives tests a fixture that turns description text into a panel inside a shown frame, and helpers
 * to inspect the result. Shape and ItemShape call each other to write nested sizers as one string,
 * while PaintPanel renders the panel off screen. Pump lets queued events and idle work run, which
 * teardown relies on.
 */
#include "XmlUiTestSupport.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/mstream.h>
#include <wx/stattext.h>

#include "KitPaintable.h"
#include "WindowTreePicture.h"

namespace xmluitest {

void Pump() {
  // The cap of 50 rounds ends the loop even if an idle handler keeps asking for more time.
  for (int i = 0; i < 50; ++i) {
    bool busy = false;
    while (wxTheApp->Pending()) {
      wxTheApp->Dispatch();
      busy = true;
    }
    if (wxTheApp->ProcessIdle()) busy = true;
    if (!busy) break;
  }
}

void Sink::OnControl(wxEvent& event) {
  // Events that are not command events keep integer 0 and an empty command.
  Seen s{event.GetEventType(), event.GetId(), 0, std::string()};
  if (auto* c = dynamic_cast<wxCommandEvent*>(&event)) {
    s.integer = c->GetInt();
    s.command = c->GetString().utf8_string();
  }
  events.push_back(s);
}

namespace {

std::string ItemShape(const wxSizerItem* item) {
  std::string s;
  if (item->IsSpacer()) {
    const wxSize z = item->GetMinSize();
    // Returns early, so flags are not written for a stretching spacer: proportion 1 gives "~",
    // proportion 2 gives "~*2".
    if (z == wxSize(0, 0) && item->GetProportion() > 0)
      return item->GetProportion() == 1 ? std::string("~") : "~*" + std::to_string(item->GetProportion());
    s = z.y == 0 ? std::to_string(z.x) : std::to_string(z.x) + "x" + std::to_string(z.y);
  } else if (item->IsWindow()) {
    s = "W:" + item->GetWindow()->GetName().utf8_string();
  } else if (item->IsSizer()) {
    s = Shape(item->GetSizer());
  }
  if (item->GetProportion() > 0) s += "*" + std::to_string(item->GetProportion());
  if (item->GetFlag() & wxEXPAND) s += "+";
  if (item->GetFlag() & wxALIGN_RIGHT) s += ">";
  return s;
}

}  // namespace

std::string Shape(const wxSizer* sizer) {
  if (!sizer) return "-";
  std::string s;
  // A vertical box holding window "a" (proportion 1, wxEXPAND) and a 22 x 0 spacer gives "V(W:a*1+
  // 22)".
  if (auto* grid = dynamic_cast<const wxFlexGridSizer*>(sizer)) s = "G" + std::to_string(grid->GetCols());
  else if (auto* box = dynamic_cast<const wxBoxSizer*>(sizer)) s = box->GetOrientation() == wxVERTICAL ? "V" : "H";
  else s = "?";
  s += "(";
  bool first = true;
  for (const wxSizerItem* item : sizer->GetChildren()) {
    if (!first) s += " ";
    first = false;
    s += ItemShape(item);
  }
  return s + ")";
}

wxWindow* FindNamed(wxWindow* root, const wxString& name) {
  if (!root) return nullptr;
  for (wxWindow* c : root->GetChildren()) {
    // The root's own name is not tested, only its descendants'.
    if (c->GetName() == name) return c;
    if (wxWindow* w = FindNamed(c, name)) return w;
  }
  return nullptr;
}

wxImage PaintPanel(wxWindow* panel, const wxColour& background) {
  const wxSize size = panel->GetSize();
  wxBitmap canvas(std::max(1, size.x), std::max(1, size.y), 24);
  {
    // The inner scope destroys the DC, releasing the bitmap before it is converted.
    wxMemoryDC dc(canvas);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    PaintWindowTree(dc, panel, wxPoint(0, 0));
  }
  return canvas.ConvertToImage();
}

void Builder::SetUp() {
  frame = new wxFrame(nullptr, wxID_ANY, "xmlui", wxDefaultPosition, wxSize(300, 600));
  frame->SetBackgroundColour(wxColour(40, 40, 40));
  host = new wxPanel(frame, wxID_ANY);
  host->SetBackgroundColour(wxColour(40, 40, 40));
  frame->Show();
  builder = std::make_unique<VUROzizXMLBuilder>(&sink, wxEventHandler(Sink::OnControl), &ids, &store, nullptr);
}

void Builder::TearDown() {
  builder.reset();
  // Destroying a top-level window is deferred to idle time, so Pump must follow.
  frame->Destroy();
  Pump();
}

wxPanel* Builder::Build(const std::string& xml, const wxString& filterId) {
  // The stream reads the string's memory without copying it.
  wxMemoryInputStream in(xml.data(), xml.size());
  builder->LoadDescription(in, filterId);
  wxPanel* panel = builder->Build(host, 0, filterId);
  if (panel) {
    panel->SetSize(wxSize(300, 600));
    panel->Layout();
  }
  return panel;
}

std::string Builder::Describe(const std::string& rows) {
  // Rows are inserted unescaped, so they must already be well-formed XML.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipm><uidescription name=\"Test\">" + rows +
         "</uidescription></ipm>";
}

}  // namespace xmluitest

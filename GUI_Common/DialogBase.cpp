#include "DialogBase.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

#include <wx/dcclient.h>
#include <wx/display.h>

#include "KitFont.h"

wxBEGIN_EVENT_TABLE(DialogBase, wxDialog)
  EVT_ERASE_BACKGROUND(DialogBase::OnEraseBackground)
  EVT_PAINT(DialogBase::OnPaint)
  EVT_SIZE(DialogBase::OnSize)
  EVT_MOVE(DialogBase::OnMove)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(DialogBaseNative, wxDialog)
  EVT_ERASE_BACKGROUND(DialogBaseNative::OnEraseBackground)
  EVT_PAINT(DialogBaseNative::OnPaint)
wxEND_EVENT_TABLE()

namespace {

// The creation steps both dialog bases share; the override of DoSetSize records the rectangle.
void CreateDialog(wxDialog* d, wxWindow* parent, wxWindowID id, const wxString& title, bool noMaximize,
                  const wxPoint& pos, const wxSize& size) {
  long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
  if (!noMaximize) style |= wxMAXIMIZE_BOX;
  d->wxDialog::Create(parent, id, title, pos, size, style, "dialog");
  d->SetSize(pos.x, pos.y, wxDefaultCoord, wxDefaultCoord, wxSIZE_USE_EXISTING);
  d->SetFont(KitArialFont(d->GetFont(), 13, false));
}

void PaintThroughHook(wxWindow* w, const std::function<void(wxDC&, const wxRect&)>& hook) {
  wxPaintDC dc(w);
  const wxPoint origin = w->GetClientAreaOrigin();
  const wxSize size = w->GetClientSize();
  hook(dc, wxRect(origin, size));
}

int ToInt(long long v) {
  return int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// ---- DialogBase ----

DialogBase::DialogBase(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title, bool noMaximize,
                       const wxPoint& pos, const wxSize& size) {
  Create(parent, id, icon, title, noMaximize, pos, size);
}

void DialogBase::Create(wxWindow* parent, wxWindowID id, const wxBitmap&, const wxString& title, bool noMaximize,
                        const wxPoint& pos, const wxSize& size) {
  CreateDialog(this, parent, id, title, noMaximize, pos, size);
  Record();
}

void DialogBase::PaintBackground(wxDC&, const wxRect&) {}

void DialogBase::Record() {
  const wxSize s = GetSize();
  const wxPoint p = GetPosition();
  windowRect = wxRect(p, s);
}

void DialogBase::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxDialog::DoSetSize(x, y, width, height, sizeFlags);
  Record();
  Layout();
}

void DialogBase::OnPaint(wxPaintEvent&) {
  PaintThroughHook(this, [this](wxDC& dc, const wxRect& r) { PaintBackground(dc, r); });
}

void DialogBase::OnSize(wxSizeEvent& event) {
  if (event.GetEventObject() == this) {
    Record();
    DoSetSize(wxDefaultCoord, wxDefaultCoord, event.GetSize().x, event.GetSize().y, wxSIZE_USE_EXISTING);
  }
  event.Skip();
}

void DialogBase::OnMove(wxMoveEvent& event) {
  if (event.GetEventObject() == this) {
    Record();
    const wxPoint p = GetPosition();
    DoSetSize(p.x, p.y, wxDefaultCoord, wxDefaultCoord, wxSIZE_USE_EXISTING);
  }
  event.Skip();
}

void DialogBase::SaveGeometry(wxConfigBase* config, const wxString& prefix) {
  if (!config) return;
  config->Write(prefix + "DialogX", long(windowRect.x));
  config->Write(prefix + "DialogY", long(windowRect.y));
  config->Write(prefix + "DialogWidth", long(windowRect.width));
  config->Write(prefix + "DialogHeight", long(windowRect.height));
  const wxSize display = wxGetDisplaySize();
  config->Write(prefix + "DisplayWidth", long(display.x));
  config->Write(prefix + "DisplayHeight", long(display.y));
  bool state = false;
  if (config->Read(prefix + "DialogState", &state)) config->Write(prefix + "DialogState", false);
}

dialoggeom::Displays DialogBase::CurrentDisplays() {
  dialoggeom::Displays d;
  const wxSize size = wxGetDisplaySize();
  const wxRect client = wxGetClientDisplayRect();
  d.width = size.x;
  d.height = size.y;
  d.client = {client.x, client.y, client.width, client.height};
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect g = wxDisplay(i).GetGeometry();
    d.all.push_back({g.x, g.y, g.width, g.height});
  }
  if (d.all.empty()) d.all.push_back({0, 0, size.x, size.y});
  return d;
}

void DialogBase::RestoreGeometry(wxConfigBase* config, const wxString& prefix, const wxSize& minSize, int* x, int* y,
                                 double defaultWidth, double defaultHeight, int* width, int* height) {
  dialoggeom::Stored stored;
  if (config) {
    auto read = [&](const char* key, std::optional<long long>& out) {
      long v = 0;
      if (config->Read(prefix + key, &v)) out = v;
    };
    read("DialogX", stored.x);
    read("DialogY", stored.y);
    read("DialogWidth", stored.width);
    read("DialogHeight", stored.height);
    read("DisplayWidth", stored.displayWidth);
    read("DisplayHeight", stored.displayHeight);
  }
  const dialoggeom::Rect r =
      dialoggeom::Restore(stored, CurrentDisplays(), minSize.x, minSize.y, defaultWidth, defaultHeight);
  if (x) *x = ToInt(r.x);
  if (y) *y = ToInt(r.y);
  if (width) *width = ToInt(r.width);
  if (height) *height = ToInt(r.height);
}

// ---- DialogBaseNative ----

DialogBaseNative::DialogBaseNative(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title,
                                   bool noMaximize, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, icon, title, noMaximize, pos, size);
}

void DialogBaseNative::Create(wxWindow* parent, wxWindowID id, const wxBitmap&, const wxString& title,
                              bool noMaximize, const wxPoint& pos, const wxSize& size) {
  CreateDialog(this, parent, id, title, noMaximize, pos, size);
  Record();
}

void DialogBaseNative::PaintBackground(wxDC&, const wxRect&) {}

void DialogBaseNative::Record() {
  const wxSize s = GetSize();
  const wxPoint p = GetPosition();
  windowRect = wxRect(p, s);
}

void DialogBaseNative::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxDialog::DoSetSize(x, y, width, height, sizeFlags);
  Record();
  Layout();
}

void DialogBaseNative::OnPaint(wxPaintEvent&) {
  PaintThroughHook(this, [this](wxDC& dc, const wxRect& r) { PaintBackground(dc, r); });
}

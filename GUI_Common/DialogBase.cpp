/*
 * Two dialog bases share their creation steps and their painting, and both keep windowRect in step
 * with the window's place and size. Calls that place or size a dialog run through its DoSetSize,
 * which lets the toolkit act first, then tells placement what was asked, updates windowRect and
 * lays out the children. DialogBase also follows size and move events by sending them through the
 * same DoSetSize, and it writes windowRect to a configuration and reads stored geometry back.
 * Painting hands the client area to the PaintBackground hook and then tells placement that a paint
 * has happened.
 */
#include "DialogBase.h"

#include <functional>

#include <wx/dcclient.h>

#include <gtk/gtk.h>

#include "DialogStore.h"
#include "KitFocus.h"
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
  // Gives the position again through the virtual DoSetSize, so placement and windowRect learn of
  // it; the two default sizes leave width and height as they are.
  d->SetSize(pos.x, pos.y, wxDefaultCoord, wxDefaultCoord, wxSIZE_USE_EXISTING);
  // Derived from the dialog's own font, so the window must exist; children created later inherit
  // it.
  d->SetFont(KitArialFont(d->GetFont(), 13, false));
  kitfocus::OwnKeyboard(d);
}

// The paint context is made even when the hook draws nothing, as the toolkit expects one in every
// paint handler.
void PaintThroughHook(wxWindow* w, const std::function<void(wxDC&, const wxRect&)>& hook) {
  wxPaintDC dc(w);
  const wxPoint origin = w->GetClientAreaOrigin();
  const wxSize size = w->GetClientSize();
  hook(dc, wxRect(origin, size));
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
  // Only after creation, since the GTK widget must exist.
  if (!noMaximize) AllowMaximize();
  Record();
}

// The toolkit fixes the size of a window without a resize border (its minimum is its maximum), so
// a window manager offers no maximise for it: resizable for the window manager, without the resize
// border drawn.
#define TAV_ALLOW_MAXIMIZE()                                  \
  do {                                                        \
    m_gdkFunc |= GDK_FUNC_RESIZE;                             \
    gtk_window_set_resizable(GTK_WINDOW(m_widget), TRUE);     \
  } while (false)

void DialogBase::AllowMaximize() { TAV_ALLOW_MAXIMIZE(); }

void DialogBase::PaintBackground(wxDC&, const wxRect&) {}

void DialogBase::Record() {
  // A maximised dialog keeps the rectangle it had before: that is where it comes back to, and what
  // is stored.
  if (IsMaximized()) return;
  const wxSize s = GetSize();
  const wxPoint p = GetPosition();
  windowRect = wxRect(p, s);
}

// The toolkit call comes first because the rectangle is read back from the window, with any limits
// already applied. While placing, a call with width 400 and -1 for the rest, without
// wxSIZE_ALLOW_MINUS_ONE, updates only windowRect.width.
void DialogBase::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxDialog::DoSetSize(x, y, width, height, sizeFlags);
  placement.Asked(x, y, width, height, sizeFlags);
  if (placement.IsPlacing()) {
    // What the program asks for while the window is being placed is where it goes: a part it
    // leaves out keeps the part asked for before, not a size the toolkit passes through.
    const wxSize s = GetSize();
    const wxPoint p = GetPosition();
    // With this flag -1 is a real coordinate, not a part left out.
    const bool anyCoord = (sizeFlags & wxSIZE_ALLOW_MINUS_ONE) != 0;
    if (width >= 0) windowRect.width = s.x;
    if (height >= 0) windowRect.height = s.y;
    if (x != wxDefaultCoord || anyCoord) windowRect.x = p.x;
    if (y != wxDefaultCoord || anyCoord) windowRect.y = p.y;
  } else {
    Record();
  }
  Layout();
}

void DialogBase::OnPaint(wxPaintEvent&) {
  PaintThroughHook(this, [this](wxDC& dc, const wxRect& r) { PaintBackground(dc, r); });
  placement.Painted();
}

void DialogBase::OnSize(wxSizeEvent& event) {
  if (event.GetEventObject() == this) {
    // Sizes arriving during placement only lay out the children; recording them would overwrite
    // the rectangle the program asked for.
    if (placement.IsPlacing()) {
      Layout();
    } else {
      Record();
      // The new size goes through DoSetSize like a size set by the program. The bracket lets
      // placement tell this report from a real request, so both calls must stay around it.
      placement.BeginReport();
      DoSetSize(wxDefaultCoord, wxDefaultCoord, event.GetSize().x, event.GetSize().y, wxSIZE_USE_EXISTING);
      placement.EndReport();
    }
  }
  event.Skip();
}

void DialogBase::OnMove(wxMoveEvent& event) {
  // Moves during placement are ignored, so windowRect keeps the position asked for.
  if (event.GetEventObject() == this && !placement.IsPlacing()) {
    Record();
    const wxPoint p = GetPosition();
    placement.BeginReport();
    DoSetSize(p.x, p.y, wxDefaultCoord, wxDefaultCoord, wxSIZE_USE_EXISTING);
    placement.EndReport();
  }
  event.Skip();
}

// Stores windowRect, not the window's present rectangle, and does nothing without a configuration.
void DialogBase::SaveGeometry(wxConfigBase* config, const wxString& prefix) {
  if (!config) return;
  dialogstore::Write(config, prefix, windowRect);
  bool state = false;
  // Only the success of the read counts: an existing entry is reset to false, a missing one is not
  // created.
  if (config->Read(prefix + "DialogState", &state)) config->Write(prefix + "DialogState", false);
}

dialoggeom::Displays DialogBase::CurrentDisplays() { return dialogstore::CurrentDisplays(); }

// Moves nothing itself: the result goes out through the four pointers, and the caller applies it.
void DialogBase::RestoreGeometry(wxConfigBase* config, const wxString& prefix, const wxSize& minSize, int* x, int* y,
                                 double defaultWidth, double defaultHeight, int* width, int* height) {
  dialogstore::HandOut(dialoggeom::Restore(dialogstore::Read(config, prefix), CurrentDisplays(), minSize.x,
                                           minSize.y, defaultWidth, defaultHeight),
                       x, y, width, height);
}

// ---- DialogBaseNative ----

DialogBaseNative::DialogBaseNative(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title,
                                   bool noMaximize, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, icon, title, noMaximize, pos, size);
}

void DialogBaseNative::Create(wxWindow* parent, wxWindowID id, const wxBitmap&, const wxString& title,
                              bool noMaximize, const wxPoint& pos, const wxSize& size) {
  CreateDialog(this, parent, id, title, noMaximize, pos, size);
  if (!noMaximize) AllowMaximize();
  Record();
}

void DialogBaseNative::AllowMaximize() { TAV_ALLOW_MAXIMIZE(); }

void DialogBaseNative::PaintBackground(wxDC&, const wxRect&) {}

// Unlike DialogBase, takes the present rectangle even while maximised.
void DialogBaseNative::Record() {
  const wxSize s = GetSize();
  const wxPoint p = GetPosition();
  windowRect = wxRect(p, s);
}

// This class has no size or move handler, so the rectangle is taken here and at the end of Create,
// with no special case during placement.
void DialogBaseNative::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxDialog::DoSetSize(x, y, width, height, sizeFlags);
  placement.Asked(x, y, width, height, sizeFlags);
  Record();
  Layout();
}

void DialogBaseNative::OnPaint(wxPaintEvent&) {
  PaintThroughHook(this, [this](wxDC& dc, const wxRect& r) { PaintBackground(dc, r); });
  // Reported after the hook has drawn, as in DialogBase.
  placement.Painted();
}

/*
 * Stacks foldable sections inside a scrolling panel and keeps sizes and events in step when one
 * folds. Create makes the container and its sizer, so it must succeed before a section or footer
 * is added. A click on a header shows or hides that section's area and sends a command, which
 * CreateSection has bound by id to this panel. The panel then measures again in UpdateLayout and
 * sends an event under its own id. ExpandLastSection, SetLabel and SetValue act on lastHeader, the
 * newest section.
 */
#include "FoldPanel.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "FoldPanelArea.h"
#include "FoldPanelButton.h"
#include "ScrollBar.h"
#include "Separator.h"

wxBEGIN_EVENT_TABLE(FoldPanelContWin, wxPanel)
  EVT_MOUSEWHEEL(FoldPanelContWin::OnMouseWheel)
wxEND_EVENT_TABLE()

FoldPanelContWin::FoldPanelContWin(FoldPanel* owner_)
    : wxPanel(owner_, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      owner(owner_) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

wxSize FoldPanelContWin::SizerMin() const { return GetSizer() ? GetSizer()->GetMinSize() : wxSize(0, 0); }
// Read live from the sizer, which leaves hidden windows out, so folding a section shrinks the
// result with no stored value to update.
wxSize FoldPanelContWin::DoGetVirtualSize() const { return SizerMin(); }
wxSize FoldPanelContWin::DoGetBestSize() const { return SizerMin(); }

// Gives the sizer its full minimum height even when the container is shorter, and moves it up by
// the scrolled distance. A container 300 high with a minimum of 500, scrolled by 120, puts the
// sizer at y = -120 with height 500. When the content fits, spare height stays unused and sections
// are not stretched.
bool FoldPanelContWin::Layout() {
  wxSizer* s = GetSizer();
  if (!s) return false;
  const wxSize m = s->GetMinSize();
  const wxSize size = GetSize();
  // The panel scrolls by whole pixels: its scrolled-by count is the view start times the rate.
  const int y = size.y < m.y ? -owner->GetScrolledBy() : 0;
  s->SetDimension(wxPoint(0, y), wxSize(size.x, m.y));
  return true;
}

void FoldPanelContWin::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxPanel::DoSetSize(x, y, width, height, sizeFlags);
  Layout();
}

wxIMPLEMENT_DYNAMIC_CLASS(FoldPanel, wxScrolledWindow);

wxBEGIN_EVENT_TABLE(FoldPanel, ScrollPanel)
  EVT_PAINT(FoldPanel::OnPaint)
wxEND_EVENT_TABLE()

FoldPanel::FoldPanel(wxWindow* parent, int skin_, bool fitContent_) {
  Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel", skin_,
         fitContent_);
}

bool FoldPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       const wxString& name, int skin_, bool fitContent_) {
  skin = skin_;
  fitContent = fitContent_;
  footer = nullptr;
  footerHeight = 0;
  if (!ScrollPanel::Create(parent, id, pos, size, style, name, skin != 0, false)) return false;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  container = new FoldPanelContWin(this);
  sizer = new wxBoxSizer(wxVERTICAL);
  container->SetSizer(sizer);
  SetTargetWindow(container);
  if (skin == 0) {
    SetBackgroundColour(wxColour(53, 53, 53));
    SetSizeHints(260, ScrollBarDark::GetMinLength(), -1, -1, -1, -1);
  } else if (skin == 1) {
    SetBackgroundColour(wxColour(237, 237, 235));
    SetSizeHints(260, ScrollBarDP::GetMinLength(), -1, -1, -1, -1);
  }
  return true;
}

// Two separate measures in one wxSize: x is the scroll bar's width, y its minimum length. Skin 2
// reserves no room for a bar.
wxSize FoldPanel::BarPair() const {
  if (skin == 0) return wxSize(ScrollBarDark::GetBarWidth(), ScrollBarDark::GetMinLength());
  if (skin == 1) return wxSize(ScrollBarDP::GetBarWidth(), ScrollBarDP::GetMinLength());
  return wxSize(0, 0);
}

void FoldPanel::CreateSection(const wxString& label, wxWindow* content, bool foldable, int padTop, int padLeft,
                              int padRight, int padBottom, wxWindow* extra, wxImage* headerImage, bool hideHeader,
                              bool showEffectToggle, bool showResetIcon, const wxString& effectTip,
                              const wxString& resetTip, const wxString& name) {
  auto* area = new FoldPanelArea(container, content, padTop, padLeft, padRight, padBottom, skin);
  // An automatic id: never one of the fixed ids the dialogs use.
  const wxWindowID id = wxWindow::NewControlId();
  auto* header = new FoldPanelButton(container, id, label, area, foldable, skin, headerImage, showEffectToggle,
                                     showResetIcon, effectTip, resetTip, name);
  lastHeader = header;
  // A new header starts with its flag at 0 while its area is already visible; this makes the two
  // agree.
  header->SetExpanded(true);
  // Bound by id, so commands from controls inside the caller's content do not land in these
  // handlers.
  Bind(wxEVT_COMMAND_BUTTON_CLICKED, &FoldPanel::OnSectionButton, this, id);
  Bind(wxEVT_COMMAND_CHECKBOX_CLICKED, &FoldPanel::OnSectionEffect, this, id);
  if (hideHeader) header->Show(false);
  if (skin == 1 && !sizer->IsEmpty())
    sizer->Add(new Separator(container, wxID_ANY, wxHORIZONTAL, 3, wxDefaultPosition, wxDefaultSize, 0, "separator"),
               0, wxEXPAND, 0);
  sizer->Add(header, 0, wxEXPAND, 0);
  // The header knows nothing of this second area, so extra stays visible when the section is
  // folded.
  if (extra)
    sizer->Add(new FoldPanelArea(container, extra, padTop, padLeft, padRight, padBottom, skin), 0, wxEXPAND, 0);
  sizer->Add(area, 0, wxEXPAND, 0);
  const wxSize m = sizer->GetMinSize();
  const wxSize bar = BarPair();
  // With a sizer minimum of 240 x 400 and a bar pair of 14 x 40, the panel's minimum is 254 x 400
  // when it fits its content and 254 x 40 when it may scroll.
  SetSizeHints(m.x + bar.x, fitContent ? m.y : bar.y, -1, -1, -1, -1);
  container->wxWindow::DoSetVirtualSize(m.x, m.y);
}

void FoldPanel::AddSection(const wxString& label, wxWindow* content, bool foldable, int margin, wxWindow* extra,
                           wxImage* headerImage, bool hideHeader) {
  CreateSection(label, content, foldable, margin, margin, margin, margin, extra, headerImage, hideHeader, false, false,
                wxString(), wxString(), wxString());
}

void FoldPanel::AddSectionXpm(const wxString& label, wxWindow* content, bool foldable, wxWindow* extra,
                              const char* const* headerXpm, bool hideHeader) {
  wxImage* image = headerXpm ? new wxImage(headerXpm) : nullptr;
  CreateSection(label, content, foldable, 0, 0, 0, 0, extra, image, hideHeader, false, false, wxString(), wxString(),
                wxString());
}

// Walks the container's children in creation order, which is why null yields the earliest section.
// The casts pass over areas and separators. A header's area is unwrapped to the caller's window
// before comparing.
FoldPanelButton* FoldPanel::FindHeader(wxWindow* content) const {
  if (!container) return nullptr;
  for (wxWindow* child : container->GetChildren()) {
    auto* header = dynamic_cast<FoldPanelButton*>(child);
    if (!header || !header->GetArea()) continue;
    wxWindow* area = header->GetArea();
    auto* framed = dynamic_cast<FoldPanelArea*>(area);
    wxWindow* shown = framed ? framed->GetContent() : area;
    if (!content || shown == content) return header;
  }
  return nullptr;
}

void FoldPanel::ExpandSection(wxWindow* content, bool expand) {
  FoldPanelButton* header = FindHeader(content);
  if (!header) return;
  header->SetExpanded(expand);
  UpdateLayout();
}

bool FoldPanel::IsSectionExpanded(wxWindow* content) const {
  FoldPanelButton* header = FindHeader(content);
  return header && header->IsExpanded();
}

void FoldPanel::SetSectionLabel(wxWindow* content, const wxString& label) {
  if (FoldPanelButton* header = FindHeader(content)) header->SetLabel(label);
}

void FoldPanel::ExpandLastSection(bool expand) {
  if (lastHeader) lastHeader->SetExpanded(expand);
  UpdateLayout();
}

bool FoldPanel::IsLastSectionExpanded() const { return lastHeader && lastHeader->IsExpanded(); }

// Renames the newest section's header; the panel's own window label is left alone.
void FoldPanel::SetLabel(const wxString& label) {
  if (lastHeader) lastHeader->SetLabel(label);
}

// The footer is a child of the panel, not of the container, so it does not scroll with the
// sections. Its height is measured once, here, so the window needs its final minimum size before
// this call.
void FoldPanel::SetFooter(wxWindow* window) {
  footer = new FoldPanelArea(this, window, 0, 0, 0, 0, skin);
  footer->Layout();
  SetFooterWindow(footer);
  footerHeight = footer->GetSizer()->GetMinSize().y;
  const wxSize m = sizer->GetMinSize();
  const wxSize bar = BarPair();
  SetSizeHints(m.x + bar.x, (fitContent ? m.y : bar.y) + footerHeight, -1, -1, -1, -1);
}

void FoldPanel::Notify(wxEventType type, const wxString& text, int integer) {
  wxCommandEvent e(type, GetId());
  e.SetString(text);
  e.SetInt(integer);
  GetEventHandler()->ProcessEvent(e);
}

// The order matters: the new minimum height must be set before the parent lays out, and the event
// goes last so that handlers see final sizes. The event is handled before this returns, so a
// handler that calls ExpandSection on this panel unconditionally would recurse.
void FoldPanel::UpdateLayout() {
  if (fitContent) SetSizeHints(-1, sizer->GetMinSize().y + footerHeight, -1, -1, -1, -1);
  UpdateVirtualSize();
  if (fitContent && GetParent()) GetParent()->Layout();
  Notify(wxEVT_COMMAND_BUTTON_CLICKED, wxString(), 0);
}

void FoldPanel::OnSectionButton(wxCommandEvent& event) {
  const wxString s = event.GetString();
  // A fold click carries empty text, a reset click "reset." plus the section name. Reset changes
  // no visibility, so it is passed on without a new layout.
  if (s.Find("reset") != wxNOT_FOUND) {
    Notify(wxEVT_COMMAND_BUTTON_CLICKED, s, 0);
    return;
  }
  UpdateLayout();
}

void FoldPanel::OnSectionEffect(wxCommandEvent& event) {
  Notify(wxEVT_COMMAND_CHECKBOX_CLICKED, event.GetString(), event.GetInt());
}

// The value must point to a long long, and 1 is the one number that switches the newest section's
// effect on. No event is sent, so setting it from code does not echo back as a click.
void FoldPanel::SetValue(const wxString& name, int type, const void* value) {
  if (type != 1 || !value || !lastHeader) return;
  const long long v = *static_cast<const long long*>(value);
  lastHeader->SetEffectOn(v == 1);
  if (name == "UpdateVirtualSize") UpdateVirtualSize();
}

bool FoldPanel::GetValue(const wxString&, int, void*) { return false; }

// Draws from below the container and footer to the bottom edge. With height 500, container 300 and
// footer 40, the strip starts at 340 and has 160 rows: in skin 0 one top line, 158 body rows and
// one bottom line. The checks on rem keep these from overlapping in a very short strip.
void FoldPanel::PaintTo(wxDC& dc) {
  const int h = GetSize().y;
  const wxSize c = container ? container->GetSize() : wxSize(0, 0);
  const int top = c.y + footerHeight;
  if (top >= h) return;
  const int rem = h - top, cw = c.x;
  dc.SetPen(*wxTRANSPARENT_PEN);
  auto fill = [&](const wxColour& col, int x, int y, int w, int hh) {
    // A container of width 0 gives cw - 1 = -1, which must not reach DrawRectangle.
    if (w <= 0 || hh <= 0) return;
    dc.SetBrush(wxBrush(col));
    dc.DrawRectangle(x, y, w, hh);
  };
  if (skin == 0) {
    fill(wxColour(72, 72, 72), 0, top, cw - 1, 1);
    if (rem > 2) fill(wxColour(53, 53, 53), 0, top + 1, cw - 1, rem - 2);
    if (rem >= 2) fill(wxColour(41, 41, 41), 0, h - 1, cw - 1, 1);
    fill(wxColour(62, 62, 62), cw - 1, top, 1, rem);
  } else if (skin == 1) {
    fill(wxColour(215, 215, 215), 0, top, cw, 1);
    if (rem > 1) fill(wxColour(255, 255, 255), 0, top + 1, cw, 1);
    if (rem > 2) fill(wxColour(237, 237, 235), 0, top + 2, cw, rem - 2);
  }
}

void FoldPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void FoldPanel::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  // The strip's last row differs from its body, so it needs repainting when the bottom edge moves.
  // Growing from 400 to 500 turns row 399 into body; shrinking to 300 makes row 299 the bottom
  // line. Heights are read back because the arguments may be -1.
  const int oldHeight = GetSize().y;
  ScrollPanel::DoSetSize(x, y, width, height, sizeFlags);
  const int newHeight = GetSize().y;
  const int cw = container ? container->GetSize().x : 0;
  if (newHeight > oldHeight)
    RefreshRect(wxRect(0, oldHeight - 1, cw, 1), false);
  else if (newHeight > 0 && newHeight < oldHeight)
    RefreshRect(wxRect(0, newHeight - 1, cw, 1), false);
}

void FoldPanel::ScrolledAreaChanged(wxSize oldSize, wxSize newSize) {
  // Repaints the two rows where the strip's top lines were or now are. Growing from 200 to 300
  // makes rows 300 and 301 the new start; shrinking back leaves old lines there to be overwritten.
  RefreshRect(wxRect(0, std::max(oldSize.y, newSize.y), newSize.x, 2), false);
}

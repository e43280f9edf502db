/*
 * Builds a section whose header shows or hides a content window. The header button measures its
 * caption in UpdateLayout and keeps the resulting rectangles for PaintTo. Create must succeed
 * before SetContent or SetCompactContent fills the sizer. A click reaches OnHeaderClicked, which
 * flips the header and the windows, tells listeners through a notebook event and lays the panel
 * out again; SetExpanded changes the same state without event or layout.
 */
#include "Twirler.h"
#include "KitEvents.h"

#include <wx/bookctrl.h>
#include <wx/notebook.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>

#include "KitArt.h"
#include "KitFont.h"
#include "KitArtData.h"
#include "Separator.h"

// ---- header ----

wxBEGIN_EVENT_TABLE(TwirlerButton, BaseButton)
  EVT_PAINT(TwirlerButton::OnPaint)
  EVT_ERASE_BACKGROUND(TwirlerButton::OnEraseBackground)
wxEND_EVENT_TABLE()

TwirlerButton::TwirlerButton(wxWindow* parent, wxWindowID id, const wxString& label, bool expanded, bool boxed_)
    : BaseButton(parent, id, label, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "button"),
      caption(label),
      boxed(boxed_) {
  // With the empty erase handler this leaves the background to PaintTo, which fills it first.
  SetBackgroundStyle(wxBG_STYLE_CUSTOM);
  const char* const* const pictures[4] = {kitart::twirlCollapsed, kitart::twirlCollapsedHover, kitart::twirlExpanded,
                                          kitart::twirlExpandedHover};
  for (int i = 0; i < 4; ++i) indicatorImages[i] = KitArt::TwoTone(pictures[i]);
  SetClickWhenToggled(true);
  SetToggled(expanded);
  font = KitTextFont(this);
  SetFont(font);
  // Runs after SetFont because the caption is measured with the window's font.
  UpdateLayout();
}

// Boxed, the caption stands at the left, the picture at the right and the line between: at width
// 200 with a 60 px caption and a 12 px picture, the line starts at 60 and is 128 wide. Otherwise
// the caption is flush right with the triangle before it.
void TwirlerButton::UpdateLayout() {
  ++layoutCount;
  wxCoord tw = 0, th = 0;
  GetTextExtent(caption, &tw, &th);
  const wxSize sz = GetSize();
  const int w = sz.x, h = sz.y;
  if (boxed) {
    const int iw = indicatorImages[0].IsOk() ? indicatorImages[0].GetWidth() : 0;
    const int ih = indicatorImages[0].IsOk() ? indicatorImages[0].GetHeight() : 0;
    labelRect = wxRect(0, (h - th) / 2, tw, th);
    indicatorRect = wxRect(w - iw, 0, iw, ih);
    lineRect.x = tw;
    // Goes negative when the header is too narrow for caption and picture; PaintTo then leaves the
    // line out.
    lineRect.width = w - iw - tw;
  } else {
    labelRect = wxRect(w - tw, (h - th) / 2, tw, th);
    // Always odd, so the triangle has a middle pixel for its tip: a text height of 15 gives 7. At
    // width 100 with a 40 px caption the triangle starts at 49, leaving 4 px before the caption at
    // 60.
    const int d = (th / 4) * 2 + 1;
    indicatorRect = wxRect(w - tw - d - 4, (h - d) / 2, d, d);
  }
}

wxSize TwirlerButton::DoGetBestSize() const {
  wxCoord tw = 0, th = 0, descent = 0;
  GetTextExtent(caption, &tw, &th, &descent);
  // The descent is added on top of the full text height as extra room: 15 and 3 give a height of
  // 18 and a width of the caption plus 21.
  const int a = th + descent;
  return wxSize(tw + 3 + (a / 2) * 2, a);
}

void TwirlerButton::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  // Read before the base class resizes the window, to tell a real change from a repeated size. A
  // negative width or height is not compared.
  const wxSize old = GetSize();
  BaseButton::DoSetSize(x, y, width, height, sizeFlags);
  if ((width >= 0 && width != old.x) || (height >= 0 && height != old.y)) {
    UpdateLayout();
    Refresh(true, nullptr);
  }
}

void TwirlerButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void TwirlerButton::PaintTo(wxDC& dc) {
  const wxSize sz = GetSize();
  const int w = sz.x, h = sz.y;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetParentBackgroundColour(this)));
  dc.DrawRectangle(0, 0, w, h);
  if (boxed) {
    const bool hover = IsHoverStateCode(state);
    const wxBitmap& pic = indicatorImages[IndicatorIndex()];
    if (pic.IsOk()) dc.DrawBitmap(pic, indicatorRect.x, indicatorRect.y, false);
    dc.SetTextForeground(hover ? wxColour(154, 154, 154) : wxColour(119, 119, 119));
    // A dark row directly above a lighter one reads as an engraved groove; at height 20 they are
    // rows 9 and 10.
    if (lineRect.width > 0) {
      dc.SetPen(wxPen(wxColour(71, 71, 71), 1, wxPENSTYLE_SOLID));
      dc.DrawRectangle(lineRect.x + 1, h / 2, lineRect.width, 1);
      dc.SetPen(wxPen(wxColour(10, 10, 10), 1, wxPENSTYLE_SOLID));
      dc.DrawRectangle(lineRect.x + 1, h / 2 - 1, lineRect.width, 1);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
  } else {
    const wxColour grey(154, 154, 154);
    dc.SetPen(wxPen(grey, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(grey));
    const int x = indicatorRect.x, y = indicatorRect.y, s = indicatorRect.width;
    const int right = x + s - 1, bottom = y + s - 1, half = s / 2;
    wxPoint tri[3];
    // Collapsed points right, expanded points down. With x 49 and size 7 the collapsed tip is at x
    // 55 and the expanded one at x 52, on the bottom row.
    if (!IsToggled()) {
      tri[0] = wxPoint(right - half, y);
      tri[1] = wxPoint(right, y + half);
      tri[2] = wxPoint(right - half, bottom);
    } else {
      tri[0] = wxPoint(x, bottom - half);
      tri[1] = wxPoint(right, bottom - half);
      tri[2] = wxPoint(x + half, bottom);
    }
    // The triangle in its exact grey without blended edges; the caption stays smoothed.
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    // Null for a DC that has no graphics context; the smoothing mode is then left alone.
    const wxAntialiasMode mode = gc ? gc->GetAntialiasMode() : wxANTIALIAS_DEFAULT;
    if (gc) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    dc.DrawPolygon(3, tri, 0, 0, wxODDEVEN_RULE);
    if (gc) gc->SetAntialiasMode(mode);
    dc.SetTextForeground(grey);
  }
  dc.SetFont(font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(caption, labelRect.x, labelRect.y);
}

// ---- section ----

wxIMPLEMENT_DYNAMIC_CLASS(Twirler, wxPanel);

// The header is found by its fixed id. The handler does not skip the click, so a section nested in
// another does not toggle the outer one.
wxBEGIN_EVENT_TABLE(Twirler, wxPanel)
  EVT_BUTTON(Twirler::kHeaderId, Twirler::OnHeaderClicked)
  EVT_KIT_MOUSE_GROUP(Twirler::OnMouse)
wxEND_EVENT_TABLE()

Twirler::Twirler(wxWindow* parent, wxWindowID id, int left, int right) { Create(parent, id, left, right); }

Twirler::Twirler(wxWindow* parent, wxWindowID id, int length) { Create(parent, id, length, length); }

bool Twirler::Create(wxWindow* parent, wxWindowID id, int left, int right) {
  // On failure no sizer is made, and the content methods must not be called.
  if (!wxPanel::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "twirler"))
    return false;
  sizer = new wxBoxSizer(wxVERTICAL);
  leftSeparatorLength = left;
  rightSeparatorLength = right;
  SetSizer(sizer, true);
  return true;
}

// Call once per section, since each call adds another header row to the sizer without removing the
// earlier one.
void Twirler::SetContent(const wxString& label, wxWindow* content_, wxWindow* alternate_, bool fit, bool expanded,
                         bool headerFirst) {
  fitContent = fit;
  content = content_;
  alternate = alternate_;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  header = new TwirlerButton(this, kHeaderId, label, expanded, true);
  header->SetClickWhenToggled(true);
  header->SetToggled(expanded);
  row->Add(new Separator(this, wxID_ANY, wxHORIZONTAL, 0, wxDefaultPosition, wxSize(leftSeparatorLength, 2), 0,
                         "separator"),
           0, wxALIGN_CENTRE, 0);
  row->Add(header, 1, wxALIGN_CENTRE, 0);
  row->Add(new Separator(this, wxID_ANY, wxHORIZONTAL, 0, wxDefaultPosition, wxSize(rightSeparatorLength, 2), 0,
                         "separator"),
           0, wxALIGN_CENTRE, 0);
  // Shared by both orders, so the windows go either above the header row or below it.
  auto addWindows = [&] {
    if (content) sizer->Add(content, 0, wxEXPAND, 0);
    if (alternate) sizer->Add(alternate, 0, wxEXPAND, 0);
  };
  if (!headerFirst) addWindows();
  sizer->Add(0, 0);
  sizer->Add(row, 0, wxEXPAND, 0);
  sizer->Add(5, 5);
  if (headerFirst) addWindows();
  if (content) content->Show(expanded);
  if (alternate) alternate->Show(!expanded);
  // Comes after the Show calls because a sizer leaves hidden windows out of its minimum size.
  ApplyFit();
}

void Twirler::SetCompactContent(const wxString& label, wxWindow* content_, bool fit, bool expanded) {
  fitContent = fit;
  content = content_;
  // Cleared so that later toggling acts on the content alone.
  alternate = nullptr;
  header = new TwirlerButton(this, kHeaderId, label, expanded, false);
  if (content) content->Show(expanded);
  sizer->Add(0, 0);
  sizer->Add(header, 0, wxALIGN_RIGHT | wxRIGHT, 0);
  sizer->Add(5, 5);
  if (content) sizer->Add(content, 0, wxEXPAND, 0);
  ApplyFit();
}

// Sets only a minimum, taken from what is visible at setup; toggling does not measure again.
void Twirler::ApplyFit() {
  if (!fitContent) return;
  const wxSize m = sizer->GetMinSize();
  SetSizeHints(m.x, m.y, -1, -1, -1, -1);
}

// Sends no event and does no layout, so the caller lays out the panel afterwards. Without content
// only the header changes.
void Twirler::SetExpanded(bool expand) {
  if (header) header->SetToggled(expand);
  if (!content) return;
  content->Show(expand);
  if (alternate) alternate->Show(!expand);
}

void Twirler::OnHeaderClicked(wxCommandEvent&) {
  if (header) header->SetToggled(!header->IsToggled());
  if (content) {
    // Read before the switch, because the alternate takes over the content's former visibility:
    // shown content is hidden and the alternate appears.
    const bool shown = content->IsShown();
    content->Show(!shown);
    if (alternate) alternate->Show(shown);
  }
  // The page numbers are 0 and 1 whichever way the section went, so a listener has to ask
  // IsExpanded for the direction.
  wxBookCtrlEvent ev(wxEVT_COMMAND_NOTEBOOK_PAGE_CHANGED, GetId(), 0, 1);
  ev.SetEventObject(this);
  ev.Allow();
  // Sent after the windows have switched and before Layout, so a listener sees the new state and
  // its own changes are laid out too.
  GetEventHandler()->ProcessEvent(ev);
  Layout();
  Refresh(true, nullptr);
}

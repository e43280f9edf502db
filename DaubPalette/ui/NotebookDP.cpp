/*
 * Draws a row of text tabs packed to the right and turns mouse clicks into page choices, with a
 * panel that stacks this strip above a Notebook. LayoutTabs stores the tab rectangles in the
 * TabItems, and hit testing, painting and refreshing all read them from there. A click runs from
 * OnMouse through SelectAndNotify to SelectTab and then to the listener, while a choice made in
 * code goes through the panel to the notebook. LayoutTabs has to run after a tab is added or the
 * width changes, because the rectangles are not worked out while painting.
 */
#include "NotebookDP.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "BaseButton.h"
#include "KitEvents.h"
#include "Notebook.h"
#include "TabItem.h"

namespace daub {

namespace {

// Refreshes a rectangle unless it is empty (a strip not yet sized has negative widths).
void RefreshIfAny(wxWindow* w, const wxRect& r, bool erase) {
  if (r.width > 0 && r.height > 0) w->RefreshRect(r, erase);
}

}  // namespace

wxBEGIN_EVENT_TABLE(NotebookControlDP, wxControl)
  EVT_KIT_MOUSE_GROUP(NotebookControlDP::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(NotebookControlDP::OnMouseCaptureLost)
  EVT_PAINT(NotebookControlDP::OnPaint)
  EVT_ERASE_BACKGROUND(NotebookControlDP::OnEraseBackground)
wxEND_EVENT_TABLE()

std::vector<wxRect> LayoutTabRects(int w, const std::vector<int>& labelWidths, int selected, int tabHeight) {
  // With w = 200, label widths 30 and 40, tab 0 selected and a height of 20, tab 1 becomes (150,
  // 2, 48, 18) and tab 0 becomes (112, 0, 38, 20).
  std::vector<wxRect> rects(labelWidths.size());
  int x = w - 2;
  // Testing before the decrement lets the unsigned index reach 0 and stop there; an empty list
  // skips the loop.
  for (size_t k = labelWidths.size(); k-- > 0;) {
    const int left = x - labelWidths[k] - 8;
    const int top = int(k) == selected ? 0 : 2;
    rects[k] = wxRect(left, top, labelWidths[k] + 8, tabHeight - top);
    x = left;
  }
  return rects;
}

NotebookControlDP::NotebookControlDP(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                     long style) {
  wxControl::Create(parent, id, position, size, style | wxBORDER_NONE, wxDefaultValidator, "control");
  tabHeight = 20;
}

NotebookControlDP::~NotebookControlDP() {
  // The toolkit expects a window to give up the mouse before it is destroyed, and a tab may still
  // be held down here.
  if (HasCapture()) ReleaseMouse();
  for (TabItem* t : tabs) delete t;
}

int NotebookControlDP::TextWidth(const wxString& text) const {
  int w = 0, h = 0;
  GetTextExtent(text, &w, &h);
  return w;
}

wxRect NotebookControlDP::GetTabRect(int index) const {
  return index >= 0 && index < int(tabs.size()) ? tabs[size_t(index)]->GetRect() : wxRect();
}

void NotebookControlDP::LayoutTabs() {
  const int w = GetClientSize().x;
  stripRect = wxRect(0, 0, w - 1, tabHeight);
  // labelWidths runs parallel to tabs. Clearing it makes the loop below measure all labels in the
  // new font; otherwise just the tabs past its end are measured.
  if (!(GetFont() == measuredWith)) {
    measuredWith = GetFont();
    labelWidths.clear();
  }
  for (size_t i = labelWidths.size(); i < tabs.size(); ++i) labelWidths.push_back(TextWidth(tabs[i]->GetLabel()));
  const std::vector<wxRect> rects = LayoutTabRects(w, labelWidths, selected, tabHeight);
  for (size_t i = 0; i < tabs.size(); ++i) tabs[i]->SetRect(rects[i]);
  // The best size follows the tabs and is never cached.
  InvalidateBestSize();
}

void NotebookControlDP::AddTab(const wxString& label) {
  // "@" asks the kit's other strips for a spacer entry; here it is an ordinary tab with that text,
  // so the tab indexes stay those of the notebook's pages.
  tabs.push_back(new TabItem(label));
  LayoutTabs();
  RefreshIfAny(this, stripRect, true);
}

void NotebookControlDP::SelectTab(int index) {
  // Selecting the current tab again is a no-op, so it neither shifts the rectangles twice nor
  // sends an event.
  if (index == selected || index < 0 || index >= int(tabs.size())) return;
  const bool hadSelection = selected >= 0 && selected < int(tabs.size());
  // The two rectangles are adjusted by hand to what LayoutTabRects would give: the old tab drops
  // from (112, 0, 38, 20) to (112, 2, 38, 18), and the new one below makes the opposite move.
  if (hadSelection) {
    TabItem* old = tabs[size_t(selected)];
    const wxRect r = old->GetRect();
    old->SetRect(wxRect(r.x, r.y + 2, r.width, r.height - 2));
    // The refresh uses the old, taller rectangle so the vacated top rows are repainted. It is
    // wider on both sides because PaintTo draws the right edge at x + width, just outside the
    // rectangle.
    RefreshIfAny(this, wxRect(r.x - 2, r.y, r.width + 4, r.height), false);
  }
  selected = index;
  TabItem* now = tabs[size_t(index)];
  const wxRect r = now->GetRect();
  const wxRect raised(r.x, r.y - 2, r.width, r.height + 2);
  now->SetRect(raised);
  RefreshIfAny(this, wxRect(raised.x - 2, raised.y, raised.width + 4, raised.height), false);
  // The first selection, made when no tab was chosen before, sends no event.
  if (hadSelection) {
    wxCommandEvent changed(wxEVT_COMMAND_CHOICE_SELECTED, GetId());
    changed.SetInt(index);
    GetEventHandler()->ProcessEvent(changed);
  }
}

void NotebookControlDP::SelectAndNotify(int index) {
  SelectTab(index);
  // The listener is told even when SelectTab returned early because the tab was already selected.
  if (listener) listener->SetSelection(index);
}

wxSize NotebookControlDP::DoGetBestSize() const {
  int width = 0;
  // This method is const and cannot refill the cache, so it measures the labels itself when the
  // cached widths belong to another font or miss a tab.
  const bool measured = GetFont() == measuredWith && labelWidths.size() == tabs.size();
  for (size_t i = 0; i < tabs.size(); ++i) width += (measured ? labelWidths[i] : TextWidth(tabs[i]->GetLabel())) + 8;
  return wxSize(width, stripRect.height);
}

void NotebookControlDP::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const wxSize old = GetClientSize();
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  // A negative width or height means that dimension was not asked for, so a plain move costs no
  // new layout.
  if ((width >= 0 && width != old.x) || (height >= 0 && height != old.y)) {
    LayoutTabs();
    Refresh(true);
  }
}

void NotebookControlDP::OnMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const bool leftDown = event.LeftDown() && !pressed;
  const bool leftUp = event.LeftUp() && pressed;
  const bool motion = event.Moving() || event.Dragging();
  if (leftDown || leftUp || motion) {
    if (stripRect.Contains(p)) {
      // The hovered tab is tested first, so a pointer that stays within one tab needs no search
      // through all of them.
      const bool stays = hover >= 0 && hover < int(tabs.size()) && tabs[size_t(hover)]->GetRect().Contains(p);
      if (!stays) {
        hover = -1;
        for (size_t i = 0; i < tabs.size(); ++i)
          if (tabs[i]->GetRect().Contains(p)) {
            hover = int(i);
            break;
          }
      }
    } else {
      hover = -1;
    }
  }
  if (leftDown) {
    // A press beside the tabs takes no capture and leaves pressed false, so the release that
    // follows is not treated as a click.
    if (hover >= 0) {
      CaptureMouse();
      pressed = true;
      pressedIndex = hover;
    }
    event.Skip();
    return;
  }
  if (leftUp) {
    // The capture and the pressed flag are given up before the choice is announced, so whatever a
    // handler does starts with a free mouse.
    if (HasCapture()) ReleaseMouse();
    pressed = false;
    // Releasing over another tab than the one pressed, or outside the strip, selects nothing.
    if (hover == pressedIndex && hover >= 0) SelectAndNotify(hover);
    RefreshIfAny(this, stripRect, false);
    return;
  }
  if (event.Leaving()) {
    hover = -1;
    return;
  }
  if (motion) return;
  event.Skip();
}

void NotebookControlDP::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void NotebookControlDP::PaintTo(wxDC& dc) {
  const wxSize size = GetClientSize();
  const int w = size.x, h = size.y, T = tabHeight;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(BaseButton::GetParentBackgroundColour(this)));
  // The erase handler is empty, so these four fills must cover the whole client area. With T = 20
  // they take rows 0 to 17, row 18, row 19, and everything from row 20 down.
  dc.DrawRectangle(0, 0, w, T - 2);
  dc.SetBrush(wxBrush(wxColour(227, 227, 227)));
  dc.DrawRectangle(0, T - 2, w, 1);
  dc.SetBrush(wxBrush(wxColour(201, 201, 201)));
  dc.DrawRectangle(0, T - 1, w, 1);
  dc.SetBrush(wxBrush(wxColour(233, 233, 233)));
  dc.DrawRectangle(0, T, w, h - T);
  dc.SetFont(GetFont());
  dc.SetTextForeground(*wxBLACK);
  for (TabItem* t : tabs) {
    const wxRect r = t->GetRect();
    dc.SetPen(wxPen(wxColour(190, 190, 190), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(wxColour(246, 246, 246)));
    dc.DrawRectangle(r.x + 1, r.y, r.width - 1, 1);
    dc.DrawLine(r.x, r.y + 1, r.x, r.y + r.height);
    dc.DrawLine(r.x + r.width, r.y + 1, r.x + r.width, r.y + r.height);
    // The 4 pixels before the text are half of the 8 that the layout adds to the label's width.
    dc.DrawText(t->GetLabel(), r.x + 4, r.y + 3);
  }
}

// ---- NotebookPanelDP ----

NotebookPanelDP::NotebookPanelDP(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  strip = new NotebookControlDP(this, id, wxDefaultPosition, wxDefaultSize, 0);
  wxFont font = GetFont();
  font.SetPixelSize(wxSize(0, 13));
  // The font is set before any tab exists, so labels are measured in it from the start.
  strip->SetFont(font);
  notebook = new Notebook(this, strip, id);
  sizer->Add(strip, 0, wxEXPAND);
  sizer->Add(notebook, 1, wxEXPAND);
  // Fitted once to what it holds now, without fixing a minimum size: the pages added later count.
  sizer->Fit(this);
  SetSizer(sizer);
}

void NotebookPanelDP::AddPage(wxWindow* page, const wxString& label, bool select) {
  notebook->AddPage(page, label, select);
}

void NotebookPanelDP::SetSelection(int index) { notebook->SelectPage(index); }

int NotebookPanelDP::GetSelection() const { return notebook->GetSelection(); }

}  // namespace daub

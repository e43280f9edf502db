/*
 * Keeps the items and their rectangles in two parallel vectors; painting and mouse hits both read
 * the rectangles. Adding items rebuilds the rectangles and clearing empties both vectors, while a
 * change of selection touches the items alone. Selection changes come from mouse presses, which
 * send wxEVT_LISTBOX, or from the setters and the bound parameter, which send nothing.
 */
#include "ListBox.h"
#include "KitEvents.h"

#include <algorithm>
#include <cstdint>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "KitFocus.h"
#include "KitFont.h"
#include "Localizer/Localizer.h"

wxBEGIN_EVENT_TABLE(ListBox, wxControl)
  EVT_KIT_MOUSE_GROUP(ListBox::OnMouse)
  EVT_PAINT(ListBox::OnPaint)
  EVT_ERASE_BACKGROUND(ListBox::OnEraseBackground)
  EVT_CHILD_FOCUS(ListBox::OnChildFocus)
wxEND_EVENT_TABLE()

ListBox::ListBox(wxWindow* parent, int id, const wxPoint& position, const wxSize& size, const wxArrayString& choices,
                 long style, const wxValidator& validator, const wxString& name) {
  wxControl::Create(parent, id, position, size, style, validator, name);
  Init(choices);
}

ListBox::ListBox(wxWindow* parent, int id, const wxPoint& position, const wxSize& size, int n,
                 const wxString choices[], long style, const wxValidator& validator, const wxString& name) {
  wxControl::Create(parent, id, position, size, style, validator, name);
  wxArrayString all;
  for (int i = 0; i < n && choices; ++i) all.Add(choices[i]);
  Init(all);
}

ListBox::~ListBox() { Clear(); }

void ListBox::Init(const wxArrayString& choices) {
  kitfocus::OwnKeyboard(this);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  for (const wxString& c : choices) items.push_back({c, false});
  background = wxColour(53, 53, 53);
  drawingPixels = Localizer::GetLanguage() == "ja" ? 12 : 13;
  // The font must exist before LayoutRows runs, since RowHeight measures with it.
  drawingFont = KitArialFont(GetFont(), drawingPixels, false);
  SetFont(drawingFont);
  LayoutRows();
  anchor = -1;
}

int ListBox::RowHeight() const {
  // Rows are measured with the font they are drawn with: the window font may be set smaller
  // afterwards (the XML list element does), which would cut the rows off.
  int w = 0, h = 0, descent = 0;
  GetTextExtent("Text!", &w, &h, &descent, nullptr, &drawingFont);
  // PaintTo forms the same sum of height and descent, so the text sits centred in its row.
  return h + descent;
}

void ListBox::LayoutRows() {
  rows.clear();
  const int rh = RowHeight();
  const int w = GetClientSize().x;
  // The offsets leave a one-pixel border free: with rows 18 high, row 2 starts at y = 37.
  for (size_t i = 0; i < items.size(); ++i) rows.emplace_back(1, int(i) * rh + 1, w - 2, rh);
  Refresh();
}

int ListBox::Append(const wxString& text) {
  items.push_back({text, false});
  InvalidateBestSize();  // the cached best size counts the rows
  LayoutRows();
  return int(items.size()) - 1;
}

void ListBox::Clear() {
  items.clear();
  rows.clear();
  InvalidateBestSize();
}

bool ListBox::IsSelected(int index) const {
  if (index < 0 || index >= GetCount()) return false;
  return items[size_t(index)].selected;
}

// Appends to the array and returns its whole count, so the result is the number of selected rows
// only if the array came in empty.
int ListBox::GetSelections(wxArrayInt& out) const {
  for (int i = 0; i < GetCount(); ++i)
    if (items[size_t(i)].selected) out.Add(i);
  return int(out.GetCount());
}

// -1 clears the selection; a valid index is added to it and the other rows keep their state. Other
// indexes are ignored. It does not repaint, so SetValue calls Refresh afterwards.
void ListBox::SetSelection(int index) {
  if (index == -1) {
    for (Item& it : items) it.selected = false;
  } else if (index >= 0 && index < GetCount()) {
    items[size_t(index)].selected = true;
  }
}

void ListBox::Deselect(int index) {
  if (index >= 0 && index < GetCount()) items[size_t(index)].selected = false;
}

wxRect ListBox::GetRowRect(int index) const {
  if (index < 0 || size_t(index) >= rows.size()) return wxRect();
  return rows[size_t(index)];
}

wxSize ListBox::DoGetBestSize() const {
  const int total = RowHeight() * GetCount();
  // The 2 extra pixels are the top and bottom border. Three rows of 18 make 54 and get the minimum
  // of 57; four make 72 and get 74.
  const wxSize best(22, total > 54 ? total + 2 : 57);
  CacheBestSize(best);
  return best;
}

void ListBox::SetValue(const wxString& name, int type, const void* value) {
  if (type != 1 || !value) return;
  // The store tells a bound list its parameter's parts by their full names: match the last part.
  const int dot = name.Find('.', true);
  const wxString last = dot == wxNOT_FOUND ? name : name.Mid(size_t(dot) + 1);
  if (last != "selectedIndex") return;
  // Type 1 values are read as 64-bit integers, so the range is checked before narrowing to int.
  const int64_t v = *static_cast<const int64_t*>(value);
  if (v < INT32_MIN || v > INT32_MAX) return;
  SetSelection(int(v));
  Refresh();
}

// The list reports no value back: the output is left untouched.
bool ListBox::GetValue(const wxString&, int, void*) { return false; }

void ListBox::PaintTo(wxDC& dc) {
  const wxSize sz = GetClientSize();
  const int w = sz.x, h = sz.y;
  dc.SetFont(drawingFont);
  dc.SetPen(*wxTRANSPARENT_PEN);
  auto fill = [&](const wxColour& c, int x, int y, int ww, int hh) {
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(x, y, ww, hh);
  };
  fill(background, 1, 1, w - 2, h - 2);
  fill(wxColour(10, 10, 10), 0, 0, w, 1);
  fill(wxColour(10, 10, 10), 0, 1, 1, h - 1);
  fill(wxColour(63, 63, 63), w - 1, 1, 1, h - 1);
  fill(wxColour(63, 63, 63), 1, h - 1, w - 2, 1);
  int tw = 0, th = 0, descent = 0;
  dc.GetTextExtent("Text", &tw, &th, &descent);
  th += descent;
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  for (size_t i = 0; i < items.size() && i < rows.size(); ++i) {
    const wxRect& r = rows[i];
    if (items[i].selected) {
      fill(wxColour(110, 110, 110), r.x, r.y, r.width, r.height);
      dc.SetTextForeground(*wxWHITE);
    } else {
      dc.SetTextForeground(wxColour(154, 154, 154));
    }
    dc.DrawText(items[i].text, 6, r.y + (r.height - th) / 2);
  }
}

void ListBox::OnPaint(wxPaintEvent&) {
  wxPaintDC paint(this);
  const wxSize sz = GetClientSize();
  if (sz.x <= 0 || sz.y <= 0) return;
  wxBitmap canvas(sz.x, sz.y);
  {
    // The inner scope ends the memory DC, which releases the bitmap before it is drawn to the
    // window.
    wxMemoryDC mem(canvas);
    PaintTo(mem);
  }
  paint.DrawBitmap(canvas, 0, 0, false);
}

void ListBox::OnMouse(wxMouseEvent& event) {
  if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
    event.Skip();
    return;
  }
  if (event.GetEventType() != wxEVT_LEFT_DOWN) return;
  const wxPoint p = event.GetPosition();
  const bool command = event.CmdDown();
  const bool shift = event.ShiftDown();
  for (size_t i = 0; i < rows.size() && i < items.size(); ++i) {
    if (rows[i].Contains(p)) {
      if (command) {
        items[i].selected = !items[i].selected;
        anchor = int(i);
      }
      if (shift) {
        // Shift without Command leaves the anchor in place, so further Shift clicks stretch from
        // the same row: with the anchor at 1, a click on 4 selects 1..4 and then one on 0 selects
        // 0..1. An anchor of -1 selects from the first row. The break keeps the outer loop from
        // deselecting the rows after the clicked one.
        const int lo = std::min(anchor, int(i)), hi = std::max(anchor, int(i));
        for (size_t k = 0; k < items.size(); ++k) items[k].selected = int(k) >= lo && int(k) <= hi;
        break;
      }
      anchor = int(i);
      if (!command) items[i].selected = true;
    } else if (!command) {
      // Without Command, a press that hits no row therefore clears the whole selection.
      items[i].selected = false;
    }
  }
  // The event goes out for each left press while there are rows, even if the selection stayed the
  // same.
  if (!rows.empty()) {
    wxCommandEvent ev(wxEVT_LISTBOX, GetId());
    ev.SetEventObject(this);
    GetEventHandler()->ProcessEvent(ev);
    Refresh();
  }
}

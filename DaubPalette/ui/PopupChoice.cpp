#include "PopupChoice.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "KitArt.h"
#include "KitEvents.h"
#include "KitFont.h"
#include "PaletteArtData.h"

namespace daub {

wxBEGIN_EVENT_TABLE(TavWXCocoaComboBox, wxControl)
  EVT_PAINT(TavWXCocoaComboBox::OnPaint)
  EVT_ERASE_BACKGROUND(TavWXCocoaComboBox::OnEraseBackground)
  EVT_KIT_MOUSE_GROUP(TavWXCocoaComboBox::OnMouse)
wxEND_EVENT_TABLE()

namespace {

// Menu ids of the dropped list: this base + the entry's index.
constexpr int kFirstEntryId = wxID_HIGHEST + 500;

int FaceHeight(int scheme) {
  return KitArt::Image(scheme == 1 ? paletteart::comboLightMid : paletteart::comboDarkMid).GetHeight();
}

}  // namespace

bool TavWXCocoaComboBox::Create(wxWindow* parent, wxWindowID id, const wxArrayString& choices, int selection_,
                                int scheme_, const wxPoint& position, const wxSize& size, long style,
                                const wxValidator& validator, const wxString& name) {
  if (!wxControl::Create(parent, id, position, size, style | wxBORDER_NONE, validator, name)) return false;
  scheme = scheme_;
  for (const wxString& c : choices) entries.Add(c);
  if (selection_ > -1 && !entries.empty()) SetSelection(selection_);
  SetInitialSize(size);
  Bind(wxEVT_MENU, &TavWXCocoaComboBox::OnMenu, this, kFirstEntryId, kFirstEntryId + 999);
  return true;
}

void TavWXCocoaComboBox::SetSelection(int index) {
  if (index < 0 || index >= int(entries.size())) return;
  selection = index;
  Refresh(false);
}

wxString TavWXCocoaComboBox::GetStringSelection() const {
  return selection >= 0 && selection < int(entries.size()) ? entries[size_t(selection)] : wxString();
}

void TavWXCocoaComboBox::PickEntry(int index) {
  if (index < 0 || index >= int(entries.size()) || entries[size_t(index)].empty()) return;
  SetSelection(index);
  HandleNativeClick(0.0);
}

bool TavWXCocoaComboBox::HandleNativeClick(double) {
  wxCommandEvent event(wxEVT_COMMAND_COMBOBOX_SELECTED, GetId());
  const int n = GetSelection();
  if (n > -1) {
    event.SetInt(n);
    event.SetString(GetStringSelection());
    event.SetEventObject(this);
    HandleWindowEvent(event);
  }
  return true;
}

void TavWXCocoaComboBox::Command(wxCommandEvent& event) {
  SetSelection(event.GetInt());
  HandleWindowEvent(event);
}

wxSize TavWXCocoaComboBox::DoGetBestSize() const {
  const int H = FaceHeight(scheme == 1 ? 1 : 0);
  wxClientDC dc(const_cast<TavWXCocoaComboBox*>(this));
  dc.SetFont(GetFont());
  int W = entries.empty() ? 72 : 18;
  for (const wxString& e : entries) W = std::max(W, e.empty() ? 0 : dc.GetTextExtent(e).x);
  return wxSize(W + dc.GetTextExtent("X").x + 2 * H, H);
}

void TavWXCocoaComboBox::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void TavWXCocoaComboBox::PaintTo(wxDC& dc) {
  const wxSize size = GetClientSize();
  const bool known = (scheme == 0 || scheme == 1) && (hover == 0 || hover == 1);
  // The rectangles follow the dark pieces' widths in both schemes; the pieces are stretched.
  const wxImage& darkLeft = KitArt::Image(paletteart::comboDarkLeft);
  const wxImage& darkButton = KitArt::Image(paletteart::comboDarkButton);
  const int lw = darkLeft.GetWidth(), bw = darkButton.GetWidth();
  if (known) {
    using namespace paletteart;
    const bool light = scheme == 1;
    const wxImage& left = KitArt::Image(light ? comboLightLeft : comboDarkLeft);
    const wxImage& mid = KitArt::Image(light ? comboLightMid : comboDarkMid);
    const wxImage& button = KitArt::Image(light ? (hover ? comboLightHoverButton : comboLightButton)
                                                : (hover ? comboDarkHoverButton : comboDarkButton));
    auto draw = [&](const wxImage& img, int x, int w) {
      if (w <= 0 || size.y <= 0) return;
      dc.DrawBitmap(wxBitmap(img.Scale(w, size.y)), x, 0, true);
    };
    draw(left, 0, lw);
    draw(mid, lw, size.x - bw);
    draw(button, size.x - bw, bw);
  }
  // Arial of 11 typographic points at 72 dots an inch: a 13-pixel line as the kit's text.
  dc.SetFont(KitArialFont(GetFont(), 13, false));
  wxColour ink = dc.GetTextForeground();
  if (known) {
    const int grey = scheme == 1 ? (hover ? 0 : 77) : (hover ? 230 : 179);
    ink = wxColour(grey, grey, grey);
  }
  dc.SetTextForeground(ink);
  const wxString text = GetStringSelection();
  const wxSize extent = dc.GetTextExtent(text);
  dc.DrawText(text, 10, (size.y - extent.y) / 2);
}

void TavWXCocoaComboBox::OnMouse(wxMouseEvent& event) {
  if (event.Entering() || event.Leaving()) {
    hover = event.Entering() ? 1 : 0;
    Refresh(false);
    return;
  }
  // Every press drops the list: a press soon after the last one at the same spot comes from the
  // toolkit as a double click alone, with no press before it.
  if (event.LeftDown() || event.LeftDClick()) {
    wxMenu list;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].empty()) {
        list.AppendSeparator();
      } else {
        list.AppendRadioItem(kFirstEntryId + int(i), entries[i]);
        if (int(i) == selection) list.Check(kFirstEntryId + int(i), true);
      }
    }
    const wxWeakRef<TavWXCocoaComboBox> alive(this);
    PopupMenu(&list, 0, GetClientSize().y);
    // The dropped list held the pointer: the face heard nothing of it leaving (a pick leaves it on
    // the entry, outside the face), so it asks the display where the pointer is now.
    if (alive) UpdateHoverFromPointer();
    return;
  }
  event.Skip();
}

void TavWXCocoaComboBox::UpdateHoverFromPointer() {
  const int inside = IsShownOnScreen() && GetScreenRect().Contains(wxGetMousePosition()) ? 1 : 0;
  if (inside == hover) return;
  hover = inside;
  Refresh(false);
}

void TavWXCocoaComboBox::OnMenu(wxCommandEvent& event) { PickEntry(event.GetId() - kFirstEntryId); }

}  // namespace daub

#include "ComboBox.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "BaseButton.h"
#include "CrispDrawing.h"
#include "KitArt.h"
#include "KitArtData.h"
#include "KitFocus.h"

wxIMPLEMENT_DYNAMIC_CLASS(ComboBox, wxOwnerDrawnComboBox);

wxBEGIN_EVENT_TABLE(ComboBox, wxOwnerDrawnComboBox)
  EVT_PAINT(ComboBox::HandlePaint)
  EVT_CHILD_FOCUS(ComboBox::HandleChildFocus)
  EVT_ENTER_WINDOW(ComboBox::HandleEnter)
  EVT_LEAVE_WINDOW(ComboBox::HandleLeave)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(ComboBoxPopup, wxVListBoxComboPopup)
  EVT_MOTION(ComboBoxPopup::OnMotion)
  EVT_LEAVE_WINDOW(ComboBoxPopup::OnLeaveWindow)
  EVT_LEFT_UP(ComboBoxPopup::OnLeftUp)
  EVT_KEY_DOWN(ComboBoxPopup::OnKeyDown)
wxEND_EVENT_TABLE()

namespace {

struct LookColours {
  unsigned char rgb[14][3];
  bool set[14];
};

// The colours of the four looks, indexed 0..13 (list row, highlighted row, row text, highlighted
// text, disabled text, face text, face text hover/open, face text disabled, separator lines,
// list border, face text shadow, (not drawn here), face text shadow hover/open).
const LookColours kLooks[4] = {
    {{{206, 206, 206}, {112, 112, 112}, {69, 69, 69}, {226, 226, 226}, {169, 169, 169}, {152, 152, 152},
      {223, 223, 223}, {125, 125, 125}, {137, 137, 137}, {233, 233, 233}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0},
      {0, 0, 0}},
     {true, true, true, true, true, true, true, true, true, true, true, false, false, false}},
    {{{233, 233, 233}, {92, 92, 92}, {124, 124, 124}, {214, 214, 214}, {169, 169, 169}, {67, 67, 67}, {0, 0, 0},
      {169, 169, 169}, {204, 204, 204}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
     {true, true, true, true, true, true, true, true, true, true, true, false, false, false}},
    {{{206, 206, 206}, {112, 112, 112}, {69, 69, 69}, {226, 226, 226}, {169, 169, 169}, {152, 152, 152},
      {223, 223, 223}, {169, 169, 169}, {137, 137, 137}, {233, 233, 233}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0},
      {0, 0, 0}},
     {true, true, true, true, true, true, true, true, true, true, true, false, false, false}},
    {{{47, 47, 47}, {0, 0, 205}, {154, 154, 154}, {30, 30, 30}, {169, 169, 169}, {154, 154, 154}, {223, 223, 223},
      {169, 169, 169}, {250, 0, 0}, {0, 250, 0}, {47, 47, 47}, {23, 23, 23}, {187, 187, 187}, {23, 23, 23}},
     {true, true, true, true, true, true, true, true, true, true, true, true, true, true}},
};

const char* const* const* const kLeft[4] = {kitart::combo0Left, kitart::combo1Left, kitart::combo2Left,
                                            kitart::combo3Left};
const char* const* const* const kMiddle[4] = {kitart::combo0Middle, kitart::combo1Middle, kitart::combo2Middle,
                                              kitart::combo3Middle};
const char* const* const* const kRight[4] = {kitart::combo0Right, kitart::combo1Right, kitart::combo2Right,
                                             kitart::combo3Right};

void Fill(wxDC& dc, const wxColour& c, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(c));
  dc.DrawRectangle(x, y, w, h);
}

// Keys the toolkit's list moves its highlight with that the list's key step does not take.
bool IsListNavigationKey(int key) {
  return key == WXK_HOME || key == WXK_END || key == WXK_NUMPAD_HOME || key == WXK_NUMPAD_END || key == WXK_SPACE;
}

}  // namespace

// ---- ComboBox ----

ComboBox::ComboBox() { SetUpLook(0); }

ComboBox::ComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices, int look_,
                   bool sizeToWidestItem_, const wxPoint& pos, const wxSize& size, const wxString& name) {
  CreateCombo(parent, id, value, choices, look_, sizeToWidestItem_, pos, size, name);
}

ComboBox::ComboBox(wxWindow* parent, wxWindowID id, const wxString& value, int n, const wxString choices[], int look_,
                   bool sizeToWidestItem_, const wxPoint& pos, const wxSize& size) {
  wxArrayString all;
  for (int i = 0; i < n && choices; ++i) all.Add(choices[i]);
  CreateCombo(parent, id, value, all, look_, sizeToWidestItem_, pos, size, "comboBox");
}

ComboBox::ComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices,
                   const wxArrayString& toolTips, int look_, bool sizeToWidestItem_, const wxPoint& pos,
                   const wxSize& size, const wxString& name) {
  itemToolTips = toolTips;
  hasItemToolTips = true;
  CreateCombo(parent, id, value, choices, look_, sizeToWidestItem_, pos, size, name);
}

ComboBox::~ComboBox() = default;

void ComboBox::CreateCombo(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices,
                           int look_, bool sizeToWidestItem_, const wxPoint& pos, const wxSize& size,
                           const wxString& name) {
  SetUpLook(look_);
  sizeToWidestItem = sizeToWidestItem_;
  itemEnabled.assign(choices.size(), 1);
  wxOwnerDrawnComboBox::Create(parent, id, value, pos, size, choices, wxCB_READONLY | wxBORDER_NONE,
                               wxDefaultValidator, name);
  // The toolkit's creation sets the minimum size from the given size: fix the height again.
  FixHeight();
  wxFont font = GetFont();
  font.SetPixelSize(wxSize(0, 13));
  SetFont(font);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Tab passes it by, but a click leaves it the keyboard: the arrows then open the closed list.
  // (It takes the focus when its list closes; without this the display keeps the keys with the
  // window around it.)
  SetCanFocus(true);
  // Tab from it goes through the kit's traversal, which knows its place on the page.
  kitfocus::OwnKeyboard(this);
}

void ComboBox::SetUpLook(int look_) {
  look = (look_ >= 1 && look_ <= 3) ? look_ : 0;
  for (int g = 0; g < 5; ++g) {
    facePictures[g].leftCap = KitArt::Bitmap(kLeft[look][g]);
    facePictures[g].rightCap = KitArt::Bitmap(kRight[look][g]);
    facePictures[g].middle = KitArt::Image(kMiddle[look][g]);
  }
  for (int i = 0; i < 14; ++i) {
    const auto& c = kLooks[look];
    colours[i] = c.set[i] ? wxColour(c.rgb[i][0], c.rgb[i][1], c.rgb[i][2]) : wxColour();
  }
  FixHeight();
  nameAsCaption = look == 2;
  minTextWidth = 0;
  listener = nullptr;
}

void ComboBox::FixHeight() {
  const int h = facePictures[kNormal].middle.IsOk() ? facePictures[kNormal].middle.GetHeight() : 18;
  SetMinSize(wxSize(GetMinSize().x, h));
  SetMaxSize(wxSize(-1, h));
}

// ---- items ----

int ComboBox::GetWidestItemWidth() {
  int widest = 0;
  for (unsigned i = 0; i < GetCount(); ++i) widest = std::max(widest, GetTextExtent(GetString(i)).x);
  return widest + facePictures[kNormal].rightCap.GetWidth() + 18;
}

void ComboBox::SetItemEnabled(int index, bool enabled) {
  if (index < 0 || size_t(index) >= itemEnabled.size()) return;
  itemEnabled[size_t(index)] = enabled ? 1 : 0;
}

bool ComboBox::IsItemEnabled(int index) const {
  if (index < 0 || size_t(index) >= itemEnabled.size()) return true;
  return itemEnabled[size_t(index)] != 0;
}

void ComboBox::SetItemToolTip(int index, const wxString& text) {
  if (!hasItemToolTips || index < 0) return;
  if (size_t(index) < itemToolTips.size()) {
    itemToolTips[size_t(index)] = text;
  } else {
    itemToolTips.Add(text);
    itemEnabled.push_back(1);
  }
}

wxString ComboBox::GetItemToolTip(int index) const {
  if (!hasItemToolTips || index < 0 || size_t(index) >= itemToolTips.size()) return wxString();
  return itemToolTips[size_t(index)];
}

void ComboBox::DeleteItem(unsigned int index) {
  if (index >= GetCount()) return;
  GetPopup();  // the toolkit deletes through the list, which must exist
  wxItemContainer::Delete(index);
  // The flags and tips of the following items move up with them, with or without tool tips, so
  // that no item takes over another's flag.
  if (hasItemToolTips && index < itemToolTips.size()) itemToolTips.RemoveAt(index);
  if (index < itemEnabled.size()) itemEnabled.erase(itemEnabled.begin() + index);
}

void ComboBox::Select(int index) {
  if (listener) listener->SetSelection(index);
  SelectTab(index);
}

void ComboBox::SelectTab(int index) {
  // Callers pass valid indices; an index outside the list is ignored rather than trusted.
  if (index < 0 || unsigned(index) >= GetCount()) return;
  if (GetString(unsigned(index)).empty()) return;
  GetPopup()->SetSelection(index);
  Refresh(true, nullptr);
}

void ComboBox::AddTab(const wxString& label) {
  Append(label);
  InvalidateBestSize();
}

void ComboBox::SetListener(NotebookInterface* l) {
  GetPopup()->listener = l;
  listener = l;
}

ComboBoxPopup* ComboBox::GetPopup() {
  EnsurePopupControl();
  return static_cast<ComboBoxPopup*>(GetVListBoxComboPopup());
}

void ComboBox::DoSetPopupControl(wxComboPopup* popup) {
  if (!popup) popup = new ComboBoxPopup;
  wxOwnerDrawnComboBox::DoSetPopupControl(popup);
}

bool ComboBox::IsClientAreaChild(const wxWindow* child) const {
  return !child->IsTopLevel() && wxOwnerDrawnComboBox::IsClientAreaChild(child);
}

bool ComboBox::IsKeyPopupToggle(const wxKeyEvent& event) const {
  const int key = event.GetKeyCode();
  if (!IsPopupShown() && (key == WXK_UP || key == WXK_DOWN || key == WXK_NUMPAD_UP || key == WXK_NUMPAD_DOWN))
    return true;
  return wxComboCtrl::IsKeyPopupToggle(event);
}

// ---- measuring ----

wxCoord ComboBox::OnMeasureItem(size_t item) const {
  const int h = GetCharHeight();
  const size_t count = GetCount();
  if (item == 0) return h + 14;
  if (item + 1 == count) return h + 8;
  return h + 5;
}

wxCoord ComboBox::OnMeasureItemWidth(size_t item) const {
  return GetTextExtent(GetString(unsigned(item))).x + 26;
}

wxSize ComboBox::DoGetBestSize() const {
  const int height = facePictures[kNormal].middle.IsOk() ? facePictures[kNormal].middle.GetHeight() : 18;
  if (minTextWidth > 0) return wxSize(minTextWidth, height);
  int text = 0;
  if (nameAsCaption) {
    text = GetTextExtent(GetName()).x;
  } else if (sizeToWidestItem) {
    for (unsigned i = 0; i < GetCount(); ++i) text = std::max(text, GetTextExtent(GetString(i)).x);
  } else {
    const int sel = GetSelection();
    if (sel >= 0) text = GetTextExtent(GetString(unsigned(sel))).x;
  }
  return wxSize(text + facePictures[kNormal].rightCap.GetWidth() + 18, height);
}

// ---- painting ----

int ComboBox::CurrentFaceGroup() const {
  if (!IsEnabled()) return kDisabled;
  const bool open = IsPopupShown() || (m_btnState & wxCONTROL_PRESSED);
  if (open) return hover ? kOpenHover : kOpen;
  return hover ? kHover : kNormal;
}

int ComboBox::HighlightedRow() const {
  const auto* popup = dynamic_cast<const ComboBoxPopup*>(m_popupInterface);
  return popup ? popup->GetHighlighted() : -1;
}

wxColour ComboBox::SurroundingColour() const {
  for (wxWindow* w = GetParent(); w; w = w->GetParent())
    if (w->UseBgCol()) return w->GetBackgroundColour();
  return GetBackgroundColour();
}

void ComboBox::OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const {
  const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  if (flags & wxODCB_PAINTING_CONTROL) {
    const FaceGroup& g = facePictures[CurrentFaceGroup()];
    if (g.leftCap.IsOk()) dc.DrawBitmap(g.leftCap, x, y, false);
    if (g.rightCap.IsOk()) dc.DrawBitmap(g.rightCap, x + w - g.rightCap.GetWidth(), y, false);
    const wxColour around = SurroundingColour();
    for (const wxPoint& p : {wxPoint(x, y), wxPoint(x, y + h - 1), wxPoint(x + w - 1, y), wxPoint(x + w - 1, y + h - 1)})
      Fill(dc, around, p.x, p.y, 1, 1);
    const int left = g.leftCap.IsOk() ? g.leftCap.GetWidth() : 0;
    const int right = g.rightCap.IsOk() ? g.rightCap.GetWidth() : 0;
    if (g.middle.IsOk())
      for (int i = 0; i < g.middle.GetHeight(); ++i)
        Fill(dc, wxColour(g.middle.GetRed(0, i), g.middle.GetGreen(0, i), g.middle.GetBlue(0, i)), x + left, y + i,
             w - left - right, 1);
    return;
  }
  const int count = int(GetCount());
  const bool first = item == 0, last = item == count - 1 && item != 0;
  const bool highlighted = HighlightedRow() == item && !GetString(unsigned(item)).empty();
  int by = y, bh = h;
  if (first) by = y + 9, bh = h - 9;
  else if (last) bh = h - 3;
  Fill(dc, highlighted ? colours[1] : colours[0], x + 1, by, w - 2, bh);
  Fill(dc, colours[10], x, y, 1, h);
  Fill(dc, colours[10], x + w - 1, y, 1, h);
  if (first) {
    Fill(dc, colours[10], x, y, w, 1);
    Fill(dc, colours[0], x + 1, y + 1, w - 2, 8);
  } else if (last) {
    Fill(dc, colours[10], x, y + h - 1, w, 1);
    Fill(dc, colours[0], x + 1, y + h - 3, w - 2, 2);
  }
}

void ComboBox::DrawFaceText(wxDC& dc, const wxRect& rect, int item) const {
  const wxString text = nameAsCaption ? GetName() : (item != -1 ? GetString(unsigned(item)) : wxString());
  if (text.empty()) return;
  dc.SetFont(GetFont());
  wxCoord tw = 0, th = 0, descent = 0;
  dc.GetTextExtent(text, &tw, &th, &descent);
  const int textHeight = th + descent - 2;
  const int ty = rect.y + (rect.height - textHeight) / 2;
  const bool lit = hover || IsPopupShown();
  wxColour shadow;
  if (colours[13].IsOk() && lit)
    shadow = colours[13];
  else if (colours[11].IsOk())
    shadow = colours[11];
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  if (shadow.IsOk()) {
    dc.SetTextForeground(shadow);
    dc.DrawText(text, rect.x + 8, ty - 1);
  }
  const bool enabled = IsEnabled();
  dc.SetTextForeground(!enabled ? colours[7] : lit ? colours[6] : colours[5]);
  dc.DrawText(text, rect.x + 8, ty);
}

void ComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  if (flags & wxODCB_PAINTING_CONTROL) {
    DrawFaceText(dc, rect, item);
    return;
  }
  const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  const wxString text = GetString(unsigned(item));
  if (text.empty()) {
    const int my = y + h / 2;
    DrawSpan(dc, colours[8], x + 15, my, x + w - 11, my);
    DrawSpan(dc, colours[9], x + 15, my + 1, x + w - 11, my + 1);
    return;
  }
  const bool disabled = item >= 0 && size_t(item) < itemEnabled.size() && itemEnabled[size_t(item)] == 0;
  const wxColour c = disabled ? colours[4] : HighlightedRow() == item ? colours[3] : colours[2];
  const int count = int(GetCount());
  int by = y, bh = h;
  if (item == 0) by = y + 9, bh = h - 9;
  else if (item == count - 1) bh = h - 3;
  if (item == GetSelection() && !nameAsCaption) {
    UseCrispDrawing(dc);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(c));
    dc.DrawEllipse(x + 7, by + bh / 2 - 2, 4, 4);
  }
  dc.SetFont(GetFont());
  dc.SetTextForeground(c);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(text, x + 15, by + (bh - dc.GetTextExtent(text).y) / 2);
}

void ComboBox::PaintTo(wxDC& dc) {
  UseCrispDrawing(dc);
  const wxSize s = GetSize();
  GetPopup()->PaintComboControl(dc, wxRect(0, 0, s.x, s.y));
}

void ComboBox::PaintControl(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void ComboBox::OnEnterWindow(wxMouseEvent&) {
  hover = true;
  Refresh(true, nullptr);
}

void ComboBox::OnLeaveWindow(wxMouseEvent&) {
  hover = false;
  Refresh(true, nullptr);
}

void ComboBox::UpdateHoverFromPointer() {
  const bool inside = IsShownOnScreen() && GetScreenRect().Contains(wxGetMousePosition());
  if (inside == hover) return;
  hover = inside;
  Refresh(true, nullptr);
}

void ComboBox::OnChildFocus(wxChildFocusEvent&) {}

// ---- ComboBoxPopup ----

ComboBox* ComboBoxPopup::Combo() const { return dynamic_cast<ComboBox*>(m_combo); }

bool ComboBoxPopup::IsItemEnabled(int index) const {
  const ComboBox* c = Combo();
  return (c && index >= 0) ? c->IsItemEnabled(index) : true;
}

bool ComboBoxPopup::ListHoldsItems() const {
  return GetCount() > 0 && wxVListBox::GetItemCount() == GetCount();
}

int ComboBoxPopup::GetHighlighted() const { return ListHoldsItems() ? wxVListBox::GetSelection() : highlighted; }

void ComboBoxPopup::SetHighlighted(int row) {
  highlighted = (row >= 0 && unsigned(row) < GetCount()) ? row : -1;
  if (ListHoldsItems()) wxVListBox::SetSelection(highlighted);
}

void ComboBoxPopup::OnPopup() {
  wxVListBoxComboPopup::OnPopup();
  highlighted = wxVListBox::GetSelection();
}

bool ComboBoxPopup::IsEmptyItem(int item) const { return GetString(item).empty(); }

bool ComboBoxPopup::IsPickable(int item) const {
  return item >= 0 && unsigned(item) < GetCount() && !IsEmptyItem(item) && (!Combo() || IsItemEnabled(item));
}

// Rows are measured and drawn by the ComboBox itself. While it is being destroyed it is no longer
// one (the toolkit's own lookup then fails an assertion): the list, going with it, draws nothing.
wxCoord ComboBoxPopup::OnGetRowHeight(size_t line) const {
  const ComboBox* combo = Combo();
  return combo ? combo->OnMeasureItem(line) : 1;
}

void ComboBoxPopup::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  if (Combo()) wxVListBoxComboPopup::OnDrawItem(dc, rect, n);
}

bool ComboBoxPopup::Create(wxWindow* parent) {
  if (!wxVListBox::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxBORDER_NONE | wxLB_INT_HEIGHT | wxWANTS_CHARS))
    return false;
  // As the toolkit's own list does after creating its window.
  m_useFont = m_combo->GetFont();
  wxVListBox::SetItemCount(m_strings.GetCount());
  m_itemHeight = m_combo->GetCharHeight();
  m_combo->Bind(wxEVT_DPI_CHANGED, &wxVListBoxComboPopup::OnDPIChanged, static_cast<wxVListBoxComboPopup*>(this));
  // Ahead of the toolkit list's own character handling (its letter search).
  Bind(wxEVT_CHAR, &ComboBoxPopup::OnChar, this);
  return true;
}

wxSize ComboBoxPopup::GetAdjustedSize(int minWidth, int, int) {
  int height = 0;
  for (unsigned i = 0; i < GetCount(); ++i) height += OnGetRowHeight(i);
  return wxSize(std::max(minWidth, GetWidestItemWidth()) + 2, height);
}

void ComboBoxPopup::PaintComboControl(wxDC& dc, const wxRect& rect) {
  const int flags = wxODCB_PAINTING_CONTROL;
  OnDrawBg(dc, rect, m_value, flags);
  OnDrawItem(dc, rect, m_value, flags);
}

void ComboBoxPopup::NotifySelection(int item) {
  if (item < 0 || unsigned(item) >= GetCount() || IsEmptyItem(item) || !IsItemEnabled(item)) return;
  SendComboBoxEvent(item);
}

void ComboBoxPopup::OnDismiss() {
  NotifySelection(m_value);
  wxVListBoxComboPopup::OnDismiss();
  if (ComboBox* c = Combo()) {
    c->UpdateHoverFromPointer();
    // The list that was opened keeps the keyboard (its arrows open it again, Tab moves on from it).
    // Closing gives the keys back to the control that had them before the click, so the focus is
    // taken once that is done.
    c->CallAfter([c] { c->SetFocus(); });
  }
}

void ComboBoxPopup::Pick() {
  const int a = GetHighlighted();
  Dismiss();
  Commit(a);
}

void ComboBoxPopup::Commit(int a) {
  const int old = m_value;
  if (!ComboBoxPopup::IsPickable(a)) return;
  m_value = a;
  const wxString text = GetString(a);
  if (text != m_combo->GetValue() || a != old) {
    m_combo->SetValueByUser(text);
    m_value = a;  // a repeated text must not move the commitment to its first occurrence
  }
  SendComboBoxEvent(a);
  if (listener) listener->SetSelection(a);
}

void ComboBoxPopup::OnMotion(wxMouseEvent& event) {
  const int count = int(GetCount());
  const int clientHeight = GetClientSize().y;
  int y = event.GetPosition().y;
  int top = 0;
  for (int row = int(GetVisibleRowsBegin()); row < count; ++row) {
    const int h = OnGetRowHeight(size_t(row));
    y -= h;
    if (y < 0) {
      ComboBox* c = Combo();
      if (c && c->sizeToWidestItem && row != toolTipRow) {
        toolTipRow = row;
        SetToolTip(c->GetItemToolTip(row));
      }
      if (top + h <= clientHeight) {
        SetHighlighted(row);
        NotifySelection(row);
      }
      break;
    }
    top += h;
  }
}

void ComboBoxPopup::OnLeaveWindow(wxMouseEvent&) {
  toolTipRow = -1;
  SetToolTip(wxString());
}

void ComboBoxPopup::OnLeftUp(wxMouseEvent&) { Pick(); }

void ComboBoxPopup::OnKeyDown(wxKeyEvent& event) {
  if (m_combo->IsKeyPopupToggle(event)) {
    Dismiss();
    if (ComboBox* c = Combo()) c->AcceptNextClick();
    return;
  }
  if (event.AltDown()) return;
  const int key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    Pick();
    if (ComboBox* c = Combo()) c->AcceptNextClick();
    return;
  }
  OnComboKeyEvent(event);
  // The toolkit list under this one would move its highlight on these without telling anyone.
  if (event.GetSkipped() && IsListNavigationKey(key)) event.Skip(false);
}

void ComboBoxPopup::OnChar(wxKeyEvent& event) {
  // The toolkit list's letter search would pick an item without telling the listener.
  if (!wxIsprint(event.GetUnicodeKey())) event.Skip();
}

void ComboBoxPopup::OnComboKeyEvent(wxKeyEvent& event) {
  const bool handled = m_combo->IsPopupShown() ? KeyStep(event.GetKeyCode(), true)
                                               : StepCommitted(event.GetKeyCode(), true);
  if (!handled) event.Skip();
}

// A character on the closed list: the toolkit's own step (a letter search, Home and End) would
// commit an item behind the listener's back; only the key-down steps move the list.
void ComboBoxPopup::OnComboCharEvent(wxKeyEvent& event) { event.Skip(); }

void ComboBoxPopup::OnComboDoubleClick() {
  StepCommitted(wxGetKeyState(WXK_SHIFT) ? WXK_UP : WXK_DOWN, false);
}

bool ComboBoxPopup::KeyStep(int key, bool saturate) {
  int n = -1;
  if (!StepFrom(GetHighlighted(), key, saturate, &n)) return false;
  if (!IsEmptyItem(n)) {
    SetHighlighted(n);
    NotifySelection(n);
  }
  return true;
}

namespace {

bool Forward(int key) {
  return key == WXK_DOWN || key == WXK_RIGHT || key == WXK_NUMPAD_DOWN || key == WXK_NUMPAD_RIGHT ||
         key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN;
}

}  // namespace

// A closed list shows nothing but its committed item, so a step there is no live preview that a
// close would take back: the item it reaches is committed as a pick commits it, and the face, the
// owner and what is applied agree. Items that cannot be picked are stepped over in the same
// direction; where none can be, nothing changes.
bool ComboBoxPopup::StepCommitted(int key, bool saturate) {
  int n = -1;
  if (!StepFrom(m_value, key, saturate, &n)) return false;
  const int step = Forward(key) ? WXK_DOWN : WXK_UP;
  for (unsigned tries = 0; tries < GetCount() && !IsPickable(n); ++tries) {
    int next = n;
    StepFrom(n, step, saturate, &next);
    if (next == n) break;
    n = next;
  }
  if (IsPickable(n) && n != m_value) {
    SetHighlighted(n);
    Commit(n);
  }
  return true;
}

bool ComboBoxPopup::StepFrom(int n, int key, bool saturate, int* to) const {
  const int c = int(GetCount());
  if (c == 0) return false;
  const int committed = m_value;
  auto empty = [this](int k) { return IsEmptyItem(k); };
  switch (key) {
    case WXK_DOWN:
    case WXK_RIGHT:
    case WXK_NUMPAD_DOWN:
    case WXK_NUMPAD_RIGHT:
      for (int steps = 0; steps < c; ++steps) {
        ++n;
        if (n >= c) {
          if (saturate) {
            n = c - 1;
            break;
          }
          n = 0;
        }
        if (!empty(n) || n == committed) break;
      }
      break;
    case WXK_UP:
    case WXK_LEFT:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_LEFT:
      for (int steps = 0; steps < c; ++steps) {
        --n;
        if (n < 0) {
          if (saturate) {
            n = 0;
            break;
          }
          n = c - 1;
        }
        if (!empty(n) || n == committed) break;
      }
      break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: {
      int k = std::max(n, 0);
      while (k < c - 1 && !empty(k)) ++k;  // to the next separator
      while (k < c - 1 && empty(k)) ++k;   // on to the first item after it
      n = k;
      break;
    }
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: {
      int k = std::max(n, 0);
      if (k > 0) --k;
      while (k > 0 && empty(k)) --k;       // back over separators
      while (k > 0 && !empty(k - 1)) --k;  // back to the start of the group
      while (k < c - 1 && empty(k)) ++k;   // forward to the first item with text
      n = k;
      break;
    }
    default:
      return false;
  }
  if (saturate)
    n = std::clamp(n, 0, c - 1);
  else
    n = ((n % c) + c) % c;
  *to = n;
  return true;
}

// ---- an open list in a dialog ----

namespace {

wxComboCtrl* OpenDropDownBelow(wxWindow* root) {
  for (wxWindow* child : root->GetChildren()) {
    if (auto* combo = dynamic_cast<wxComboCtrl*>(child))
      if (combo->IsPopupShown()) return combo;
    if (wxComboCtrl* found = OpenDropDownBelow(child)) return found;
  }
  return nullptr;
}

}  // namespace

bool CloseOpenDropDown(wxWindow* root, bool pick) {
  wxComboCtrl* combo = root ? OpenDropDownBelow(root) : nullptr;
  if (!combo) return false;
  // Closing without a pick reports the committed item again.
  auto* kit = dynamic_cast<ComboBox*>(combo);
  if (pick && kit)
    kit->GetPopup()->Pick();
  else
    combo->Dismiss();
  if (kit) kit->AcceptNextClick();
  return true;
}

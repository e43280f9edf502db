/*
 * Runs a drop-down list whose rows can carry pictures and be gathered under headings, on top of
 * ComboBox. The constructors create the control, reset its state and, for a grouped list, record
 * the heading rows. The measuring methods size rows from that state and the drawing methods place
 * text, pictures and marks by matching offsets, so the two sets must change together. The first
 * picture given to SetItemImage switches both to the picture layout. Headings are known in two
 * ways: by row number in headerRows, which counts only in grouped mode, and by '@' in the text,
 * which hover painting and the popup test.
 */
#include "IconicComboBox.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "CrispDrawing.h"
#include "KitArt.h"
#include "KitArtData.h"

namespace {

// The transparent pen makes the rectangle cover exactly w by h pixels. A size of zero or less
// draws nothing, which the hover bar needs when its two caps meet or overlap in a narrow row.
void Fill(wxDC& dc, const wxColour& c, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(c));
  dc.DrawRectangle(x, y, w, h);
}

wxBitmap StretchBitmap(const wxBitmap& b, int newHeight) {
  if (!b.IsOk()) return b;
  return wxBitmap(IconicComboBox::StretchRows(b.ConvertToImage(), newHeight), -1);
}

}  // namespace

// CreateCombo comes first because GetTextExtent needs a created window, and Init comes before the
// grouping is set because it clears grouped, headerRows and groupColumnWidth. Choices "1@Blur",
// "Soft", "2@Noise" make headerRows {0, 2}. The column is as wide as the widest label, or 0
// without labels.
IconicComboBox::IconicComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices,
                               int look_, bool itemToolTipsOn, const wxArrayString& labels, bool grouped_,
                               const wxString& name) {
  CreateCombo(parent, id, value, choices, look_, itemToolTipsOn, wxDefaultPosition, wxDefaultSize, name);
  Init();
  grouped = grouped_;
  if (grouped) {
    groupLabels = labels;
    for (size_t i = 0; i < choices.size(); ++i)
      if (IsHeaderText(choices[i])) headerRows.insert(int(i));
    for (const wxString& l : groupLabels) groupColumnWidth = std::max(groupColumnWidth, GetTextExtent(l).x);
  }
}

IconicComboBox::IconicComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices,
                               int look_, bool itemToolTipsOn, const wxString& name) {
  CreateCombo(parent, id, value, choices, look_, itemToolTipsOn, wxDefaultPosition, wxDefaultSize, name);
  Init();
}

IconicComboBox::IconicComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices,
                               const wxArrayString& toolTips, int look_, bool itemToolTipsOn, const wxString& name) {
  itemToolTips = toolTips;
  hasItemToolTips = true;
  CreateCombo(parent, id, value, choices, look_, itemToolTipsOn, wxDefaultPosition, wxDefaultSize, name);
  Init();
}

IconicComboBox::~IconicComboBox() { DeleteOwnedImages(); }

void IconicComboBox::Init() {
  ownsItemImages = false;
  grouped = false;
  hasItemImages = false;
  imageWidth = imageHeight = 0;
  groupColumnWidth = 0;
  headerRows.clear();
  LoadListSkin();
}

void IconicComboBox::LoadListSkin() {
  referenceColumn = KitArt::Image(kitart::iconicHoverColumn);
  hoverLeftCap = KitArt::TwoTone(kitart::iconicHoverLeft);
  hoverRightCap = KitArt::TwoTone(kitart::iconicHoverRight);
  selectionMark = KitArt::TwoTone(kitart::iconicMark);
  hoveredSelectionMark = KitArt::TwoTone(kitart::iconicMarkHovered);
}

// Heading rows are passed over, so this must run while headerRows still matches itemImages. Freed
// slots become null, so a second call deletes nothing twice.
void IconicComboBox::DeleteOwnedImages() {
  if (!ownsItemImages || !hasItemImages) return;
  for (size_t i = 0; i < itemImages.size(); ++i) {
    if (IsHeaderRow(int(i))) continue;
    delete itemImages[i];
    itemImages[i] = nullptr;
  }
}

// itemImages can be shorter than the list, hence its own range test. The picture is dealt with
// before headerRows is renumbered, because the ownership test needs the old row numbers. With
// headings {0, 3, 6}, deleting row 3 leaves {0, 5}.
void IconicComboBox::DeleteItem(unsigned int index) {
  if (index >= GetCount()) return;
  if (index < itemImages.size()) {
    if (ownsItemImages && hasItemImages && !IsHeaderRow(int(index))) delete itemImages[index];
    itemImages.erase(itemImages.begin() + index);
  }
  // Header rows after the deleted item move up with their items.
  std::set<int> moved;
  for (int h : headerRows)
    if (h != int(index)) moved.insert(h > int(index) ? h - 1 : h);
  headerRows = moved;
  ComboBox::DeleteItem(index);
}

void IconicComboBox::PaintControl(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(GetFont());
  EnsurePopupControl();
  PaintTo(dc);
}

// A null popup is the toolkit's request for a default list; it gets the iconic one, so the '@'
// rules apply without the caller passing a popup.
void IconicComboBox::DoSetPopupControl(wxComboPopup* popup) {
  if (!popup) popup = new IconicComboBoxPopup;
  ComboBox::DoSetPopupControl(popup);
}

// ---- images ----

wxImage IconicComboBox::StretchRows(const wxImage& image, int N) {
  if (!image.IsOk() || N <= 0) return image;
  const int W = image.GetWidth(), H = image.GetHeight();
  wxImage out(W, N);
  // For H = 20 and N = 30, q is 7: rows 0 to 6 are copied, rows 7 to 17 repeat old row 7, and old
  // rows 8 to 19 land in rows 18 to 29. Top and bottom edges keep their shape and only the middle
  // grows.
  const int q = N / 4;
  auto copyRow = [&](int from, int to) {
    if (to < 0 || to >= N) return;
    from = std::clamp(from, 0, H - 1);
    for (int x = 0; x < W; ++x) out.SetRGB(x, to, image.GetRed(x, from), image.GetGreen(x, from), image.GetBlue(x, from));
  };
  for (int r = 0; r < q; ++r) copyRow(r, r);
  for (int r = q; r <= N - H + q; ++r) copyRow(q, r);
  for (int k = 0; H - 1 - k >= q + 1; ++k) copyRow(H - 1 - k, N - 1 - k);
  return out;
}

// Keeps the pointer, not a copy, so a bitmap that is not handed over with SetOwnsItemImages must
// outlive its use here. Skipped rows are filled with null.
void IconicComboBox::SetItemImage(int index, wxBitmap* bitmap) {
  if (index < 0 || unsigned(index) >= GetCount()) return;
  if (itemImages.size() <= size_t(index)) itemImages.resize(size_t(index) + 1, nullptr);
  itemImages[size_t(index)] = bitmap;
  // Only the first non-null picture gets past this line: it sets the size used to lay out all rows
  // and stretches the face, which must happen just once. A picture 16 pixels high gives a control
  // 22 high.
  if (!bitmap || hasItemImages) return;
  hasItemImages = true;
  imageWidth = bitmap->GetWidth();
  imageHeight = bitmap->GetHeight();
  const int h = imageHeight + 6;
  // GetMinSize is answered by DoGetBestSize, which reads hasItemImages and imageWidth, so both are
  // set before this call.
  SetMinSize(wxSize(GetMinSize().x, h));
  SetMaxSize(wxSize(-1, h));
  for (FaceGroup& g : facePictures) {
    g.leftCap = StretchBitmap(g.leftCap, h);
    g.rightCap = StretchBitmap(g.rightCap, h);
    g.middle = StretchRows(g.middle, h);
  }
  InvalidateBestSize();
}

wxBitmap* IconicComboBox::GetItemImage(int index) const {
  if (index < 0 || unsigned(index) >= GetCount() || IsHeaderRow(index)) return nullptr;
  return size_t(index) < itemImages.size() ? itemImages[size_t(index)] : nullptr;
}

// In a grouped list an item without a picture loses its first two characters: "1 Soft" is stored
// as "Soft", and a text of two characters or fewer becomes empty. headerRows is not extended here.
int IconicComboBox::AppendItem(const wxString& text, const wxString& toolTip, wxBitmap* bitmap) {
  const bool stripped = grouped && !bitmap;
  const int index = Append(stripped ? (text.size() > 2 ? text.Mid(2) : wxString()) : text);
  SetItemToolTip(index, toolTip);
  if (!stripped) SetItemImage(index, bitmap);
  InvalidateBestSize();
  return index;
}

// A heading passes the choice on to the row below it, so asking for heading 3 selects row 4. A
// heading at the end of the list, an empty text or an index out of range changes nothing.
void IconicComboBox::SelectTab(int index) {
  if (index < 0 || unsigned(index) >= GetCount()) return;
  ComboBoxPopup* popup = GetPopup();
  if (GetString(unsigned(index)).empty()) return;
  int row = index;
  if (IsHeaderRow(index)) row = index + 1;
  if (unsigned(row) >= GetCount()) return;
  popup->SetSelection(row);
  Refresh(true, nullptr);
}

// ---- parameter exchange ----

void IconicComboBox::SetValue(const wxString&, int type, const void* value) {
  if (!value) return;
  // Type 1 points to a 64-bit integer whose low 32 bits are the index; Select is called only when
  // that index differs from the current one.
  if (type == 1) {
    const int v = int(int32_t(*static_cast<const int64_t*>(value)));
    if (v != GetSelection()) Select(v);
    return;
  }
  if (type != 8) return;
  wxArrayString items;
  wxString rest = wxString::FromUTF8(static_cast<const char*>(value));
  // "A;B" and "A;B;" both give A and B. An empty part ends the split and the remaining text is
  // taken whole, so "A;;B" gives A and ";B". An empty text leaves the list empty.
  while (!rest.empty()) {
    const int semi = rest.Find(';');
    const wxString part = semi == wxNOT_FOUND ? rest : rest.Left(size_t(semi));
    if (part.empty()) {
      items.Add(rest);
      break;
    }
    items.Add(part);
    rest = semi == wxNOT_FOUND ? wxString() : rest.Mid(size_t(semi) + 1);
  }
  const int noted = GetSelection();
  // The new items replace the old ones: owned pictures go with them, and none of the new items
  // is a header row.
  DeleteOwnedImages();
  // DeleteOwnedImages needs the old pointers and the old headerRows, so it has to come before
  // these clears.
  Clear();
  itemImages.clear();
  headerRows.clear();
  itemEnabled.clear();
  if (hasItemToolTips) itemToolTips.clear();
  // In a grouped list AppendItem shortens these texts by two characters, while the tool tips keep
  // them whole.
  for (const wxString& item : items) AppendItem(item, item, nullptr);
  // The selection is restored by position, not by text, and only if the new list is long enough.
  if (noted != -1 && unsigned(noted) < GetCount()) SetSelection(noted);
  InvalidateBestSize();
  Refresh(true, nullptr);
}

bool IconicComboBox::GetValue(const wxString&, int type, void* out) {
  // The caller's buffer must hold an int64_t; for other types nothing is written.
  if (type != 1 || !out) return false;
  *static_cast<int64_t*>(out) = GetSelection();
  return true;
}

// ---- measuring ----

int IconicComboBox::WidestText(bool headers) const {
  int widest = 0;
  for (unsigned i = 0; i < GetCount(); ++i) {
    const wxString s = GetString(i);
    if (IsHeaderText(s) == headers) widest = std::max(widest, GetTextExtent(s).x);
  }
  return widest;
}

// With a character height of 15 and no pictures, a row is 20 high, the first 29 and the last 23.
// The extra 9 and 3 pixels are the top and bottom strips that OnDrawBackground paints and
// OnDrawItem leaves out when centring text. In a grouped list the first row shrinks to 9, or 10 as
// a heading, since a heading's name is drawn beside the next row.
wxCoord IconicComboBox::OnMeasureItem(size_t item) const {
  const int c = GetCharHeight();
  const size_t count = GetCount();
  const bool last = item + 1 == count;
  int text = std::max(c + 5, 18);
  if (item == 0) text += 9;
  else if (last) text += 3;
  int image = hasItemImages ? imageHeight + 6 : 0;
  if (item == 0) image += 9;
  int h = std::max(text, image);
  if (grouped) {
    if (item == 0) h = 9;
    if (IsHeaderRow(int(item))) h = 10;
    if (last) h += 3;
  }
  return h;
}

// In a grouped list without pictures, plain texts up to 80 wide and headings up to 50 give 80 + 50
// + 29 = 159. Headings are measured with their '@' and whatever precedes it.
wxCoord IconicComboBox::OnMeasureItemWidth(size_t item) const {
  if (hasItemImages)
    return ComboBox::OnMeasureItemWidth(item) + WidestText(false) + imageWidth + 12 + (grouped ? 5 : 12);
  if (!grouped) return ComboBox::OnMeasureItemWidth(item);
  return WidestText(false) + WidestText(true) + 5 + 24;
}

// GetMinSize returns this size too, so with pictures a longer item text also raises the minimum
// width.
wxSize IconicComboBox::DoGetBestSize() const {
  if (!hasItemImages) return ComboBox::DoGetBestSize();
  const FaceGroup& g = facePictures[kNormal];
  const int width = g.rightCap.GetWidth() + imageWidth + WidestText(false) + 26;
  const int height = std::max(g.middle.IsOk() ? g.middle.GetHeight() : 0, imageHeight + 6);
  return wxSize(width, height);
}

// ---- drawing ----

void IconicComboBox::OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const {
  if (flags & wxODCB_PAINTING_CONTROL) {
    ComboBox::OnDrawBackground(dc, wxRect(0, 0, rect.width, rect.height), item, flags);
    return;
  }
  const int X = rect.x, Y = rect.y, W = rect.width, H = rect.height;
  const int count = int(GetCount());
  const bool last = item == count - 1;
  int y1 = Y, h1 = H;
  if (item == 0) y1 = Y + 9, h1 = H - 9;
  else if (last && !hasItemImages) h1 = H - 3;
  Fill(dc, colours[0], X + 1, y1, W - 2, h1);
  const wxString text = GetString(unsigned(item));
  if (HighlightedRow() == item && !text.empty() && !IsHeaderText(text)) {
    // The hover bar starts right of the group column, which leaves the group name uncovered. Its
    // middle is drawn line by line, each in the colour of that row in column 0 of referenceColumn,
    // for 18 lines at most.
    const int G = groupColumnWidth;
    const int lx = X + G + 3, rx = X + W - 1 - hoverRightCap.GetWidth();
    if (hoverLeftCap.IsOk()) dc.DrawBitmap(hoverLeftCap, lx, y1, true);
    if (hoverRightCap.IsOk()) dc.DrawBitmap(hoverRightCap, rx, y1, true);
    const int from = lx + hoverLeftCap.GetWidth();
    if (referenceColumn.IsOk())
      for (int r = 0; r < 18 && r < referenceColumn.GetHeight(); ++r)
        Fill(dc, wxColour(referenceColumn.GetRed(0, r), referenceColumn.GetGreen(0, r), referenceColumn.GetBlue(0, r)),
             from, y1 + r, rx - from, 1);
  }
  // The frame lines come after the row fill and the hover bar, so neither can cover them.
  Fill(dc, colours[10], X, Y, 1, H);
  Fill(dc, colours[10], X + W - 1, Y, 1, H);
  if (item == 0) {
    Fill(dc, colours[10], X, Y, W, 1);
    Fill(dc, colours[0], X + 1, Y + 1, W - 2, 8);
  } else if (last && !hasItemImages) {
    Fill(dc, colours[10], X, Y + H - 1, W, 1);
    Fill(dc, colours[0], X + 1, Y + H - 3, W - 2, 2);
  }
}

void IconicComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  const int IW = hasItemImages ? imageWidth : 0, IH = hasItemImages ? imageHeight : 0;
  if (flags & wxODCB_PAINTING_CONTROL) {
    const int sel = GetSelection();
    if (hasItemImages && sel >= 0) {
      const wxBitmap* b = GetItemImage(sel);
      if (b && b->IsOk()) dc.DrawBitmap(*b, rect.x + 12, rect.y + (rect.height - IH) / 2, false);
      DrawFaceText(dc, wxRect(rect.x + IW + 12, rect.y, rect.width, rect.height), item);
    } else {
      DrawFaceText(dc, rect, item);
    }
    return;
  }
  const int Y = rect.y, W = rect.width, H = rect.height;
  const int G = groupColumnWidth;
  const int count = int(GetCount());
  dc.SetFont(GetFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int c = dc.GetCharHeight();
  // With pictures 16 wide, an ungrouped row has its picture at 15 and its text at 16 + 15 + 12 =
  // 43. A group column of 50 moves them to 55 and 83.
  const int imageX = grouped ? G + 5 : 15;
  const int textX = (grouped ? G + IW + 5 : IW + 15) + (hasItemImages ? 12 : 0);
  int imageY = (item == 0 && !grouped && hasItemImages) ? Y + 9 : Y;
  if (hasItemImages) {
    const wxBitmap* b = GetItemImage(item);
    if (b && b->IsOk()) {
      // Centres the picture in a line of 18 pixels: one 16 high moves down 1, one 24 high moves up
      // 3. The text position below is taken from the moved imageY.
      imageY += (18 - b->GetHeight()) / 2;
      dc.DrawBitmap(*b, imageX, imageY, false);
    }
  }
  const wxString text = GetString(unsigned(item));
  int textY;
  if (hasItemImages) {
    textY = imageY + IH / 2 - c / 2;
  } else {
    // For a first row 29 high and a character height of 15, the text starts at Y + 9 + (20 - 15) /
    // 2 = Y + 11.
    int top = Y, height = H;
    if (item == 0) top = Y + 9, height = H - 9;
    else if (item == count - 1) height = H - 3;
    textY = top + (height - c) / 2;
  }
  const bool current = HighlightedRow() == item;
  // A heading row draws no text of its own. The second copy of a text is drawn first so that the
  // text covers it: one pixel lower on the highlighted row, one higher on other enabled rows.
  if (!IsHeaderRow(item)) {
    if (!IsItemEnabled(item)) {
      dc.SetTextForeground(colours[4]);
    } else if (current) {
      if (colours[12].IsOk()) {
        dc.SetTextForeground(colours[12]);
        dc.DrawText(text, textX, textY + 1);
      }
      dc.SetTextForeground(colours[3]);
    } else {
      if (colours[11].IsOk()) {
        dc.SetTextForeground(colours[11]);
        dc.DrawText(text, textX, textY - 1);
      }
      dc.SetTextForeground(colours[2]);
    }
    dc.DrawText(text, textX, textY);
  }
  // The row after a heading draws the heading's name on its own text line: "1@Blur" shows "Blur".
  // The name keeps its normal colours on a highlighted row, because the hover bar does not reach
  // it.
  if (grouped && item > 0 && IsHeaderRow(item - 1)) {
    const wxString header = GetString(unsigned(item - 1));
    const wxString groupName = header.Mid(size_t(header.Find('@')) + 1);
    if (colours[11].IsOk()) {
      dc.SetTextForeground(colours[11]);
      dc.DrawText(groupName, 5, textY - 1);
    }
    dc.SetTextForeground(colours[2]);
    dc.DrawText(groupName, 5, textY);
  }
  // In a plain list the mark is centred at 7, left of the text at 15; in a grouped list without
  // pictures at W - 13; with pictures 12 past the end of the text. A text of one space has its own
  // places in ungrouped lists. A mark 9 wide centred at 7 is drawn from x = 3.
  if (item == GetSelection()) {
    const wxBitmap& mark = current ? hoveredSelectionMark : selectionMark;
    const int textWidth = dc.GetTextExtent(text).x;
    const bool space = text == " ";
    int cx;
    if (!grouped && !hasItemImages) cx = space ? 19 : 7;
    else if (!grouped) cx = space ? IW + 31 : textX + textWidth + 12;
    else if (!hasItemImages) cx = W - 13;
    else cx = textX + textWidth + 12;
    const int cy = textY + c / 2;
    if (mark.IsOk()) dc.DrawBitmap(mark, cx - mark.GetWidth() / 2, cy - mark.GetHeight() / 2, false);
  }
}

// ---- popup ----

wxBEGIN_EVENT_TABLE(IconicComboBoxPopup, ComboBoxPopup)
  EVT_LEFT_UP(IconicComboBoxPopup::OnLeftUp)
  EVT_KEY_DOWN(IconicComboBoxPopup::OnKeyDown)
wxEND_EVENT_TABLE()

void IconicComboBoxPopup::OnLeftUp(wxMouseEvent& event) { ComboBoxPopup::OnLeftUp(event); }

void IconicComboBoxPopup::OnKeyDown(wxKeyEvent& event) { ComboBoxPopup::OnKeyDown(event); }

void IconicComboBoxPopup::PaintComboControl(wxDC& dc, const wxRect& rect) {
  int flags = wxODCB_PAINTING_CONTROL;
  if (m_combo->ShouldDrawFocus()) flags |= wxODCB_PAINTING_SELECTED;
  dc.SetFont(m_combo->GetFont());
  OnDrawBg(dc, rect, m_value, flags);
  OnDrawItem(dc, rect, m_value, flags);
}

void IconicComboBoxPopup::NotifySelection(int item) {
  if (item < 0 || unsigned(item) >= GetCount() || GetString(item).Find('@') != wxNOT_FOUND) return;
  ComboBoxPopup::NotifySelection(item);
}

bool IconicComboBoxPopup::IsPickable(int item) const {
  return ComboBoxPopup::IsPickable(item) && GetString(item).Find('@') == wxNOT_FOUND;
}

// On a heading the list closes without a choice. The test looks at the text, not at headerRows, so
// it holds in ungrouped lists too.
void IconicComboBoxPopup::Pick() {
  const int row = GetHighlighted();
  if (row >= 0 && unsigned(row) < GetCount() && GetString(row).Find('@') != wxNOT_FOUND) {
    Dismiss();
    return;
  }
  ComboBoxPopup::Pick();
}

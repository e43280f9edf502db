// The iconic combo box: item images and the stretched face, grouped lists with header rows, the
// list skin's rows and marks, and the values exchanged with the parameter store.
#include <cstdint>
#include <string>
#include <vector>

#include <wx/dcmemory.h>

#include "IconicComboBox.h"
#include "Widgets3Test.h"

namespace {

using kittest::At;
using kittest::Rgb;

wxArrayString Items(std::initializer_list<const char*> items) {
  wxArrayString a;
  for (const char* s : items) a.Add(wxString::FromUTF8(s));
  return a;
}

wxBitmap* Swatch(int w, int h, const wxColour& c) {
  wxImage img(w, h);
  img.SetRGB(wxRect(0, 0, w, h), c.Red(), c.Green(), c.Blue());
  return new wxBitmap(img);
}

class IconicFixture : public Widgets3Test {
 protected:
  IconicComboBox* Plain(const wxArrayString& items) {
    auto* c = new IconicComboBox(panel(), wxID_ANY, "", items, 3, true, "combo");
    Show();
    Bind(c);
    return c;
  }
  IconicComboBox* Grouped() {
    auto* c = new IconicComboBox(panel(), wxID_ANY, "", Items({"@Tones", "Warm", "Cool", "@Mono", "Grey"}), 3, true,
                                 Items({"@Tones", "@Mono"}), true, "combo");
    Show();
    Bind(c);
    return c;
  }
  void Bind(IconicComboBox* c) {
    panel()->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
      seen.push_back(e.GetInt());
      e.Skip();
    });
    combo = c;
  }
  void Move(int row) {
    int y = 0;
    for (int i = 0; i < row; ++i) y += combo->OnMeasureItem(size_t(i));
    wxMouseEvent ev(wxEVT_MOTION);
    ev.SetPosition(wxPoint(30, y + 2));
    combo->GetPopup()->GetEventHandler()->ProcessEvent(ev);
  }
  // The list rows painted one under the other into a picture of the given width.
  wxImage PaintRows(int width) {
    int total = 0;
    for (unsigned i = 0; i < combo->GetCount(); ++i) total += combo->OnMeasureItem(i);
    wxBitmap b(width, total, 24);
    {
      wxMemoryDC dc(b);
      dc.SetBackground(*wxBLUE_BRUSH);
      dc.Clear();
      int y = 0;
      for (unsigned i = 0; i < combo->GetCount(); ++i) {
        const wxRect r(0, y, width, combo->OnMeasureItem(i));
        combo->OnDrawBackground(dc, r, int(i), 0);
        combo->OnDrawItem(dc, r, int(i), 0);
        y += r.height;
      }
    }
    return b.ConvertToImage();
  }
  IconicComboBox* combo = nullptr;
  std::vector<int> seen;
};

}  // namespace

TEST_F(IconicFixture, EmptyListReportsNoSelection) {
  IconicComboBox* c = Plain(wxArrayString());
  int64_t v = 7;
  ASSERT_TRUE(c->GetValue("x", 1, &v));
  EXPECT_EQ(-1, v);
  EXPECT_FALSE(c->GetValue("x", 8, &v));
}

TEST_F(IconicFixture, FirstImageFixesTheHeightAndStretchesTheFace) {
  IconicComboBox* c = Plain(Items({"Red", "Green"}));
  EXPECT_EQ(22, c->GetBestSize().y);  // look 3
  c->SetItemImage(0, nullptr);          // a null image starts nothing
  EXPECT_FALSE(c->HasItemImages());
  c->SetOwnsItemImages(true);
  c->SetItemImage(0, Swatch(16, 12, *wxRED));
  EXPECT_TRUE(c->HasItemImages());
  EXPECT_EQ(18, c->GetMinSize().y);
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(18, c->GetFaceGroup(g).leftCap.GetHeight()) << g;
    EXPECT_EQ(18, c->GetFaceGroup(g).middle.GetHeight()) << g;
    EXPECT_EQ(18, c->GetFaceGroup(g).rightCap.GetHeight()) << g;
  }
  c->SetItemImage(1, Swatch(16, 16, *wxGREEN));  // later images change nothing of that
  EXPECT_EQ(18, c->GetFaceGroup(0).middle.GetHeight());
  EXPECT_EQ(wxSize(c->GetFaceGroup(0).rightCap.GetWidth() + 16 +
                       std::max(c->GetTextExtent("Red").x, c->GetTextExtent("Green").x) + 26,
                   18),
            c->GetBestSize());
  // The face draws the selected item's image 12 pixels in, centred.
  c->SetSize(120, 18);
  c->SelectTab(0);
  const wxImage face = kittest::Paint(c);
  EXPECT_EQ((Rgb{255, 0, 0}), At(face, 12, 3));
  EXPECT_EQ((Rgb{255, 0, 0}), At(face, 27, 14));
}

TEST_F(IconicFixture, RowStretching) {
  // 22 rows to 26: rows 0..5 kept, old row 6 in rows 6..10, old rows 7..21 in rows 11..25.
  wxImage old(3, 22);
  for (int y = 0; y < 22; ++y) old.SetRGB(wxRect(0, y, 3, 1), y * 10, y, 0);
  const wxImage s = IconicComboBox::StretchRows(old, 26);
  ASSERT_EQ(26, s.GetHeight());
  auto row = [&](int y) { return int(s.GetRed(1, y)) / 10; };
  for (int y = 0; y <= 5; ++y) EXPECT_EQ(y, row(y)) << y;
  for (int y = 6; y <= 10; ++y) EXPECT_EQ(6, row(y)) << y;
  for (int y = 11; y <= 25; ++y) EXPECT_EQ(y - 4, row(y)) << y;
  // Shrinking and large growth stay inside the pictures.
  EXPECT_EQ(10, IconicComboBox::StretchRows(old, 10).GetHeight());
  EXPECT_EQ(200, IconicComboBox::StretchRows(old, 200).GetHeight());
}

TEST_F(IconicFixture, GroupedList) {
  IconicComboBox* c = Grouped();
  EXPECT_TRUE(c->IsHeaderRow(0));
  EXPECT_TRUE(c->IsHeaderRow(3));
  EXPECT_FALSE(c->IsHeaderRow(1));
  EXPECT_EQ(std::max(c->GetTextExtent("@Tones").x, c->GetTextExtent("@Mono").x), c->GetGroupColumnWidth());
  EXPECT_EQ(10, c->OnMeasureItem(0));
  EXPECT_EQ(10, c->OnMeasureItem(3));
  const int text = std::max(c->GetCharHeight() + 5, 18);
  EXPECT_EQ(text, c->OnMeasureItem(1));
  EXPECT_EQ(text + 3 + 3, c->OnMeasureItem(4));  // the last row gets 3 twice
  c->SelectTab(3);  // a header selects the first item of its group
  EXPECT_EQ(4, c->GetSelection());
  EXPECT_EQ(nullptr, c->GetItemImage(0));

  c->SelectTab(1);
  c->ShowPopup();
  kittest::Pump();
  seen.clear();
  Move(3);  // a header row sends nothing
  Move(2);
  kittest::Pump();
  EXPECT_EQ(std::vector<int>({2}), seen);
  seen.clear();
  Move(3);
  wxMouseEvent up(wxEVT_LEFT_UP);
  c->GetPopup()->GetEventHandler()->ProcessEvent(up);  // choosing a header only closes
  kittest::Pump();
  EXPECT_FALSE(c->IsPopupShown());
  EXPECT_EQ(1, c->GetSelection());
  EXPECT_EQ(std::vector<int>({1}), seen);  // the committed item again, from closing
  // On the closed list the keys step over the header row to the next group's item, committed.
  seen.clear();
  wxKeyEvent right(wxEVT_KEY_DOWN);
  right.m_keyCode = WXK_RIGHT;
  c->GetEventHandler()->ProcessEvent(right);  // Warm to Cool
  c->GetEventHandler()->ProcessEvent(right);  // over "@Mono" to Grey
  kittest::Pump();
  EXPECT_EQ(4, c->GetSelection());
  EXPECT_EQ("Grey", c->GetValue());
  EXPECT_EQ(std::vector<int>({2, 4}), seen);

  // The group names stand beside the first items of their groups.
  const wxImage rows = PaintRows(200);
  auto inkAt = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(rows, x, y) == (Rgb{154, 154, 154})) return true;
    return false;
  };
  const int warmTop = c->OnMeasureItem(0), coolTop = warmTop + c->OnMeasureItem(1);
  EXPECT_TRUE(inkAt(5, 5 + c->GetGroupColumnWidth(), warmTop, coolTop));   // "Tones" beside "Warm"
  EXPECT_FALSE(inkAt(5, 5 + c->GetGroupColumnWidth() - 4, coolTop, coolTop + c->OnMeasureItem(2)));
}

TEST_F(IconicFixture, ValuesFromTheStore) {
  IconicComboBox* c = Plain(Items({"x", "y"}));
  c->SelectTab(1);
  c->SetValue("p", 8, "a;b;c");
  ASSERT_EQ(3u, c->GetCount());
  EXPECT_EQ("b", c->GetString(1));
  EXPECT_EQ(1, c->GetSelection());  // kept
  c->SetValue("p", 8, "a;;b");
  ASSERT_EQ(2u, c->GetCount());
  EXPECT_EQ(";b", c->GetString(1));
  c->SetValue("p", 8, "");
  EXPECT_EQ(0u, c->GetCount());
  EXPECT_EQ(-1, c->GetSelection());

  c->SetValue("p", 8, "one;two;three");
  EXPECT_EQ("", c->GetValue());  // the value text is the combo box's own
  const int64_t two = 2;
  c->SetValue("p", 1, &two);
  EXPECT_EQ(2, c->GetSelection());
  int64_t out = -5;
  ASSERT_TRUE(c->GetValue("p", 1, &out));
  EXPECT_EQ(2, out);

  IconicComboBox* g = Grouped();
  g->SetValue("p", 8, "xxRed");  // grouped: the creator's two leading characters go
  ASSERT_EQ(1u, g->GetCount());
  EXPECT_EQ("Red", g->GetString(0));
  EXPECT_FALSE(g->IsHeaderRow(0));  // the new items are never headers
}

TEST_F(IconicFixture, RowSkinAndSelectionMark) {
  IconicComboBox* c = Plain(Items({" "}));
  c->SelectTab(0);
  const wxImage rows = PaintRows(100);
  const int h = c->OnMeasureItem(0);
  EXPECT_EQ(std::max(c->GetCharHeight() + 5, 18) + 9, h);
  // One row: the item-0 rules only (top edge and strip, no bottom edge).
  EXPECT_EQ((Rgb{47, 47, 47}), At(rows, 50, 0));
  EXPECT_EQ((Rgb{47, 47, 47}), At(rows, 50, h - 1));
  // The mark of a " " item is centred at x 19, on the text's middle.
  wxMemoryDC probe;
  wxBitmap tmp(1, 1);
  probe.SelectObject(tmp);
  probe.SetFont(c->GetFont());
  const int ch = probe.GetCharHeight();
  const int textY = 9 + (h - 9 - ch) / 2;
  EXPECT_EQ((Rgb{154, 154, 154}), At(rows, 19, textY + ch / 2));  // the mark's opaque centre

  // A list without images ends with 2 pixels of background and a border line; with images no line.
  IconicComboBox* list = Plain(Items({"a", "b", "c"}));
  const wxImage plain = PaintRows(100);
  const int total = plain.GetHeight();
  EXPECT_EQ((Rgb{47, 47, 47}), At(plain, 50, total - 1));
  list->SetItemImage(0, Swatch(12, 12, *wxRED));
  const wxImage withImages = PaintRows(100);
  EXPECT_EQ((Rgb{47, 47, 47}), At(withImages, 50, withImages.GetHeight() - 1));  // background, no line drawn
  list->SetOwnsItemImages(true);

  // The hover bar on the current row: its reference colours between the caps.
  list->GetPopup()->SetHighlighted(1);
  const wxImage hovered = PaintRows(100);
  const int y1 = list->OnMeasureItem(0);
  EXPECT_EQ((Rgb{166, 166, 166}), At(hovered, 50, y1 + 2));
  EXPECT_EQ((Rgb{139, 139, 139}), At(hovered, 50, y1 + 12));
}

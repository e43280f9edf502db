// The list box: selecting with plain, Command and Shift clicks, the event it sends, its size, and
// following its parameter in the store.
#include <cstdint>

#include <wx/dcmemory.h>

#include "DynamicParametersCommon.h"
#include "KitFont.h"
#include "KitTestSupport.h"
#include "ListBox.h"
#include "Localizer/Localizer.h"
#include "ScalarParams.h"

namespace {

class ListBoxFixture : public kittest::KitTest {
 protected:
  ListBox* Make(int n) {
    wxArrayString choices;
    for (int i = 0; i < n; ++i) choices.Add(wxString::Format("Point %d", i + 1));
    auto* l = new ListBox(panel(), 77, wxPoint(0, 0), wxSize(150, 100), choices);
    Show();
    l->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
      ids.push_back(e.GetId());
      e.Skip();
    });
    return l;
  }
  void Press(ListBox* l, int row, bool command = false, bool shift = false) {
    const wxRect r = l->GetRowRect(row);
    wxMouseEvent ev(wxEVT_LEFT_DOWN);
    ev.SetPosition(row < l->GetCount() ? wxPoint(r.x + 5, r.y + r.height / 2) : wxPoint(5, 95));
    ev.SetControlDown(command);
    ev.SetShiftDown(shift);
    l->GetEventHandler()->ProcessEvent(ev);
  }
  static std::vector<int> Selected(const ListBox* l) {
    wxArrayInt out;
    l->GetSelections(out);
    return std::vector<int>(out.begin(), out.end());
  }
  std::vector<int> ids;
};

TEST_F(ListBoxFixture, PlainCommandAndShiftClicks) {
  ListBox* l = Make(4);
  const struct {
    int row;
    bool command, shift;
    std::vector<int> selected;
  } steps[] = {
      {1, false, false, {1}},        // plain: only the clicked item
      {2, true, false, {1, 2}},      // Command: toggles, keeps the others
      {1, true, false, {2}},         // Command again: toggled off
      {2, false, false, {2}},        // plain click on row 2 sets the anchor
      {0, false, true, {0, 1, 2}},   // Shift: the range from the anchor
      {4, false, false, {}},         // below the last row: clears
  };
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << n);
    Press(l, s.row, s.command, s.shift);
    EXPECT_EQ(s.selected, Selected(l));
    EXPECT_EQ(size_t(++n), ids.size());  // one event per press, even when nothing is hit
  }
  EXPECT_EQ(77, ids.front());
}

TEST_F(ListBoxFixture, ShiftClickWithoutAnchorStartsAtTheFirstItem) {
  ListBox* l = Make(4);
  Press(l, 2, false, true);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), Selected(l));
}

TEST_F(ListBoxFixture, EmptyListSendsNothing) {
  ListBox* l = Make(0);
  Press(l, 0);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(wxSize(22, 57), l->GetBestSize());
  EXPECT_EQ(wxSize(22, 57), l->GetMinSize());
}

TEST_F(ListBoxFixture, SelectionCallsAndRows) {
  ListBox* l = Make(3);
  l->SetSelection(1);
  l->SetSelection(2);
  EXPECT_EQ((std::vector<int>{1, 2}), Selected(l));
  l->SetSelection(7);  // out of range: nothing
  l->Deselect(-3);
  l->Deselect(1);
  EXPECT_EQ((std::vector<int>{2}), Selected(l));
  EXPECT_FALSE(l->IsSelected(5));
  l->SetSelection(-1);
  EXPECT_TRUE(Selected(l).empty());
  EXPECT_TRUE(ids.empty());  // calls send nothing

  int w = 0, h = 0, d = 0;
  l->GetTextExtent("Text!", &w, &h, &d);
  const int rh = h + d;
  EXPECT_EQ(wxRect(1, 1 + 2 * rh, 148, rh), l->GetRowRect(2));
  EXPECT_EQ(3, l->Append("Point 4"));
  EXPECT_EQ(wxRect(1, 1 + 3 * rh, 148, rh), l->GetRowRect(3));
  l->Append("Point 5");
  EXPECT_EQ(wxSize(22, 5 * rh > 54 ? 5 * rh + 2 : 57), l->GetBestSize());
  l->Clear();
  EXPECT_EQ(0, l->GetCount());
  EXPECT_EQ(wxRect(), l->GetRowRect(0));
}

TEST_F(ListBoxFixture, PaintsFrameRowsAndSelection) {
  ListBox* l = Make(3);
  l->SetSelection(1);
  const wxImage img = kittest::Paint(l);
  using kittest::At;
  using kittest::Rgb;
  EXPECT_EQ((Rgb{10, 10, 10}), At(img, 40, 0));
  EXPECT_EQ((Rgb{10, 10, 10}), At(img, 0, 40));
  EXPECT_EQ((Rgb{63, 63, 63}), At(img, 149, 40));
  EXPECT_EQ((Rgb{63, 63, 63}), At(img, 40, 99));
  EXPECT_EQ((Rgb{53, 53, 53}), At(img, 140, 95));
  const wxRect r = l->GetRowRect(1);
  EXPECT_EQ((Rgb{110, 110, 110}), At(img, 140, r.y + 1));
  EXPECT_EQ((Rgb{53, 53, 53}), At(img, 140, l->GetRowRect(0).y + 1));
}

TEST_F(ListBoxFixture, RowsAndBestSizeKeepTheDrawingFontWhenTheWindowFontShrinks) {
  // As the XML list element does: the window font becomes 8 pixels after construction.
  ListBox* l = Make(5);
  l->SetFont(KitArialFont(l->GetFont(), 8, false));
  wxBitmap bitmap(10, 10);
  wxMemoryDC dc(bitmap);
  dc.SetFont(KitArialFont(wxNORMAL_FONT->GetBaseFont(), 13, false));
  int w = 0, h = 0, d = 0;
  dc.GetTextExtent("Text!", &w, &h, &d);
  const int rh = h + d;
  ASSERT_GE(rh, 15);  // 13-pixel text; the 8-pixel font measures far less
  EXPECT_EQ(wxRect(1, 1 + 4 * rh, 148, rh), l->GetRowRect(4));
  EXPECT_EQ(wxSize(22, 5 * rh + 2), l->GetBestSize());  // 82 for rows of 16 pixels
  l->Append("Point 6");  // laid out after the change: still the drawing font's rows
  EXPECT_EQ(wxRect(1, 1 + 5 * rh, 148, rh), l->GetRowRect(5));
  EXPECT_EQ(wxSize(22, 6 * rh + 2), l->GetBestSize());
}

TEST_F(ListBoxFixture, DrawingFontFollowsTheLanguage) {
  ListBox* l = Make(1);
  EXPECT_EQ(13, l->GetDrawingPixelHeight());
  Localizer::Create("ja", "JP", true);
  ListBox* ja = Make(1);
  Localizer::Destroy();
  EXPECT_EQ(12, ja->GetDrawingPixelHeight());
  EXPECT_LT(ja->GetDrawingFont().GetPixelSize().y, l->GetDrawingFont().GetPixelSize().y);
}

TEST_F(ListBoxFixture, FollowsItsParameterInTheStore) {
  ListBox* l = Make(4);
  DynamicParametersCommon store;
  store.Bind("cp.list", l, false);
  IntParam index(0);
  store.SetParam("cp.list.selectedIndex", &index);
  store.SetFromString("cp.list.selectedIndex", "2", true, true);
  EXPECT_EQ((std::vector<int>{2}), Selected(l));
  store.SetFromString("cp.list.selectedIndex", "-1", true, true);
  EXPECT_TRUE(Selected(l).empty());
  // Only an integer under that last name counts.
  const int64_t one = 1;
  l->SetValue("cp.list.selectedIndexes", 1, &one);
  l->SetValue("selectedIndex", 3, &one);
  EXPECT_TRUE(Selected(l).empty());
  l->SetValue("selectedIndex", 1, &one);
  EXPECT_EQ((std::vector<int>{1}), Selected(l));
  int64_t out = 0;
  EXPECT_FALSE(l->GetValue("selectedIndex", 1, &out));
  store.Bind("cp.list", nullptr, false);
}

}  // namespace

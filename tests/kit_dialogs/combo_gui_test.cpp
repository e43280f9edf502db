// The combo box under the toolkit: measuring, best size, the pick order, hover previews, key
// steps, separators and disabled items, the tab-control role, and the face's pixels.
#include <string>
#include <vector>

#include <wx/dcmemory.h>

#include "ComboBox.h"
#include "Widgets3Test.h"

namespace {

using kittest::At;
using kittest::Rgb;

// Records the selection events that reach the panel and the listener's calls, in one sequence.
struct Trace : NotebookInterface {
  std::vector<std::string> seen;
  ComboBox* combo = nullptr;
  int committedAtListener = -2;
  wxString valueAtListener;
  void SetSelection(int index) override {
    seen.push_back("L" + std::to_string(index));
    if (combo) {
      committedAtListener = combo->GetSelection();
      valueAtListener = combo->GetValue();
    }
  }
};

class ComboFixture : public Widgets3Test {
 protected:
  ComboBox* Make(const std::vector<wxString>& items, int look = 0, bool widest = true) {
    wxArrayString choices;
    for (const wxString& s : items) choices.Add(s);
    auto* c = new ComboBox(panel(), 6, "", choices, look, widest, wxPoint(10, 10));
    Show();
    panel()->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
      trace.seen.push_back("E" + std::to_string(e.GetInt()));
      objects.push_back(e.GetEventObject());
      e.Skip();
    });
    trace.combo = c;
    return c;
  }
  void Move(ComboBox* c, int row) {
    ComboBoxPopup* p = c->GetPopup();
    int y = 0;
    for (int i = 0; i < row; ++i) y += c->OnMeasureItem(size_t(i));
    wxMouseEvent ev(wxEVT_MOTION);
    ev.SetPosition(wxPoint(20, y + 3));
    p->GetEventHandler()->ProcessEvent(ev);
  }
  void PopupKey(ComboBox* c, int key) {
    wxKeyEvent ev(wxEVT_KEY_DOWN);
    ev.m_keyCode = key;
    c->GetPopup()->GetEventHandler()->ProcessEvent(ev);
  }
  void Open(ComboBox* c) {
    c->ShowPopup();
    kittest::Pump();
    trace.seen.clear();
  }
  Trace trace;
  std::vector<wxObject*> objects;
};

std::vector<std::string> Seq(std::initializer_list<const char*> s) { return std::vector<std::string>(s.begin(), s.end()); }

}  // namespace

TEST_F(ComboFixture, RowHeightsWidthsAndBestSize) {
  ComboBox* c = Make({"Fit", "1:1", "3:1"});
  const int h = c->GetCharHeight();
  EXPECT_EQ(h + 14, c->OnMeasureItem(0));
  EXPECT_EQ(h + 5, c->OnMeasureItem(1));
  EXPECT_EQ(h + 8, c->OnMeasureItem(2));
  EXPECT_EQ(c->GetTextExtent("1:1").x + 26, c->OnMeasureItemWidth(1));
  const int wide = std::max({c->GetTextExtent("Fit").x, c->GetTextExtent("1:1").x, c->GetTextExtent("3:1").x});
  EXPECT_EQ(wxSize(wide + 14 + 18, 18), c->GetBestSize());
  EXPECT_EQ(wide + 14 + 18, c->GetWidestItemWidth());
  EXPECT_EQ(18, c->GetSize().y);

  ComboBox* single = Make({"Only"});
  EXPECT_EQ(single->GetCharHeight() + 14, single->OnMeasureItem(0));

  ComboBox* committed = Make({"Fit", "Wide item"}, 0, false);
  EXPECT_EQ(32, committed->GetBestSize().x);  // nothing committed: text width 0
  committed->SelectTab(0);
  committed->InvalidateBestSize();
  EXPECT_EQ(committed->GetTextExtent("Fit").x + 32, committed->GetBestSize().x);
  committed->SetMinTextWidth(120);
  committed->InvalidateBestSize();
  EXPECT_EQ(wxSize(120, 18), committed->GetBestSize());
}

TEST_F(ComboFixture, LooksHaveTheirHeightsAndColours) {
  const int heights[4] = {18, 19, 18, 22};
  for (int look = 0; look < 4; ++look) {
    ComboBox* c = Make({"a"}, look);
    EXPECT_EQ(heights[look], c->GetBestSize().y) << look;
    EXPECT_EQ(heights[look], c->GetFaceGroup(ComboBox::kNormal).middle.GetHeight()) << look;
  }
  ComboBox* dark = Make({"a"}, 3);
  EXPECT_EQ(wxColour(0, 0, 205), dark->GetLookColour(1));
  EXPECT_EQ(wxColour(23, 23, 23), dark->GetLookColour(13));
  EXPECT_FALSE(Make({"a"}, 0)->GetLookColour(13).IsOk());
  EXPECT_EQ(0, Make({"a"}, 7)->GetLook());  // any other look is look 0
  // Look 3 shares pictures: disabled is normal, open-hover is open.
  EXPECT_TRUE(dark->GetFaceGroup(4).leftCap.IsSameAs(dark->GetFaceGroup(0).leftCap));
  EXPECT_TRUE(dark->GetFaceGroup(3).rightCap.IsSameAs(dark->GetFaceGroup(2).rightCap));
  // Look 2 has five groups of its own, with wider left caps when open.
  ComboBox* caption = Make({"a"}, 2);
  EXPECT_EQ(5, caption->GetFaceGroup(2).leftCap.GetWidth());
  EXPECT_EQ(4, caption->GetFaceGroup(4).leftCap.GetWidth());
  EXPECT_FALSE(caption->GetFaceGroup(4).leftCap.IsSameAs(caption->GetFaceGroup(0).leftCap));
}

TEST_F(ComboFixture, FixedCaptionShowsTheWindowNameAndMeasuresIt) {
  wxArrayString choices;
  choices.Add("Portrait");
  choices.Add("Landscape, wide");
  auto* c = new ComboBox(panel(), wxID_ANY, "", choices, 2, true, wxPoint(10, 10), wxDefaultSize, "View");
  Show();
  EXPECT_EQ(c->GetTextExtent("View").x + 16 + 18, c->GetBestSize().x);
  c->SelectTab(1);
  // The face text is the name: the caption's pixels do not change with the committed item.
  const wxImage a = kittest::Paint(c);
  c->SelectTab(0);
  const wxImage b = kittest::Paint(c);
  EXPECT_EQ(0, memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3));
}

TEST_F(ComboFixture, PickOrder) {
  ComboBox* c = Make({"Fit", "1:1", "3:1"});
  c->SetListener(&trace);
  c->SelectTab(0);
  Open(c);
  Move(c, 2);
  kittest::Pump();
  EXPECT_EQ(Seq({"E2"}), trace.seen);  // the hover preview
  trace.seen.clear();
  wxMouseEvent up(wxEVT_LEFT_UP);
  c->GetPopup()->GetEventHandler()->ProcessEvent(up);
  // The listener is told at once, after the commitment and the value; the events are queued:
  // first the old item (closing), then the new one.
  EXPECT_EQ(Seq({"L2"}), trace.seen);
  EXPECT_EQ(2, trace.committedAtListener);
  EXPECT_EQ("3:1", trace.valueAtListener);
  kittest::Pump();
  EXPECT_EQ(Seq({"L2", "E0", "E2"}), trace.seen);
  for (wxObject* o : objects) EXPECT_EQ(c, o);
  EXPECT_FALSE(c->IsPopupShown());
}

TEST_F(ComboFixture, HoverPreviewsAndEscapeReportTheCommittedItem) {
  ComboBox* c = Make({"Fit", "1:1", "3:1"});
  c->SelectTab(1);
  Open(c);
  Move(c, 0);
  Move(c, 0);
  Move(c, 2);
  kittest::Pump();
  EXPECT_EQ(Seq({"E0", "E0", "E2"}), trace.seen);  // every motion, several per row
  EXPECT_EQ(1, c->GetSelection());                // nothing committed yet
  trace.seen.clear();
  PopupKey(c, WXK_ESCAPE);
  kittest::Pump();
  EXPECT_EQ(Seq({"E1"}), trace.seen);
  EXPECT_EQ(1, c->GetSelection());
  EXPECT_FALSE(c->IsPopupShown());
}

TEST_F(ComboFixture, SeparatorsAreSkippedAndCannotBePicked) {
  ComboBox* c = Make({"First", "", "Third"});
  c->SelectTab(0);
  Open(c);
  PopupKey(c, WXK_DOWN);
  EXPECT_EQ(2, c->GetPopup()->GetHighlighted());
  kittest::Pump();
  EXPECT_EQ(Seq({"E2"}), trace.seen);
  trace.seen.clear();
  Move(c, 1);  // over the separator: highlighted, no event
  EXPECT_EQ(1, c->GetPopup()->GetHighlighted());
  wxMouseEvent up(wxEVT_LEFT_UP);
  c->GetPopup()->GetEventHandler()->ProcessEvent(up);
  kittest::Pump();
  EXPECT_EQ(Seq({"E0"}), trace.seen);  // only the committed item, from closing
  EXPECT_EQ(0, c->GetSelection());
  c->SelectTab(1);  // a separator is never committed
  EXPECT_EQ(0, c->GetSelection());
}

TEST_F(ComboFixture, DisabledItemsCanBeHighlightedButNotPicked) {
  ComboBox* c = Make({"Fit", "1:1", "3:1"});
  c->SetItemEnabled(1, false);
  c->SelectTab(0);
  Open(c);
  PopupKey(c, WXK_DOWN);
  EXPECT_EQ(1, c->GetPopup()->GetHighlighted());
  kittest::Pump();
  EXPECT_TRUE(trace.seen.empty());  // no preview for a disabled item
  PopupKey(c, WXK_RETURN);
  kittest::Pump();
  EXPECT_EQ(Seq({"E0"}), trace.seen);
  EXPECT_EQ(0, c->GetSelection());
  // Drawn in colour 4 (169).
  wxBitmap row(80, 30, 24);
  {
    wxMemoryDC dc(row);
    c->OnDrawBackground(dc, wxRect(0, 0, 80, 30), 1, 0);
    c->OnDrawItem(dc, wxRect(0, 0, 80, 30), 1, 0);
  }
  const wxImage img = row.ConvertToImage();
  bool grey = false;
  for (int y = 0; y < 30 && !grey; ++y)
    for (int x = 15; x < 60 && !grey; ++x) grey = At(img, x, y) == (Rgb{169, 169, 169});
  EXPECT_TRUE(grey);
}

TEST_F(ComboFixture, KeySteps) {
  // Two groups separated by an empty item: A0 A1 | B3 B4 B5.
  ComboBox* c = Make({"A0", "A1", "", "B3", "B4", "B5"});
  ComboBoxPopup* p = c->GetPopup();
  c->SelectTab(0);
  const struct {
    int from, key;
    bool saturate;
    int to;
  } steps[] = {
      {0, WXK_DOWN, true, 1},  {1, WXK_DOWN, true, 3},     {5, WXK_DOWN, true, 5},     {5, WXK_DOWN, false, 0},
      {3, WXK_UP, true, 1},    {0, WXK_UP, true, 0},       {0, WXK_UP, false, 5},      {0, WXK_RIGHT, true, 1},
      {0, WXK_PAGEDOWN, true, 3}, {3, WXK_PAGEDOWN, true, 5}, {5, WXK_PAGEUP, true, 3}, {3, WXK_PAGEUP, true, 0},
      {1, WXK_PAGEUP, true, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "from " << s.from << " key " << s.key << " saturate " << s.saturate);
    p->SetHighlighted(s.from);
    EXPECT_TRUE(p->KeyStep(s.key, s.saturate));
    EXPECT_EQ(s.to, p->GetHighlighted());
  }
  EXPECT_FALSE(p->KeyStep('a', true));  // characters do not search
  EXPECT_EQ(0, c->GetSelection());      // key steps never commit
  // The walk stops at the committed item.
  c->SelectTab(4);
  p->SetHighlighted(3);
  p->KeyStep(WXK_DOWN, true);
  EXPECT_EQ(4, p->GetHighlighted());
  // Up and down open the closed list.
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.m_keyCode = WXK_DOWN;
  EXPECT_TRUE(c->IsKeyPopupToggle(down));
}

TEST_F(ComboFixture, TabControlRole) {
  ComboBox* c = Make({});
  c->SetListener(&trace);
  c->AddTab("Basic");
  c->AddTab("Advanced");
  EXPECT_EQ(2u, c->GetCount());
  EXPECT_TRUE(c->IsItemEnabled(1));  // no flag, counts as enabled
  c->SelectTab(1);
  kittest::Pump();
  EXPECT_TRUE(trace.seen.empty());  // no event, no listener
  EXPECT_EQ(1, c->GetSelection());
  EXPECT_EQ("", c->GetValue());  // the value text is not changed
  c->SetSelection(0);            // Select: the listener first, then SelectTab
  EXPECT_EQ(Seq({"L0"}), trace.seen);
  EXPECT_EQ(0, c->GetSelection());
  c->SelectTab(7);  // out of range: ignored
  EXPECT_EQ(0, c->GetSelection());
}

TEST_F(ComboFixture, ToolTipsAndFlags) {
  wxArrayString choices, tips;
  for (const char* s : {"Soft", "Medium", "Hard"}) choices.Add(s), tips.Add(wxString("tip ") + s);
  auto* c = new ComboBox(panel(), wxID_ANY, "", choices, tips, 0, true);
  EXPECT_EQ("tip Medium", c->GetItemToolTip(1));
  c->SetItemToolTip(5, "extra");  // past the end: appended with an enabled flag
  EXPECT_EQ("extra", c->GetItemToolTip(3));
  c->SetItemEnabled(3, false);
  EXPECT_FALSE(c->IsItemEnabled(3));
  c->SetItemToolTip(-1, "x");
  c->SetItemEnabled(1, false);
  c->DeleteItem(0);  // flags and tips move up with their items
  EXPECT_FALSE(c->IsItemEnabled(0));
  EXPECT_EQ("tip Medium", c->GetItemToolTip(0));
  EXPECT_TRUE(c->IsItemEnabled(1));
  // Without tool tips nothing is stored.
  ComboBox* plain = Make({"a", "b"});
  plain->SetItemToolTip(0, "nope");
  EXPECT_EQ("", plain->GetItemToolTip(0));
}

TEST_F(ComboFixture, FacePixels) {
  ComboBox* c = Make({"Contrast", "Tone"}, 3);
  c->SetSize(120, 22);
  c->SelectTab(0);
  const wxImage idle = kittest::Paint(c);
  // Corners in the surrounding colour (the panel's), the middle column stretched across.
  const Rgb panel{40, 40, 40};
  EXPECT_EQ(panel, At(idle, 0, 0));
  EXPECT_EQ(panel, At(idle, 119, 21));
  const wxImage& middle = c->GetFaceGroup(ComboBox::kNormal).middle;
  EXPECT_EQ((Rgb{middle.GetRed(0, 11), middle.GetGreen(0, 11), middle.GetBlue(0, 11)}), At(idle, 80, 11));
  auto has = [](const wxImage& img, Rgb c) {
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = 0; x < img.GetWidth(); ++x)
        if (At(img, x, y) == c) return true;
    return false;
  };
  EXPECT_TRUE(has(idle, {154, 154, 154}));   // colour 5
  EXPECT_FALSE(has(idle, {223, 223, 223}));
  wxMouseEvent enter(wxEVT_ENTER_WINDOW);
  c->GetEventHandler()->ProcessEvent(enter);
  EXPECT_TRUE(c->IsHover());
  EXPECT_EQ(ComboBox::kHover, c->CurrentFaceGroup());
  const wxImage hover = kittest::Paint(c);
  EXPECT_TRUE(has(hover, {223, 223, 223}));  // colour 6, over its shadow in colour 13
  EXPECT_TRUE(has(hover, {23, 23, 23}));
  c->Enable(false);
  EXPECT_EQ(ComboBox::kDisabled, c->CurrentFaceGroup());
  EXPECT_TRUE(has(kittest::Paint(c), {169, 169, 169}));  // colour 7
}

TEST_F(ComboFixture, ListRowsFrameAndCommittedDot) {
  ComboBox* c = Make({"One", "Two", "Three"});
  c->SelectTab(1);
  const int h0 = c->OnMeasureItem(0), h1 = c->OnMeasureItem(1), h2 = c->OnMeasureItem(2);
  wxBitmap list(100, h0 + h1 + h2, 24);
  {
    wxMemoryDC dc(list);
    dc.SetBackground(*wxBLUE_BRUSH);
    dc.Clear();
    int y = 0;
    for (int i = 0; i < 3; ++i) {
      const wxRect r(0, y, 100, c->OnMeasureItem(size_t(i)));
      c->OnDrawBackground(dc, r, i, 0);
      c->OnDrawItem(dc, r, i, 0);
      y += r.height;
    }
  }
  const wxImage img = list.ConvertToImage();
  const Rgb border{255, 255, 255}, rowBg{206, 206, 206};
  EXPECT_EQ(border, At(img, 50, 0));                       // top border
  EXPECT_EQ(rowBg, At(img, 50, 4));                        // 8 pixels of margin
  EXPECT_EQ(border, At(img, 0, h0 + 3));                   // left border
  EXPECT_EQ(border, At(img, 99, h0 + 3));                  // right border
  EXPECT_EQ(border, At(img, 50, h0 + h1 + h2 - 1));        // bottom border
  EXPECT_EQ(rowBg, At(img, 50, h0 + h1 + h2 - 2));         // 2 pixels below the last item
  // The committed item's dot: 4 x 4 at (7, band middle - 2) in colour 2.
  EXPECT_EQ((Rgb{69, 69, 69}), At(img, 8, h0 + h1 / 2 - 1));
  EXPECT_EQ(rowBg, At(img, 8, h0 / 2 + 4));  // no dot on the first row
}

TEST_F(ComboFixture, PopupSizeAndRowToolTips) {
  wxArrayString choices, tips;
  for (const char* s : {"Soft", "Medium contrast", "Hard"}) choices.Add(s), tips.Add(wxString("tip ") + s);
  auto* c = new ComboBox(panel(), wxID_ANY, "", choices, tips, 0, true, wxPoint(10, 10));
  Show();
  ComboBoxPopup* p = c->GetPopup();
  const int rows = c->OnMeasureItem(0) + c->OnMeasureItem(1) + c->OnMeasureItem(2);
  const int widest = c->OnMeasureItemWidth(1);
  EXPECT_EQ(wxSize(widest + 2, rows), p->GetAdjustedSize(10, 5, 5));  // preferred and maximum heights ignored
  EXPECT_EQ(wxSize(300 + 2, rows), p->GetAdjustedSize(300, 5, 5));
  c->ShowPopup();
  kittest::Pump();
  wxMouseEvent move(wxEVT_MOTION);
  move.SetPosition(wxPoint(20, c->OnMeasureItem(0) + 3));
  p->GetEventHandler()->ProcessEvent(move);
  EXPECT_EQ(1, p->GetToolTipRow());
  ASSERT_NE(nullptr, p->GetToolTip());
  EXPECT_EQ("tip Medium contrast", p->GetToolTipText());
  wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
  p->GetEventHandler()->ProcessEvent(leave);
  EXPECT_EQ(-1, p->GetToolTipRow());
  EXPECT_EQ("", p->GetToolTipText());
  c->HidePopup();
  kittest::Pump();
}

// A closed list shows its committed item only: a key step or a double click there commits the item
// it reaches as a pick would (value, face, event and listener), stepping over separators and
// disabled items; where no item can be reached nothing changes.
TEST_F(ComboFixture, StepsOnTheClosedListCommitWhatTheyReach) {
  struct Row {
    int from, key;  // 0: a double click on the face
    int to;
  };
  const struct {
    std::vector<wxString> items;
    int disabled;
    std::vector<Row> rows;
  } lists[] = {
      // A0 A1 | B3 B4(disabled) B5
      {{"A0", "A1", "", "B3", "B4", "B5"},
       4,
       {{0, WXK_RIGHT, 1}, {1, WXK_RIGHT, 3}, {3, WXK_RIGHT, 5}, {5, WXK_RIGHT, 5}, {5, WXK_LEFT, 3}, {0, WXK_LEFT, 0},
        {0, WXK_PAGEDOWN, 3}, {5, WXK_NUMPAD_LEFT, 3}, {5, 0, 0}, {3, WXK_NUMPAD_RIGHT, 5}, {5, WXK_PAGEUP, 3},
        {3, WXK_PAGEUP, 0}, {5, WXK_NUMPAD_PAGEUP, 3}}},
      // A0 A1 | | B4(disabled) B5 | C7: Page Down and Page Up cross the separators to the start of a
      // group; one that starts with an item that cannot be picked is stepped over in the same way.
      {{"A0", "A1", "", "", "B4", "B5", "", "C7"},
       4,
       {{0, WXK_PAGEDOWN, 5}, {1, WXK_NUMPAD_PAGEDOWN, 5}, {5, WXK_PAGEDOWN, 7}, {7, WXK_PAGEDOWN, 7},
        {7, WXK_PAGEUP, 1}, {5, WXK_NUMPAD_PAGEUP, 1}, {1, WXK_PAGEUP, 0}}},
  };
  ComboBox* c = nullptr;
  for (const auto& list : lists) {
    if (!c) {
      c = Make(list.items);
    } else {
      c->Destroy();
      wxArrayString choices;
      for (const wxString& item : list.items) choices.Add(item);
      c = new ComboBox(panel(), 6, "", choices, 0, true, wxPoint(10, 10));
      trace.combo = c;
      Show();
    }
    c->SetItemEnabled(list.disabled, false);
    c->SetListener(&trace);
    for (const auto& r : list.rows) {
      SCOPED_TRACE(testing::Message() << list.items.size() << " items, from " << r.from << " key " << r.key);
      c->SelectTab(r.from);
      c->GetPopup()->SetHighlighted(r.from);
      c->SetValue(c->GetString(unsigned(r.from)));
      trace.seen.clear();
      if (r.key == 0) {
        c->GetPopup()->OnComboDoubleClick();
      } else {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = r.key;
        c->GetEventHandler()->ProcessEvent(key);
      }
      kittest::Pump();
      EXPECT_FALSE(c->IsPopupShown());
      EXPECT_EQ(r.to, c->GetSelection());
      EXPECT_EQ(c->GetString(unsigned(r.to)), c->GetValue());
      EXPECT_EQ(r.to, c->HighlightedRow());
      if (r.to == r.from)
        EXPECT_TRUE(trace.seen.empty()) << ::testing::PrintToString(trace.seen);
      else
        EXPECT_EQ((std::vector<std::string>{"L" + std::to_string(r.to), "E" + std::to_string(r.to)}), trace.seen);
    }
  }
}

// The fold section area: margins around its window and the frame of each skin.
#include <wx/sizer.h>

#include "FoldPanelArea.h"
#include "KitTestSupport.h"

namespace {

using kittest::At;
using kittest::Rgb;

class FoldPanelAreaFixture : public kittest::KitTest {
 protected:
  // The content starts as a child of the test's panel and belongs to the area afterwards; content
  // points to the one made last.
  FoldPanelArea* Make(int skin) {
    content = new wxPanel(panel(), wxID_ANY);
    content->SetMinSize(wxSize(50, 30));
    // The margins are top 7, left 6, right 5 and bottom 4, all different so that a swapped pair
    // shows.
    auto* a = new FoldPanelArea(panel(), content, 7, 6, 5, 4, skin);
    Show();
    a->SetSize(0, 0, 100, 60);
    a->Layout();
    return a;
  }
  wxPanel* content = nullptr;
};

TEST_F(FoldPanelAreaFixture, MarginsSurroundTheReparentedWindow) {
  FoldPanelArea* a = Make(0);
  EXPECT_EQ(a, content->GetParent());
  EXPECT_EQ(content, a->GetContent());
  EXPECT_EQ(wxSize(61, 41), a->GetSizer()->CalcMin());  // 50 + 6 + 5, 30 + 7 + 4
  // What the margins leave of 100 x 60: 100 - 6 - 5 = 89 wide and 60 - 7 - 4 = 49 high.
  EXPECT_EQ(wxRect(6, 7, 89, 49), content->GetRect());
  EXPECT_EQ(content->AcceptsFocus(), a->AcceptsFocus());
}

TEST_F(FoldPanelAreaFixture, FrameOfEachSkin) {
  struct Probe {
    int x, y;
    Rgb c;
  };
  // The probes sit on the outer edges, where a frame would show, and in the middle, where the
  // background must. Skin 1 has the background even in its corners, so it draws no frame.
  const struct {
    int skin;
    Rgb background;
    std::vector<Probe> probes;
  } cases[] = {
      // dark: frame 5 top, 4 left, 5 right, 1 bottom
      {0, {41, 41, 41}, {{50, 0, {25, 25, 25}}, {50, 1, {62, 62, 62}}, {1, 30, {50, 50, 50}}, {98, 30, {56, 56, 56}},
                         {50, 59, {25, 25, 25}}, {0, 0, {25, 25, 25}}, {50, 30, {41, 41, 41}}}},
      {1, {237, 237, 235}, {{0, 0, {237, 237, 235}}, {99, 59, {237, 237, 235}}, {50, 30, {237, 237, 235}}}},
      // warm grey: frame 8, 7, 5, 2
      {2, {219, 211, 211}, {{50, 0, {138, 133, 133}}, {0, 30, {138, 133, 133}}, {99, 30, {138, 133, 133}},
                            {50, 59, {138, 133, 133}}, {50, 30, {219, 211, 211}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skin);
    FoldPanelArea* a = Make(c.skin);
    const wxColour bg = a->GetBackgroundColour();
    EXPECT_EQ(c.background, (Rgb{bg.Red(), bg.Green(), bg.Blue()}));
    const wxImage img = kittest::Paint(a);
    for (const Probe& p : c.probes) EXPECT_EQ(p.c, At(img, p.x, p.y)) << p.x << "," << p.y;
    // Takes the content along as its child; pumping completes the removal before the next skin is
    // built.
    a->Destroy();
    kittest::Pump();
  }
}

}  // namespace

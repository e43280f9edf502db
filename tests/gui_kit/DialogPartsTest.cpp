// The top panel, the static layout text and the dialog button row: sizes, order, common widths,
// default buttons, the do-not-show-again rewriting and the Prev/Next text.
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "BaseButton.h"
#include "CheckBox.h"
#include "DialogButton.h"
#include "DialogButtonPanel.h"
#include "KitTestSupport.h"
#include "Separator.h"
#include "SizerPosition.h"
#include "StaticLayoutText.h"
#include "TopPanel.h"

namespace {

using kittest::At;
using kittest::Rgb;

using DialogParts = kittest::KitTest;

// Equal minimum and maximum heights pin the panel at 24 pixels. Columns 0, 150 and 299 are the
// first, middle and last of 300, so a gradient that stops short of an edge or varies sideways
// fails.
TEST_F(DialogParts, TopPanelKeepsItsHeightAndPaintsTheGradientAcross) {
  auto* top = new TopPanel(panel(), wxID_ANY);
  EXPECT_EQ(24, top->GetMinSize().y);
  EXPECT_EQ(24, top->GetMaxSize().y);
  EXPECT_FALSE(top->AcceptsFocus());
  top->SetSize(300, 24);
  const wxImage img = kittest::Paint(top);
  for (int x : {0, 150, 299}) {
    EXPECT_EQ((Rgb{0x1d, 0x1d, 0x1d}), At(img, x, 0));
    EXPECT_EQ((Rgb{0x40, 0x40, 0x40}), At(img, x, 1));
    EXPECT_EQ((Rgb{0x35, 0x35, 0x35}), At(img, x, 6));
    EXPECT_EQ((Rgb{0x34, 0x34, 0x34}), At(img, x, 7));
    EXPECT_EQ((Rgb{0x2f, 0x2f, 0x2f}), At(img, x, 21));
    EXPECT_EQ((Rgb{0x31, 0x31, 0x31}), At(img, x, 22));
    EXPECT_EQ((Rgb{0x2e, 0x2e, 0x2e}), At(img, x, 23));
  }
}

TEST_F(DialogParts, StaticLayoutTextTakesItsInkSizeAndTheNearestSetBackground) {
  // The label's direct parent has no colour set, so the look-up has to pass it and take the
  // grandparent's.
  auto* outer = new wxPanel(panel(), wxID_ANY);
  outer->SetBackgroundColour(wxColour(10, 120, 30));
  auto* inner = new wxPanel(outer, wxID_ANY);  // no colour of its own
  auto* label = new StaticLayoutText(inner, wxID_ANY, "Brightness", wxColour(200, 200, 200));
  const wxBitmap b = label->GetTextBitmap();
  EXPECT_EQ(wxSize(b.GetWidth(), b.GetHeight()), label->GetBestSize());
  EXPECT_FALSE(label->AcceptsFocus());
  EXPECT_EQ(wxColour(10, 120, 30), label->GetEffectiveBackgroundColour());
  label->SetSize(label->GetBestSize());
  // The canvas starts magenta, so a pixel the label fails to fill itself shows up as 255, 0, 255.
  const wxImage img = kittest::Paint(label, wxColour(255, 0, 255));
  // No ink in the top right corner (a lower-case letter): the background shows there.
  EXPECT_EQ((Rgb{10, 120, 30}), At(img, b.GetWidth() - 1, 0));

  auto* empty = new StaticLayoutText(panel(), wxID_ANY, "", *wxWHITE);
  // Without text the size is still one pixel each way, not zero.
  EXPECT_EQ(wxSize(1, 1), empty->GetBestSize());
  auto* sized = new StaticLayoutText(panel(), wxID_ANY, "Tone", *wxWHITE, wxDefaultPosition, wxSize(120, 30));
  EXPECT_EQ(wxSize(120, 30), sized->GetMinSize());
}

// Builds button rows in one shared dialog. Make does not remove the row before it, so a test can
// hold several rows at once; they go with the dialog.
class ButtonRow : public kittest::KitTest {
 protected:
  void SetUp() override {
    kittest::KitTest::SetUp();
    dialog = new wxDialog(frame(), wxID_ANY, "row", wxPoint(700, 500), wxSize(500, 120));
  }
  void TearDown() override {
    // The dialog goes first, while its pointer is still good: the base class then destroys the
    // parent frame and pumps.
    dialog->Destroy();
    kittest::KitTest::TearDown();
  }
  // A row of the given kinds, laid out 500 pixels wide.
  DialogButtonPanel* Make(std::initializer_list<std::pair<int, int>> kindsAndIds, int flags = 2,
                          std::initializer_list<int> disabled = {}) {
    // The map holds bare pointers into descs, so the descriptions of a row live only until the
    // next Make.
    descs.clear();
    DialogButtonDescMap map;
    // Indexed by button kind, so a kind has to lie between 0 and 16.
    const char* labels[17] = {"OK", "Cancel", "Help", "Prefs", "Brush", "", "", "", "Close", "Yes", "No",
                              "Do not show again", "<", ">", "1 of 3", "Close image", "Save image"};
    for (auto [kind, id] : kindsAndIds) {
      bool on = true;
      // The disabled list holds kinds, not window ids.
      for (int d : disabled) on = on && d != kind;
      descs.push_back(std::make_unique<DialogButtonDesc>(kind, id, labels[kind], "", on));
      // Keyed by kind: a kind listed twice would keep only its last description.
      map[kind] = descs.back().get();
    }
    auto* row = new DialogButtonPanel(dialog, map, flags);
    row->SetSize(500, row->GetMinSize().y);
    // Lays out at once, so tests can read positions without pumping events.
    row->Layout();
    return row;
  }
  // The search stays inside the given row, which matters when several rows have an OK. wxWidgets
  // tries the label when no window has the name.
  static wxWindow* Named(wxWindow* row, const char* name) { return wxWindow::FindWindowByName(name, row); }
  wxDialog* dialog = nullptr;
  std::vector<std::unique_ptr<DialogButtonDesc>> descs;
};

TEST_F(ButtonRow, HeightsFollowTheFlags) {
  EXPECT_EQ(39, Make({{kDlgOK, wxID_OK}}, 0)->GetMinSize().y);
  EXPECT_EQ(34, Make({{kDlgOK, wxID_OK}}, 2)->GetMinSize().y);
  DialogButtonPanel* small = Make({{kDlgOK, wxID_OK}}, 1);
  EXPECT_EQ(34, small->GetMinSize().y);
  EXPECT_EQ(2, static_cast<DialogButton*>(Named(small, "OK"))->GetLook());
  // Flags 1 and 2 give the same height of 34 but not the same place: the button starts at 8 with
  // flag 1 and at 3 with flag 2.
  EXPECT_EQ(8, Named(small, "OK")->GetPosition().y);
  EXPECT_EQ(3, Named(Make({{kDlgOK, wxID_OK}}, 2), "OK")->GetPosition().y);
}

TEST_F(ButtonRow, OkAloneSitsAtTheRightEdge) {
  DialogButtonPanel* row = Make({{kDlgOK, wxID_OK}});
  const wxRect ok = Named(row, "OK")->GetRect();
  // GetRight is the last pixel inside the rectangle, hence the + 1: the button ends at 496,
  // leaving a margin of 4.
  EXPECT_EQ(500 - 4, ok.GetRight() + 1);
  EXPECT_EQ(ok.width, Named(row, "OK")->GetBestSize().x);
  EXPECT_EQ(wxID_OK, dialog->GetDefaultItem()->GetId());
}

TEST_F(ButtonRow, DialogButtonsComeInFixedOrderWithOneCommonWidth) {
  DialogButtonPanel* row = Make({{kDlgOK, wxID_OK}, {kDlgCancel, wxID_CANCEL}});
  wxWindow* ok = Named(row, "OK");
  wxWindow* cancel = Named(row, "Cancel");
  EXPECT_LT(cancel->GetPosition().x, ok->GetPosition().x);
  // The wider of the two best sizes sets the width of both, whichever label is longer.
  const int wide = std::max(ok->GetBestSize().x, cancel->GetBestSize().x);
  EXPECT_EQ(wide, ok->GetSize().x);
  EXPECT_EQ(wide, cancel->GetSize().x);

  // Listed as No, Yes but expected as Yes, No: the row sets the order, not the caller.
  DialogButtonPanel* yesNo = Make({{kDlgNo, wxID_NO}, {kDlgYes, wxID_YES}});
  auto* yes = static_cast<BaseButton*>(Named(yesNo, "Yes"));
  EXPECT_LT(yes->GetPosition().x, Named(yesNo, "No")->GetPosition().x);
  EXPECT_TRUE(yes->IsHighlighted());
  // The default item belongs to the dialog, so the newer row's button must hold it although the
  // first row still exists.
  EXPECT_EQ(yes, dialog->GetDefaultItem());
  EXPECT_EQ(Named(yesNo, "No")->GetSize().x, yes->GetSize().x);
}

TEST_F(ButtonRow, SeparatorsStandBeforeCancelOnlyWhereTheRowAsksForThem) {
  // Counts direct children of the row only; each successful cast adds one.
  auto separators = [](wxWindow* row) {
    int n = 0;
    for (wxWindow* c : row->GetChildren()) n += dynamic_cast<Separator*>(c) != nullptr;
    return n;
  };
  // Brush and Cancel get a separator here with OK present, but none below without OK. Save image
  // and Cancel get one even without OK.
  DialogButtonPanel* all = Make({{kDlgBrush, 1}, {kDlgCancel, wxID_CANCEL}, {kDlgOK, wxID_OK}}, 2, {kDlgBrush, kDlgCancel});
  EXPECT_EQ(1, separators(all));
  EXPECT_FALSE(Named(all, "Brush")->IsEnabled());  // its description says so
  EXPECT_TRUE(Named(all, "Cancel")->IsEnabled());  // Cancel ignores the flag
  EXPECT_EQ(Named(all, "OK")->GetSize().x, Named(all, "Brush")->GetSize().x);
  EXPECT_EQ(0, separators(Make({{kDlgBrush, 1}, {kDlgCancel, wxID_CANCEL}})));
  EXPECT_EQ(1, separators(Make({{kDlgSaveImage, 2}, {kDlgCancel, wxID_CANCEL}})));
}

TEST_F(ButtonRow, TickedBoxTurnsAnswersIntoYesAndNoToAll) {
  DialogButtonPanel* row = Make({{kDlgOK, wxID_OK}, {kDlgCancel, wxID_CANCEL}, {kDlgNotAgain, wxID_ANY}});
  ASSERT_TRUE(row->GetCheckBox());
  // Command events travel up from the button through the row to the dialog, so the recorder sees
  // the id as the row leaves it. It skips each event, so the dialog's own handling still runs
  // afterwards.
  kittest::Recorder rec(dialog, {wxEVT_COMMAND_BUTTON_CLICKED});
  auto click = [&](int id) {
    wxCommandEvent e(wxEVT_COMMAND_BUTTON_CLICKED, id);
    e.SetEventObject(row->FindWindow(id));
    row->FindWindow(id)->GetEventHandler()->ProcessEvent(e);
    return rec.events.back().id;
  };
  // The dialog records the answers instead of closing: no modal loop runs here.
  dialog->SetAffirmativeId(wxID_NONE);
  dialog->SetEscapeId(wxID_NONE);
  EXPECT_EQ(wxID_OK, click(wxID_OK));
  EXPECT_EQ(wxID_CANCEL, click(wxID_CANCEL));
  // Ticked after the row was built, so the same two buttons must now report other ids.
  row->GetCheckBox()->SetValue(true);
  EXPECT_EQ(wxID_YESTOALL, click(wxID_OK));
  EXPECT_EQ(wxID_NOTOALL, click(wxID_CANCEL));
}

TEST_F(ButtonRow, PrevNextTextKeepsItsPlaceAndHidingKeepsTheWidth) {
  DialogButtonPanel* row =
      Make({{kDlgPrev, 11}, {kDlgPrevNextText, wxID_ANY}, {kDlgNext, 12}, {kDlgOK, wxID_OK}});
  ASSERT_TRUE(row->GetTextPlace());
  wxCoord tw = 0, th = 0;
  row->GetTextExtent("1 of 3", &tw, &th);
  // The place is sized from the first text, measured in the row's own font, plus 4 pixels.
  EXPECT_EQ(wxSize(tw + 4, th), row->GetTextPlace()->GetWindow());
  // Prev, the text's room, Next.
  const wxRect prev = row->GetPrev()->GetRect(), next = row->GetNext()->GetRect();
  // A gap of 4 and then the place of tw + 4. With a text 30 pixels wide, Next starts 38 pixels
  // after the end of Prev.
  EXPECT_EQ(prev.GetRight() + 1 + 4 + tw + 4, next.x);
  const int rowWidth = row->GetSizer()->CalcMin().x;
  row->ShowPrevNext(false);
  EXPECT_FALSE(row->GetPrev()->IsShown());
  // Hidden buttons keep their room, so the rest of the row does not jump when they come and go.
  EXPECT_EQ(rowWidth, row->GetSizer()->CalcMin().x);
  row->ShowPrevNext(true);
  row->SetPrevNext(false, true, "2 of 3, a longer text");
  EXPECT_FALSE(row->GetPrev()->IsEnabled());
  EXPECT_EQ(wxSize(tw + 4, th), row->GetTextPlace()->GetWindow());  // the first text's room
  // The text without Prev and Next has no place.
  EXPECT_FALSE(Make({{kDlgPrevNextText, wxID_ANY}, {kDlgOK, wxID_OK}})->GetTextPlace());
}

TEST_F(ButtonRow, StripPaintsItsGradient) {
  // A row without buttons still has its full height, so the height comes from the flags and not
  // from the contents.
  DialogButtonPanel* row = Make({}, 0);
  EXPECT_EQ(39, row->GetMinSize().y);
  row->SetSize(200, 39);
  const wxImage img = kittest::Paint(row);
  EXPECT_EQ((Rgb{0x41, 0x41, 0x41}), At(img, 10, 0));
  // Row 19 is the middle of rows 0 to 38; the lower strip is probed just past its middle, at 17 of
  // 34.
  EXPECT_EQ((Rgb{0x2e, 0x2e, 0x2e}), At(img, 10, 19));
  EXPECT_EQ((Rgb{0x35, 0x35, 0x35}), At(img, 199, 38));
  DialogButtonPanel* low = Make({}, 2);
  low->SetSize(200, 34);
  const wxImage img2 = kittest::Paint(low);
  EXPECT_EQ((Rgb{0x39, 0x39, 0x39}), At(img2, 10, 0));
  EXPECT_EQ((Rgb{0x2e, 0x2e, 0x2e}), At(img2, 10, 17));
  EXPECT_EQ((Rgb{0x34, 0x34, 0x34}), At(img2, 10, 33));
}

}  // namespace

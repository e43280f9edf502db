// The dialog base under the toolkit (X11 back end under Xvfb): creation, the recorded outer
// rectangle, the paint hook, and geometry saved to and restored from a configuration.
#include <memory>

#include <wx/dc.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "DialogBase.h"
#include "KitTestSupport.h"

namespace {

// Lets a test see whether the base's paint handling reaches an override: it counts the calls and
// keeps the last rectangle. Create runs in the constructor body, after paints is set to 0, so a
// paint during creation would be counted too.
class PaintingDialog : public DialogBase {
 public:
  PaintingDialog() { Create(nullptr, wxID_ANY, wxNullBitmap, "Settings", true, wxPoint(120, 90), wxSize(320, 200)); }
  void PaintBackground(wxDC& dc, const wxRect& rect) override {
    ++paints;
    painted = rect;
    dc.SetBrush(wxBrush(wxColour(236, 230, 230)));
    // Without the transparent pen, DrawRectangle would also stroke an outline in the current pen.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
  }
  int paints = 0;
  wxRect painted;
};

// The configuration parses the stream in its constructor, so the local stream may go out of scope.
// No file name is attached, so nothing is written to disk.
std::unique_ptr<wxFileConfig> EmptyConfig() {
  wxStringInputStream in("");
  return std::make_unique<wxFileConfig>(in);
}

}  // namespace

TEST(DialogBaseGui, CreatesTheFrameRecordsItsRectangleAndFollowsMoves) {
  auto* d = new DialogBase(nullptr, wxID_ANY, wxNullBitmap, "Main", false, wxPoint(50, 40), wxSize(300, 200));
  EXPECT_EQ("dialog", d->GetName());
  const long style = d->GetWindowStyleFlag();
  EXPECT_TRUE(style & wxCAPTION);
  EXPECT_TRUE(style & wxCLOSE_BOX);
  EXPECT_TRUE(style & wxMAXIMIZE_BOX);  // noMaximize false
  EXPECT_FALSE(style & wxRESIZE_BORDER);
  EXPECT_EQ(wxRect(d->GetPosition(), d->GetSize()), d->GetRecordedRect());
  EXPECT_EQ(wxPoint(50, 40), d->GetRecordedRect().GetPosition());

  // The dialog is still hidden and no events are pumped here, so the record must be up to date as
  // soon as SetSize returns.
  d->SetSize(200, 150, 420, 260);
  EXPECT_EQ(wxRect(200, 150, 420, 260), d->GetRecordedRect());
  d->Show();
  kittest::Pump();
  d->Move(230, 170);
  // The windowing system may report a move later, so events are pumped before the record is read.
  // The size must survive a pure move.
  kittest::Pump();
  EXPECT_EQ(wxPoint(230, 170), d->GetRecordedRect().GetPosition());
  EXPECT_EQ(wxSize(420, 260), d->GetRecordedRect().GetSize());
  // Destroy may only queue a top-level window for deletion; d must not be used after it.
  d->Destroy();
  kittest::Pump();

  auto* n = new DialogBaseNative(nullptr, wxID_ANY, wxNullBitmap, "Palette settings", true, wxPoint(60, 70),
                                 wxSize(250, 180));
  EXPECT_FALSE(n->GetWindowStyleFlag() & wxMAXIMIZE_BOX);
  // This class has no size or move row in its event table, so its record can't depend on such
  // rows.
  n->SetSize(80, 90, 260, 190);
  EXPECT_EQ(wxRect(80, 90, 260, 190), n->GetRecordedRect());
  n->Destroy();
  kittest::Pump();
}

TEST(DialogBaseGui, BackgroundIsPaintedOnlyThroughTheHook) {
  auto* d = new PaintingDialog;
  d->Show();
  d->Refresh();
  // Refresh only marks the window as dirty and Update paints it now. The number of paints depends
  // on the windowing system, hence the check for at least one.
  d->Update();
  kittest::Pump();
  EXPECT_GE(d->paints, 1);
  EXPECT_EQ(wxRect(wxPoint(0, 0), d->GetClientSize()), d->painted);
  // The erase event is consumed (not skipped), so the toolkit never erases the background.
  wxEraseEvent erase(d->GetId());
  erase.SetEventObject(d);
  EXPECT_TRUE(d->GetEventHandler()->ProcessEvent(erase));
  EXPECT_FALSE(erase.GetSkipped());
  // The dialog font: 13-pixel Arial, normal weight.
  EXPECT_EQ(wxFONTWEIGHT_NORMAL, d->GetFont().GetWeight());
  d->Destroy();
  kittest::Pump();
}

TEST(DialogBaseGui, GeometrySavedAndRestored) {
  auto* d = new DialogBase(nullptr, wxID_ANY, wxNullBitmap, "Main", false, wxPoint(0, 0), wxSize(300, 200));
  d->SetSize(100, 60, 500, 350);
  auto config = EmptyConfig();
  d->SaveGeometry(config.get(), "Main");
  long v = 0;
  ASSERT_TRUE(config->Read("MainDialogX", &v));
  EXPECT_EQ(100, v);
  ASSERT_TRUE(config->Read("MainDialogHeight", &v));
  EXPECT_EQ(350, v);
  ASSERT_TRUE(config->Read("MainDisplayWidth", &v));
  EXPECT_EQ(wxGetDisplaySize().x, v);
  EXPECT_FALSE(config->Exists("MainDialogState"));  // never created

  config->Write("MainDialogState", true);
  // The first save left the missing state entry out; this one finds it present and overwrites true
  // with false.
  d->SaveGeometry(config.get(), "Main");
  bool state = true;
  ASSERT_TRUE(config->Read("MainDialogState", &state));
  EXPECT_FALSE(state);

  int x = -1, y = -1, w = -1, h = -1;
  DialogBase::RestoreGeometry(config.get(), "Main", wxSize(200, 100), &x, &y, 0.8, 0.8, &w, &h);
  EXPECT_EQ(wxRect(100, 60, 500, 350), wxRect(x, y, w, h));
  // Null pointers are skipped; another prefix finds nothing and centres the default.
  DialogBase::RestoreGeometry(config.get(), "Other", wxSize(200, 100), &x, nullptr, 0.5, 0.5, &w, nullptr);
  const wxSize display = wxGetDisplaySize();
  // Expected values follow the actual screen: a display 1280 wide gives w = 640 and x = (1280 -
  // 640) / 2 = 320.
  EXPECT_EQ(int(display.x * 0.5), w);
  EXPECT_EQ((display.x - w) / 2, x);
  d->Destroy();
  kittest::Pump();
}

TEST(DialogBaseGui, DisplaysAsTheToolkitReportsThem) {
  const dialoggeom::Displays d = DialogBase::CurrentDisplays();
  EXPECT_EQ(wxGetDisplaySize().x, d.width);
  ASSERT_FALSE(d.all.empty());
  EXPECT_EQ(int(wxDisplay::GetCount()), int(d.all.size()));
}

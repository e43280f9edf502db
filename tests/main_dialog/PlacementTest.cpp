// A dialog of the kit placed by the program while it is being shown: it asks for a size, then for
// a place, before the window manager's window is first painted (the toolkit meanwhile learns the
// frame the manager draws and goes through sizes of its own). What the program asked is what the
// dialog records, and where the whole window lands. Run as the first window of its process (its
// own test entry): later windows start from the frame the toolkit learnt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/utils.h>

#include "DialogBase.h"
#include "DialogStart.h"
#include "MessageDialog.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include "ShownPlaces.h"

// Named, not anonymous: the suite compiles its sources as one unit.
namespace placement {

class PlainDialog : public DialogBase {
 public:
  PlainDialog() { Create(nullptr, wxID_ANY, wxNullBitmap, "Placement", false, wxDefaultPosition, wxSize(300, 200)); }
};

std::string Text(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

TEST(DialogPlacement, ASizeThenAMoveBeforeTheFirstPaintAreWhereTheDialogLands) {
  const wxRect asked(70, 60, 520, 380);
  auto* dialog = new PlainDialog;
  bool painted = false;
  wxRect atPaint;
  // The move comes at the last moment before the first paint is handled.
  dialog->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    if (!painted) {
      painted = true;
      atPaint = dialog->GetRect();
      dialog->Move(asked.GetPosition());
    }
    e.Skip();
  });
  dialog->Show();
  dialog->SetSize(asked.GetSize());
  // The bounds only end a dialog that never shows or never lands.
  EXPECT_TRUE(dialogtest::PumpUntil([&] { return painted && !dialog->IsPlacing(); }, 30000));
  dialogtest::PumpUntil([&] { return dialog->GetRect() == asked && dialog->GetRecordedRect() == asked; }, 10000);
  EXPECT_EQ(Text(asked), Text(dialog->GetRecordedRect())) << "the toolkit had " << Text(atPaint) << " at the paint";
  EXPECT_EQ(Text(asked), Text(dialog->GetRect()));
  dialog->Destroy();
  dialogtest::PumpUntil([] { return false; }, 100);
}

}  // namespace placement

namespace firstplace {

// In the middle of the screen's client area, within a pixel each way.
bool Centred(const tavtest::XRect& r) {
  const wxRect area = wxDisplay(0u).GetClientArea();
  return r.width > 0 && std::abs(r.x - (area.x + (area.width - r.width) / 2)) <= 1 &&
         std::abs(r.y - (area.y + (area.height - r.height) / 2)) <= 1;
}

// The kit's windows in the order the filter's process may first show them, each seen from the
// moment the display maps it only where it stays: a box as the first window (the toolkit has yet
// to learn the frame the window manager draws), a resizable dialog after it (framed with a resize
// handle the box had not), and a box after that. Its own test entry, with and without a window
// manager.
TEST(KitFirstPlace, EachWindowIsSeenOnlyWhereItStays) {
  tavtest::MappedPlaces places;
  ASSERT_TRUE(places.Listening());
  const std::pair<const char*, std::function<wxTopLevelWindow*()>> cases[] = {
      {"first box", [] { return new MessageDialog(nullptr, "Warning", "The preset could not be read.", 0); }},
      {"dialog", [] { return new placement::PlainDialog; }},
      {"naming box", [] { return new MessageDialog(nullptr, "Save", "Name of the preset:", 6); }},
      {"question", [] { return new MessageDialog(nullptr, "Warning", "Replace the preset?", 4); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    wxTopLevelWindow* w = make();
    if (auto* plain = dynamic_cast<placement::PlainDialog*>(w)) plain->Centre();
    const tavtest::ShownPlaces shown = tavtest::ShowAndWatch(places, w);
    EXPECT_TRUE(Centred(shown.stays)) << tavtest::Text(shown.stays);
    EXPECT_EQ(std::vector<tavtest::XRect>{shown.stays}, shown.seen);
    w->Destroy();
    dialogtest::PumpUntil([] { return false; }, 100);
  }
}

// A dialog shown again once hidden is seen from the moment the display maps it only where it stays:
// where it was left, or where the program put it while it was hidden.
TEST(KitFirstPlace, ADialogShownAgainIsSeenOnlyWhereItStays) {
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxRect asked(area.x + 60, area.y + 50, 420, 300);
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "put elsewhere while hidden" : "where it was left");
    auto* dialog = new placement::PlainDialog;
    dialog->Centre();
    tavtest::XRect first;
    {
      tavtest::MappedPlaces places;
      ASSERT_TRUE(places.Listening());
      first = tavtest::ShowAndWatch(places, dialog).stays;  // ended, so hidden
    }
    dialogtest::PumpUntil([] { return false; }, 200);
    if (moved) dialog->SetSize(asked);
    tavtest::MappedPlaces places;
    ASSERT_TRUE(places.Listening());
    const tavtest::ShownPlaces shown = tavtest::ShowAndWatch(places, dialog);
    const tavtest::XRect lands = moved ? tavtest::XRect{asked.x, asked.y, asked.width, asked.height} : first;
    EXPECT_EQ(lands, shown.stays);
    EXPECT_EQ(std::vector<tavtest::XRect>{shown.stays}, shown.seen);
    dialog->Destroy();
    dialogtest::PumpUntil([] { return false; }, 100);
  }
}

}  // namespace firstplace

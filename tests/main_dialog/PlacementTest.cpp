// A dialog of the kit placed by the program while it is being shown: it asks for a size, then for
// a place, before the window manager's window is first painted (the toolkit meanwhile learns the
// frame the manager draws and goes through sizes of its own). What the program asked is what the
// dialog records, and where the whole window lands. Run as the first window of its process (its
// own test entry): later windows start from the frame the toolkit learnt.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

#include "DialogBase.h"
#include "DialogStart.h"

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

// Pictures of the dialog's windows to be looked at: the settings dialog on each page and the
// quick-save slot row in its states, written under the build folder's gallery/. They check
// nothing, so they are disabled in the suite and run by the "pictures" CTest entries
// (ctest -L pictures), each settings page in a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>
#include <wx/timer.h>

#include "KitTestSupport.h"
#include "QuickSaveSlotPanel.h"
#include "RoundEdgeNotebook.h"
#include "SettingsDialog.h"

namespace {

wxString GalleryFile(const char* name) {
  const char* bin = std::getenv("TAV_BINARY_DIR");
  const wxString dir = wxString::FromUTF8(bin ? bin : ".") + "/gallery";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir + "/" + name;
}

// The window as the screen shows it.
bool Snap(wxWindow* w, const wxString& file) {
  w->Raise();
  w->Update();
  const wxSize size = w->GetClientSize();
  wxBitmap picture(size.x, size.y, 24);
  {
    wxMemoryDC memory(picture);
    wxScreenDC screen;
    const wxPoint at = w->ClientToScreen(wxPoint(0, 0));
    memory.Blit(0, 0, size.x, size.y, &screen, at.x, at.y);
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  return picture.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG);
}

// One settings dialog on the given page, pictured inside its own modal loop so that the toolkit
// has drawn it. A process shows only one such dialog: under a display without a window manager a
// second one in the same process was not drawn, so the second page has a test run of its own.
void PictureSettingsPage(int page, const char* file) {
  wxStringInputStream empty{wxString()};
  auto* prefs = new wxFileConfig(empty);
  prefs->Write("PreviewModeDefault", 8L);
  delete wxConfigBase::Set(prefs);
  wxArrayInt order;
  for (int v : {3, 1, 0, 2, 4, 5, 6}) order.Add(v);
  auto* d = new vuroziz::SettingsDialog(nullptr, &order, true);
  RoundEdgeNotebookPanel* book = nullptr;
  for (wxWindow* child : d->GetChildren())
    if (!book) book = dynamic_cast<RoundEdgeNotebookPanel*>(child);
  EXPECT_TRUE(book);
  if (book) book->SetSelection(page);
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    EXPECT_TRUE(Snap(d, GalleryFile(file)));
    d->EndModal(wxID_CANCEL);
  });
  timer.StartOnce(400);
  d->ShowModal();
  d->Destroy();
  delete wxConfigBase::Set(nullptr);
  kittest::Pump();
}

TEST(DialogGallery, DISABLED_SettingsDialog) { PictureSettingsPage(0, "settings.png"); }

TEST(DialogGallery, DISABLED_SettingsDialogCategoryPage) { PictureSettingsPage(1, "settings-categories.png"); }

TEST(DialogGallery, DISABLED_SlotRow) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "slots");
  auto* row = new QuickSaveSlotPanel(frame, wxID_ANY, 6, true, wxDefaultPosition, wxDefaultSize, 0,
                                     "QuickSaveSlotPanel", true, "Default", "Available", "Set");
  row->SetSize(row->GetBestSize());
  row->SetSlotName(1, "Soft glow");
  row->SetSlotName(2, "Strong contrast for the evening sky over the harbour");
  row->SetSlotName(4, "Warm");
  // The row as it paints itself, 7 pixels inside the control column's ground: as it is, then with
  // the pointer on the third slot's Set button, then pressing it.
  const wxSize size = row->GetSize();
  wxBitmap sheet(size.x + 14, 3 * (size.y + 14), 24);
  {
    wxMemoryDC dc(sheet);
    dc.SetBackground(wxBrush(wxColour(53, 53, 53)));
    dc.Clear();
    for (int state = 0; state < 3; ++state) {
      if (state == 1) kittest::Mouse(row, wxEVT_MOTION, wxPoint(size.x - 12 - 10, 3 * 15 + 5));
      if (state == 2) kittest::Mouse(row, wxEVT_LEFT_DOWN, wxPoint(size.x - 12 - 10, 3 * 15 + 5));
      dc.SetDeviceOrigin(7, 7 + state * (size.y + 14));
      row->PaintTo(dc);
    }
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  EXPECT_TRUE(sheet.ConvertToImage().SaveFile(GalleryFile("slots.png"), wxBITMAP_TYPE_PNG));
  frame->Destroy();
  kittest::Pump();
}

}  // namespace

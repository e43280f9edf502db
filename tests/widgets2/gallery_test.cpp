// Writes a picture of every control of this part of the kit in its usual states, for a person
// to look at: <build>/gallery/widgets2.png.
#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <cstdlib>

#include "EditText.h"
#include "ImagePanel.h"
#include "ImageSlider.h"
#include "Slider.h"
#include "TextCtrl.h"
#include "WidgetTestSupport.h"

using namespace widget_test;

namespace {

using Gallery = Bench;

// Builds controls in the states worth looking at, gives them a common width of 300 pixels, then
// paints them under their captions on one bitmap and saves it as PNG. The add helper pairs a
// caption with a control, and the order of its calls is the order down the sheet. Painting starts
// only after the last control is set up, so it shows the state each has by then. The test checks
// that the pictures are saved; how the controls look is left to the eye.
TEST_F(Gallery, WritesEveryControl) {
  const int width = 300;
  std::vector<std::pair<wxString, wxWindow*>> items;
  auto add = [&](const wxString& caption, wxWindow* w) { items.push_back({caption, w}); };

  wxImage icon(14, 14);
  icon.InitAlpha();
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x) {
      // A disc of radius 6 around (7, 7): (13, 7) gives 36 and is opaque, (13, 8) gives 37 and is
      // fully transparent.
      const int d = (x - 7) * (x - 7) + (y - 7) * (y - 7);
      icon.SetRGB(x, y, 220, 170, 60);
      icon.SetAlpha(x, y, d <= 36 ? 255 : 0);
    }
  const wxBitmap iconBitmap(icon);
  // Indexed by style, so it needs one entry for each pass of the loop below, 0 to 7.
  const char* names[] = {"plain", "single row", "check box", "colour well",
                         "left icon", "icon only", "options side by side", "options stacked"};
  for (int style = 0; style < 8; ++style) {
    auto* s = new Slider(panel, wxID_ANY, -100, 25, 100, wxDefaultPosition, wxDefaultSize,
                         "Brightness", iconBitmap, "%", true, 7, style);
    s->SetOptionTexts("Soft", "Hard");
    s->SetChecked(true);
    const wxColour well(200, 80, 40);
    s->SetValue("", 7, &well);
    s->SetSize(width, s->GetBestSize().y);
    add(wxString::Format("style %d: %s", style, names[style]), s);
  }
  auto* off = new Slider(panel, wxID_ANY, 0, 40, 100, wxDefaultPosition, wxDefaultSize,
                         "Check box off", "", 2, false, 7, 1);
  off->SetSize(width, off->GetBestSize().y);
  add("check box off (inactive)", off);
  auto* disabled = new Slider(panel, wxID_ANY, 0, 40, 100, wxDefaultPosition, wxDefaultSize,
                              "Disabled", "", 0, false, 7, 1);
  disabled->SetDefaultText("10");
  disabled->Enable(false);
  disabled->SetSize(width, disabled->GetBestSize().y);
  add("disabled, thumb at its default", disabled);
  auto* proposed = new Slider(panel, wxID_ANY, 0, 50, 100, wxDefaultPosition, wxDefaultSize,
                              "Proposed range", "", 0, false, 7, 1);
  proposed->SetProposedRange(true, 20, 70);
  // One pixel wider first, with -1 keeping the current height, so that the next call is a real
  // change of width, 301 to 300, and not a call with the width it already has.
  proposed->SetSize(width + 1, -1);
  proposed->SetSize(width, proposed->GetBestSize().y);
  add("proposed range 20..70", proposed);
  auto* scaled = new Slider(panel, wxID_ANY, 0, 55, 100, wxDefaultPosition, wxDefaultSize,
                            "Radius", " px", 0, false, 7, 10);
  scaled->SetValue(56, false, true);
  scaled->SetSize(width, scaled->GetBestSize().y);
  add("scale 10", scaled);
  auto* editing = new Slider(panel, wxID_ANY, 0, 42, 100, wxDefaultPosition, wxDefaultSize,
                             "Editing", "", 0, false, 7, 1);
  editing->SetSize(width, editing->GetBestSize().y);
  editing->SetFocusFromKbd();
  add("value box editing, all selected", editing);
  auto* ends = new Slider(panel, wxID_ANY, -100, 0, 100, wxDefaultPosition, wxDefaultSize,
                          "", "", 0, false, 7, 1);
  ends->SetRangeDescriptions(true, "Inside", "Outside");
  ends->SetSize(width, ends->GetBestSize().y);
  add("end labels", ends);

  wxImage spectrum(256, 6);
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 6; ++y) {
      // Hue runs from 0 to 255/256, just short of 1, where red would come round again; x = 128
      // gives 0.5, cyan.
      const wxImage::HSVValue hsv(x / 256.0, 0.8, 0.9);
      const wxImage::RGBValue rgb = wxImage::HSVtoRGB(hsv);
      spectrum.SetRGB(x, y, rgb.red, rgb.green, rgb.blue);
    }
  auto* hue = new ImageSlider(panel, wxID_ANY, wxBitmap(spectrum), 0, 120, 359,
                              wxDefaultPosition, wxDefaultSize, "Hue", wxNullBitmap, "", false,
                              7);
  hue->SetSize(width, hue->GetBestSize().y);
  add("image slider", hue);

  auto* dark = new TextCtrl(panel, wxID_ANY, "Dark text field", 0, wxDefaultPosition,
                            wxSize(width, 20), 0);
  add("text field, look 0", dark);
  auto* light = new TextCtrl(panel, wxID_ANY, "Light, selected", 0, wxDefaultPosition,
                             wxSize(width, 20), 0);
  light->SetLook(1);
  light->SetFocusFromKbd();
  add("text field, look 1, focused by Tab", light);
  auto* centred = new TextCtrl(panel, wxID_ANY, "centred", 0, wxDefaultPosition,
                               wxSize(width, 20), EDITTEXT_ALIGN_CENTRE);
  centred->SetFocus();
  add("text field, centred, caret", centred);

  wxImage picture(48, 32);
  // The largest values are 40 + 47 * 4 = 228 and 60 + 31 * 5 = 215, so no channel passes 255 and
  // wraps.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) picture.SetRGB(x, y, 40 + x * 4, 60 + y * 5, 160);
  auto* image = new ImagePanel(panel, wxID_ANY, picture, picture.Mirror(), wxDefaultPosition,
                               wxSize(width, 36));
  image->SetBackgroundColour(kPanelColour);
  add("image panel", image);

  // Compose: caption over each control.
  const int margin = 10, captionHeight = 16;
  int height = margin;
  // Must add up the same steps as the paint loop below, or the last controls fall off the sheet:
  // two controls 20 high need 10 + 46 + 46 = 102.
  for (auto& item : items) height += captionHeight + item.second->GetSize().y + margin;
  wxBitmap sheet(width + 2 * margin, height, 24);
  {
    // The enclosing block ends the life of the DC, which releases the bitmap; sheet must not be
    // selected into a DC when it is saved.
    wxMemoryDC dc(sheet);
    dc.SetBackground(wxBrush(kPanelColour));
    dc.Clear();
    const wxFont captionFont = *wxNORMAL_FONT;
    int y = margin;
    for (auto& item : items) {
      // The controls change font and colours; every caption sets its own.
      dc.SetFont(captionFont);
      dc.SetTextForeground(wxColour(200, 200, 120));
      dc.DrawText(item.first, margin, y);
      y += captionHeight;
      wxWindow* w = item.second;
      // Moves the origin to the control's place, so that Paint can draw from (0, 0). The clipping
      // region is set afterwards because its coordinates are relative to the new origin; both are
      // undone before the next caption.
      dc.SetDeviceOrigin(margin, y);
      dc.SetClippingRegion(0, 0, w->GetSize().x, w->GetSize().y);
      if (auto* s = dynamic_cast<Slider*>(w)) s->Paint(dc);
      if (auto* t = dynamic_cast<TextCtrl*>(w)) t->Paint(dc);
      if (auto* p = dynamic_cast<ImagePanel*>(w)) p->Paint(dc);
      dc.DestroyClippingRegion();
      dc.SetDeviceOrigin(0, 0);
      y += w->GetSize().y + margin;
    }
  }
  const char* bin = std::getenv("TAV_BINARY_DIR");
  const wxString dir = wxString(bin ? bin : ".") + "/gallery";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const wxString file = dir + "/widgets2.png";
  ASSERT_TRUE(sheet.SaveFile(file, wxBITMAP_TYPE_PNG));
  EXPECT_TRUE(wxFileExists(file));
  // A three-times enlargement of the sliders, to judge single pixels.
  const wxImage sheetImage = sheet.ConvertToImage();
  // GetSubImage needs a rectangle inside the image, so a sheet shorter than 560 is taken whole.
  // Nearest-neighbour scaling turns each pixel into an even 3 by 3 block.
  const int cropHeight = std::min(sheetImage.GetHeight(), 560);
  ASSERT_TRUE(sheetImage.GetSubImage(wxRect(0, 0, sheetImage.GetWidth(), cropHeight))
                  .Scale(sheetImage.GetWidth() * 3, cropHeight * 3, wxIMAGE_QUALITY_NEAREST)
                  .SaveFile(dir + "/widgets2-sliders-3x.png", wxBITMAP_TYPE_PNG));
}

}  // namespace

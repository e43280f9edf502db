// The About selector: the same environment as Start, an empty registry for the module's product
// code, and the about window.
#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "Localizer/Localizer.h"
#include "PluginEntry.h"
#include "StartSelector.h"
#include "ipmModule.h"

namespace {

// The about window's art, drawn when asked for (never at load, so no toolkit object exists before
// the toolkit does) on the window's own dark ground.
wxColour kGround() { return wxColour(41, 41, 41); }
wxColour kAmber() { return wxColour(217, 164, 65); }
wxColour kNight() { return wxColour(43, 58, 85); }

// The product's mark: an aperture ring with six blades.
wxBitmap MarkPicture(int width, int height) {
  wxBitmap b(width, height, 24);
  wxMemoryDC dc(b);
  dc.SetBackground(wxBrush(kGround()));
  dc.Clear();
  if (std::unique_ptr<wxGraphicsContext> gc{wxGraphicsContext::Create(dc)}) {
    const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) / 2.0 - 3;
    gc->SetPen(wxPen(kAmber(), 3));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
    gc->SetPen(wxPen(wxColour(244, 241, 234), 2));
    for (int i = 0; i < 6; ++i) {
      const double a = i * M_PI / 3.0, inner = r * 0.38, outer = r - 3;
      gc->StrokeLine(cx + inner * std::cos(a), cy + inner * std::sin(a), cx + outer * std::cos(a + 0.9),
                     cy + outer * std::sin(a + 0.9));
    }
  }
  return b;
}

// The product's name, right-aligned over an amber rule.
wxBitmap NamePicture(int width, int height) {
  wxBitmap b(width, height, 24);
  wxMemoryDC dc(b);
  dc.SetBackground(wxBrush(kGround()));
  dc.Clear();
  dc.SetFont(wxFont(wxFontInfo(wxSize(0, 22)).FaceName("Arial").Bold()));
  const wxString name = "LUMEN UTILITY PRO", version = " 3.0";
  const wxSize n = dc.GetTextExtent(name), v = dc.GetTextExtent(version);
  const int x = width - 6 - n.x - v.x, y = (height - n.y) / 2 - 4;
  dc.SetTextForeground(wxColour(226, 226, 226));
  dc.DrawText(name, x, y);
  dc.SetTextForeground(kAmber());
  dc.DrawText(version, x + n.x, y);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kAmber()));
  dc.DrawRectangle(x, y + n.y + 3, n.x + v.x, 2);
  return b;
}

// A landscape at dusk: the sky from night blue to amber, a low sun and two ridges.
wxBitmap LandscapePicture(int width, int height) {
  wxBitmap b(width, height, 24);
  wxMemoryDC dc(b);
  dc.GradientFillLinear(wxRect(0, 0, width, height), kAmber(), kNight(), wxNORTH);
  if (std::unique_ptr<wxGraphicsContext> gc{wxGraphicsContext::Create(dc)}) {
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxColour(250, 226, 170)));
    gc->DrawEllipse(width * 0.62, height * 0.48, 34, 34);
    const wxColour ridges[2] = {wxColour(70, 62, 70), wxColour(33, 33, 38)};
    for (int k = 0; k < 2; ++k) {
      wxGraphicsPath path = gc->CreatePath();
      path.MoveToPoint(0, height);
      for (int x = 0; x <= width; x += 3) {
        const double y = height * (0.62 + 0.13 * k) - 14 * std::sin(x / (53.0 + 21 * k) + k) -
                         7 * std::sin(x / (17.0 + 5 * k));
        path.AddLineToPoint(x, y);
      }
      path.AddLineToPoint(width, height);
      path.CloseSubpath();
      gc->SetBrush(wxBrush(ridges[k]));
      gc->FillPath(path);
    }
  }
  return b;
}

}  // namespace

void DoAbout() {
  const wxString folder = GetPluginFolder();
  CreatePreferencesConfig();
  SetUpLanguage(folder);

  AboutWindowInfo info;
  info.bitmaps[0] = MarkPicture(49, 62);
  info.bitmaps[1] = NamePicture(276, 53);
  info.bitmaps[2] = LandscapePicture(447, 153);

  {
    EntryRegistryArgs args;  // no record, no store, empty sizes, mode 0
    std::unique_ptr<EntryRegistry> registry = CreateEntryRegistry(args);
    registry->SetLocalizationPrefix("@tavLU");
    registry->Load(wxString(), false);
    info.versionText = kVersionText;
    info.pluginFolder = folder;
    info.localizationPrefix = "@VUROziz.";
    info.productCode = wxString::FromUTF8(ipmGetProductCode());
    info.moduleCode = registry->GetProductCode();
    info.productName = kProductName;
    ShowAboutWindow(info);
  }
  Localizer::Destroy();
  DeletePreferencesConfig();
}

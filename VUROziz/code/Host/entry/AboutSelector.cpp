// The About selector: the same environment as Start, an empty registry for the module's product
// code, and the about window.
#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "Localizer/Localizer.h"
#include "PluginEntry.h"
#include "StartSelector.h"
#include "ipmModule.h"

namespace {

// The about pictures as XPM text: a banded pattern in the product's two colours. Made when asked
// for, never at load, so no toolkit object exists before the toolkit does.
std::vector<std::string> AboutXpm(int width, int height, int seed) {
  std::vector<std::string> lines;
  lines.push_back(std::to_string(width) + " " + std::to_string(height) + " 3 1");
  lines.push_back("a c #2B3A55");
  lines.push_back("b c #D9A441");
  lines.push_back("c c #F4F1EA");
  for (int y = 0; y < height; ++y) {
    std::string row(size_t(width), 'c');
    for (int x = 0; x < width; ++x) {
      const int band = ((x + y * seed) / 7) % 5;
      row[size_t(x)] = band == 0 ? 'b' : (y < height / 3 ? 'a' : 'c');
    }
    lines.push_back(row);
  }
  return lines;
}

wxBitmap AboutBitmap(int width, int height, int seed) {
  const std::vector<std::string> lines = AboutXpm(width, height, seed);
  std::vector<const char*> xpm;
  for (const std::string& l : lines) xpm.push_back(l.c_str());
  return wxBitmap(xpm.data());
}

}  // namespace

void DoAbout() {
  const wxString folder = GetPluginFolder();
  CreatePreferencesConfig();
  SetUpLanguage(folder);

  AboutWindowInfo info;
  info.bitmaps[0] = AboutBitmap(49, 62, 1);
  info.bitmaps[1] = AboutBitmap(276, 53, 2);
  info.bitmaps[2] = AboutBitmap(447, 153, 3);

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

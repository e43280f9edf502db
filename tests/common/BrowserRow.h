// Where a filter's row lies in the filter dialog's browser, for suites that click it through the
// display: the product's filter list and display names, the browser's own drawing, measured in
// this process (the dialog lays the browser out at the same width). Needs tav_dialog.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/frame.h>

#include <string>

#include "DynamicParametersHostIPM.h"
#include "FilterBrowser.h"
#include "IPMFilterRegistry.h"
#include "Localizer/Localizer.h"
#include "TestProcess.h"

namespace tavtest {

struct BrowserRow {
  wxPoint text{-1, -1};  // centre of the filter's name; (-1, -1) when the filter is not listed
  wxPoint star{-1, -1};  // centre of its favourite star
};

// The row of filterId in the browser's first category (all filters), in browser coordinates.
inline BrowserRow MeasureBrowserRow(const std::string& filterId) {
  const wxString folder = wxString::FromUTF8(Env("TAV_PLUGINS_DIR")) + "/lup3zurovivu.plugin";
  Localizer::Create("en", "us", true);
  const wxString table = folder + "/loc/tavLUVavirozu.loc";
  if (wxFileExists(table)) Localizer::LoadFile(table, "@tavLU");
  BrowserRow found;
  {
    DynamicParametersHostIPM store;
    const tavSize size{640, 480};
    const tavRect rect{0, 0, 640, 480};
    IPMFilterRegistry registry(nullptr, &store, &size, &rect, 3);
    registry.LoadFilterList(folder + "/LUP3Vavirozu.config");
    registry.SetLocalizationPrefix("@tavLU");
    if (registry.Load("", true) == 0) {
      wxArrayString favourites;
      wxFrame frame(nullptr, wxID_ANY, "measure");
      auto* browser = new VUROzizFilterbrowser(&frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, &registry,
                                               &favourites, nullptr);
      const wxSize client(200, browser->GetBestSize().y);
      wxBitmap canvas(client.x, client.y, 24);
      {
        wxMemoryDC dc(canvas);
        browser->PaintTo(dc, client);
      }
      const int row = browser->GetCategoryIds().Index(wxString::FromUTF8(filterId.c_str()), true);
      if (row != wxNOT_FOUND) {
        const wxRect t = browser->GetTextRects()[size_t(row)], s = browser->GetStarRects()[size_t(row)];
        found.text = wxPoint(t.x + t.width / 2, t.y + t.height / 2);
        found.star = wxPoint(s.x + s.width / 2, s.y + s.height / 2);
      }
    }
  }
  Localizer::Destroy();
  return found;
}

}  // namespace tavtest

/*
 * Carries dialog rectangles between a wxWidgets configuration, the toolkit's display queries and
 * the plain types of dialoggeom. Read and CurrentDisplays supply the input of dialoggeom::Restore,
 * and HandOut passes on a resulting rectangle. Write stores the display size beside the rectangle,
 * because Restore needs it to scale.
 */
#include "DialogStore.h"

#include <algorithm>
#include <limits>

#include <wx/display.h>

namespace dialogstore {

namespace {

// Clamps instead of wrapping: 3000000000 becomes 2147483647.
int ToInt(long long v) {
  return int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void ReadValue(wxConfigBase* config, const wxString& key, std::optional<long long>& out) {
  long v = 0;
  if (config->Read(key, &v))
    out = v;
  else
    out.reset();
}

// Without a configuration all values stay unset, which makes Restore choose its default.
dialoggeom::Stored Read(wxConfigBase* config, const wxString& prefix) {
  dialoggeom::Stored s;
  if (!config) return s;
  ReadValue(config, prefix + "DialogX", s.x);
  ReadValue(config, prefix + "DialogY", s.y);
  ReadValue(config, prefix + "DialogWidth", s.width);
  ReadValue(config, prefix + "DialogHeight", s.height);
  ReadValue(config, prefix + "DisplayWidth", s.displayWidth);
  ReadValue(config, prefix + "DisplayHeight", s.displayHeight);
  return s;
}

// Needs a configuration, while Read accepts null.
void Write(wxConfigBase* config, const wxString& prefix, const wxRect& rect) {
  config->Write(prefix + "DialogX", long(rect.x));
  config->Write(prefix + "DialogY", long(rect.y));
  config->Write(prefix + "DialogWidth", long(rect.width));
  config->Write(prefix + "DialogHeight", long(rect.height));
  const wxSize display = wxGetDisplaySize();
  config->Write(prefix + "DisplayWidth", long(display.x));
  config->Write(prefix + "DisplayHeight", long(display.y));
}

dialoggeom::Displays CurrentDisplays() {
  dialoggeom::Displays d;
  const wxSize size = wxGetDisplaySize();
  const wxRect client = wxGetClientDisplayRect();
  d.width = size.x;
  d.height = size.y;
  d.client = {client.x, client.y, client.width, client.height};
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect g = wxDisplay(i).GetGeometry();
    d.all.push_back({g.x, g.y, g.width, g.height});
  }
  // With an empty list every rectangle would count as off the screen, and Restore would fall back
  // to its default.
  if (d.all.empty()) d.all.push_back({0, 0, size.x, size.y});
  return d;
}

void HandOut(const dialoggeom::Rect& r, int* x, int* y, int* width, int* height) {
  if (x) *x = ToInt(r.x);
  if (y) *y = ToInt(r.y);
  if (width) *width = ToInt(r.width);
  if (height) *height = ToInt(r.height);
}

}  // namespace dialogstore

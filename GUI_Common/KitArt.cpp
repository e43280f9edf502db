/*
 * Builds pictures from XPM data on first request and hands out references to the cached copies.
 * Three maps keep plain bitmaps, images and two-tone bitmaps apart, so one XPM can be held in each
 * form. The toolkit's module clean-up empties them through Release.
 */
#include "KitArt.h"

#include <map>

#include <wx/module.h>

#include "BitmapUtils.h"

namespace {

// Keys are the addresses of the XPM arrays, not their contents.
struct Cache {
  std::map<const char* const*, wxBitmap> bitmaps, twoTone;
  std::map<const char* const*, wxImage> images;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // never destroyed at exit: emptied by Release instead
  return *cache;
}

// Releases the pictures while the toolkit is still up, at every clean-up of the toolkit.
class KitArtModule : public wxModule {
 public:
  // Returning false here would make the toolkit's start-up fail.
  bool OnInit() override { return true; }
  void OnExit() override { KitArt::Release(); }

 private:
  wxDECLARE_DYNAMIC_CLASS(KitArtModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(KitArtModule, wxModule);

}  // namespace

namespace KitArt {

// A null pointer gets an empty bitmap, cached like the others. Later insertions do not move map
// entries, so the reference holds until Release.
const wxBitmap& Bitmap(const char* const* xpm) {
  auto& m = TheCache().bitmaps;
  auto it = m.find(xpm);
  if (it == m.end()) it = m.emplace(xpm, xpm ? wxBitmap(xpm) : wxBitmap()).first;
  return it->second;
}

const wxImage& Image(const char* const* xpm) {
  auto& m = TheCache().images;
  auto it = m.find(xpm);
  if (it == m.end()) it = m.emplace(xpm, xpm ? wxImage(xpm) : wxImage()).first;
  return it->second;
}

const wxBitmap& TwoTone(const char* const* xpm) {
  auto& m = TheCache().twoTone;
  auto it = m.find(xpm);
  if (it == m.end()) {
    wxBitmap b;
    if (xpm) CreateTwoToneAlphaBitmap(b, xpm, 1.0);
    it = m.emplace(xpm, b).first;
  }
  return it->second;
}

void Release() {
  Cache& c = TheCache();
  c.bitmaps.clear();
  c.twoTone.clear();
  c.images.clear();
}

std::size_t CachedCount() {
  const Cache& c = TheCache();
  return c.bitmaps.size() + c.twoTone.size() + c.images.size();
}

}  // namespace KitArt

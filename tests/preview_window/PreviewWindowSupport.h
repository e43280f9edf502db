// The preview window's test bench: a photograph as the stand-in host's document, a run of the
// host in which the test body gets the filter record, a filter object that inverts its source,
// a shown frame, event pumping and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "FilterGeometry.h"
#include "FilterObject.h"
#include "PreviewBufferFiltered.h"
#include "standin/engine/host.h"
#include "standin/handles.h"

namespace pwtest {

using namespace standin;

inline std::function<void(FilterRecord*)>& Body() {
  static std::function<void(FilterRecord*)> body;
  return body;
}

inline int Entry(int16_t selector, FilterRecord* record, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == kFilterSelectorStart && Body()) {
    Body()(record);
    EmptyHostRects(record);
  }
  return 0;
}

// An RGB document from a sample photograph of the repository.
inline Document LoadSample(const char* name) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  Document doc;
  const char* dir = std::getenv("TAV_SOURCE_DIR");
  wxImage img;
  const std::string path = std::string(dir ? dir : ".") + "/resources/samples/" + name;
  if (!img.LoadFile(path, wxBITMAP_TYPE_PNG)) {
    ADD_FAILURE() << "cannot read " << path;
    img = wxImage(64, 48, true);
  }
  doc.layer = Image::Make(img.GetWidth(), img.GetHeight(), 8, kPlColourRGB, false);
  for (int32_t y = 0; y < img.GetHeight(); ++y)
    for (int32_t x = 0; x < img.GetWidth(); ++x) {
      doc.layer.planes[0].Set(x, y, img.GetRed(x, y));
      doc.layer.planes[1].Set(x, y, img.GetGreen(x, y));
      doc.layer.planes[2].Set(x, y, img.GetBlue(x, y));
    }
  return doc;
}

struct HostRun {
  void Run(Document* doc, const std::function<void(FilterRecord*)>& body) {
    host.SetDocument(doc);
    Body() = body;
    RunRequest request;
    request.sequence = Sequence::kRepeat;
    host.Run(Entry, request);
    Body() = nullptr;
  }
  HandleSystem handles;
  Recorder recorder;
  FilterHost host{&handles, &recorder};
};

// Inverts its source: the filtered view is the photograph's negative.
class InvertObject : public FilterObjectPreview {
 public:
  InvertObject(tavSize size, tavRect rect) : FilterObjectPreview(nullptr, &size, &rect, 3) { m_planeLayout = 5; }
  int32_t ChoosePlaneLayout(int32_t) override { return 5; }
  bool SupportsImageMode(int32_t mode) override { return mode == 3; }
  int32_t FilterBlock(int32_t, const tavRect*, int32_t, int32_t, int32_t, void*, const tavRect*, int32_t, int32_t,
                      int32_t, void*, FilterData*) override {
    return 0;
  }
  PreviewBufferFiltered* CreatePreviewBuffer(const tavRect* imageRect, int32_t scale, int32_t imageMode,
                                             const tavRect* sourceRect, PreviewBuffer* source, FilterData* data,
                                             ColourConverter*) override {
    return new PreviewBufferFiltered(wxRect(imageRect->x, imageRect->y, imageRect->w, imageRect->h), scale, 5,
                                     imageMode, wxRect(sourceRect->x, sourceRect->y, sourceRect->w, sourceRect->h),
                                     source, this, data, wxSize(m_imageSize.width, m_imageSize.height));
  }
  int32_t FilterBuffer(PreviewBufferFiltered* dst, FilterData*) override {
    PreviewBuffer* src = dst->GetSourceBuffer();
    void* s = nullptr;
    void* d = nullptr;
    int sr = 0, sp = 0, dr = 0, dp = 0;
    if (!src || !src->GetValidRectData(dst->GetRect(), dst->GetScale(), &s, nullptr, &sr, &sp, false) ||
        !dst->GetRectData(dst->GetRect(), dst->GetScale(), &d, nullptr, &dr, &dp, false))
      return 80;
    const wxRect r = dst->GetScaledRect();
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
          static_cast<uint8_t*>(d)[k * dp + y * dr + x] = uint8_t(255 - static_cast<uint8_t*>(s)[k * sp + y * sr + x]);
    return 0;
  }
  int32_t EstimateCost(FilterData*) override { return 1; }
};

// Runs pending events and idle handling until the condition holds or the time is up (the default
// only bounds a run that went wrong: a loaded machine may take seconds).
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    if (done && done()) return true;
    if (std::chrono::steady_clock::now() > end) return !done;
    wxMilliSleep(2);
  }
}
// Moves the real pointer to a point of the screen and pumps until the display reports it there,
// sending the move again every second. Asking the display is a round trip on the toolkit's own
// connection: input sent next cannot overtake what the windows asked of the display before.
inline bool MovePointer(wxUIActionSimulator& sim, const wxPoint& screen) {
  auto resend = std::chrono::steady_clock::now();
  return PumpUntil([&] {
    if (wxGetMousePosition() == screen) return true;
    if (std::chrono::steady_clock::now() >= resend) {
      sim.MouseMove(screen);
      resend = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
    return false;
  });
}
inline void Pump() {
  for (int i = 0; i < 20; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline Rgb At(const wxImage& img, int x, int y) { return {img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)}; }
inline Rgb DocAt(const Document& doc, int x, int y) {
  return {doc.layer.planes[0].At(x, y), doc.layer.planes[1].At(x, y), doc.layer.planes[2].At(x, y)};
}

// Writes a screenshot to build/preview-screenshots/<name>.png.
inline void Screenshot(const wxImage& image, const std::string& name) {
  const char* bin = std::getenv("TAV_BINARY_DIR");
  const std::string dir = std::string(bin ? bin : ".") + "/preview-screenshots";
  mkdir(dir.c_str(), 0755);
  image.SaveFile(dir + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

}  // namespace pwtest

// The host record the filter benchmarks hand their filters: ints and colours kept by name (a name
// never set answers "missing", so the filter takes its default), points answering "centre",
// every other set ignored, and the scratch images and blurs over the real kernels, as the built-in
// host has them. No abort is ever asked for.
#pragma once

#include <map>
#include <string>

#include "tavBlur.h"
#include "tavHost.h"
#include "tavImage.h"

namespace tavbench {

struct BenchHost {
  BenchHost() {
    params.version = 1;
    params.getIntParameter = [](_tavHost* h, const char* n, int* v) {
      auto& m = Self(h)->ints;
      const auto it = m.find(n);
      if (it == m.end()) return 16;
      *v = it->second;
      return 0;
    };
    params.setIntParameter = [](_tavHost* h, const char* n, int v) {
      Self(h)->ints[n] = v;
      return 0;
    };
    params.getColorParameter = [](_tavHost* h, const char* n, tavColor* v) {
      auto& m = Self(h)->colours;
      const auto it = m.find(n);
      if (it == m.end()) return 16;
      *v = it->second;
      return 0;
    };
    params.setColorParameter = [](_tavHost* h, const char* n, const tavColor* v) {
      Self(h)->colours[n] = *v;
      return 0;
    };
    params.getPointParameter = [](_tavHost*, const char*, tavPoint* p) {
      *p = tavPoint{-1, -1};
      return 0;
    };
    params.setPointParameter = [](_tavHost*, const char*, const tavPoint*) { return 0; };
    params.setBitmapHandleParameter = [](_tavHost*, const char*, const _tavBitmapHandle*) { return 0; };
    params.setStringParameter = [](_tavHost*, const char*, const char*) { return 0; };
    params.setHistogramParameter = [](_tavHost*, const char*, _tavHistogram*) { return 0; };
    params.getImageInfoData = [](_tavHost*, tavImageInfo*) { return 0; };
    images.version = 1;
    images.imageCreate4Image = [](_tavImage* like, tavRect* rect) { return tavImageCreate4Image(like, rect); };
    images.imageRelease = [](_tavImage* image) { tavImageRelease(image); };
    images.imageLinearBlur = [](_tavImage* s, _tavImage* d, tavRect* r, double radius) {
      return tavImageLinearBlur(s, d, r, radius);
    };
    images.imageRealBlur = [](_tavImage* s, _tavImage* d, tavRect* r, double sigma) {
      return tavImageRealBlur(s, d, r, sigma);
    };
    images.imageGetHistogram = [](_tavImage*) -> _tavHistogram* { return nullptr; };
    record = _tavHost{1, this, "TAV.BENCH", nullptr, [](_tavHost*) { return false; }, &params, nullptr, nullptr,
                      &images, nullptr};
  }
  BenchHost(const BenchHost&) = delete;
  BenchHost& operator=(const BenchHost&) = delete;

  std::map<std::string, int> ints;
  std::map<std::string, tavColor> colours;
  tavParameterSuite params{};
  tavImageSuite images{};
  _tavHost record{};

 private:
  static BenchHost* Self(_tavHost* h) { return static_cast<BenchHost*>(h->context); }
};

}  // namespace tavbench

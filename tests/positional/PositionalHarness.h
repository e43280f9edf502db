// A host record for driving the positional filters: parameters by name (int, point, colour,
// bitmap handle), scratch images and blurs from the image kernels with counts of what was made
// and released, the filter rectangle's corner it reports, and a cancel query that can answer
// true from its n-th call on, or at its n-th call alone.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DarkenLightenCenter.h"
#include "PointTestImages.h"
#include "tavBlur.h"
#include "ipmModule.h"
#include "tavHost.h"

namespace postest {

using pointtest::TestImage;
using Rgb = std::array<uint32_t, 3>;

class FakeHost {
 public:
  explicit FakeHost(const char* hostId = kTavBuiltInHostId) {
    m_params.version = 1;
    m_params.getIntParameter = &GetInt;
    m_params.setIntParameter = &SetInt;
    m_params.getPointParameter = &GetPoint;
    m_params.setPointParameter = &SetPoint;
    m_params.getColorParameter = &GetColor;
    m_params.setColorParameter = &SetColor;
    m_params.setBitmapHandleParameter = &SetBitmap;
    m_params.setStringParameter = &SetString;
    m_params.getImageInfoData = &GetInfo;
    m_images.version = 1;
    m_images.imageCreate4Image = &Create;
    m_images.imageLinearBlur = &Blur;
    m_images.imageRelease = &Release;
    m_images.imageGetHistogram = &tavImageGetHistogram;
    m_record = _tavHost{1, this, hostId, nullptr, &Cancel, &m_params, nullptr, nullptr, &m_images, nullptr};
    Current() = this;
  }
  ~FakeHost() { Current() = nullptr; }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  _tavHost* get() { return &m_record; }

  std::map<std::string, int> ints;
  std::map<std::string, tavPoint> points;
  std::map<std::string, std::array<int, 3>> colours;  // bytes, as the built-in host keeps them
  std::map<std::string, const _tavBitmapHandle*> bitmaps;
  std::vector<std::string> writes;  // every name set, in order
  std::set<std::string> failing;    // reads of these names answer 16
  bool reportsOrigin = false;       // getImageInfoData fills in the corner below
  tavPoint origin{0, 0};
  int cancelFrom = -1;  // the cancel query answers true from this call on (0: the first); -1 never
  int cancelOnlyAt = -1;  // the cancel query answers true at this call alone; -1 never
  int cancelQueries = 0;
  int created = 0, released = 0, blurs = 0;
  bool failCreate = false;
  bool dirtyScratch = false;  // scratch images come with every byte 0xFF, as reused memory may
  bool copyingBlur = false;  // blurs copy their source (radius 0), for known pixels computed over such a copy

 private:
  static FakeHost* Self(_tavHost* h) { return static_cast<FakeHost*>(h->context); }
  static FakeHost*& Current() {
    static FakeHost* current = nullptr;
    return current;
  }
  static int GetInt(_tavHost* h, const char* n, int* v) {
    FakeHost* s = Self(h);
    auto it = s->ints.find(n);
    if (s->failing.count(n) || it == s->ints.end()) return 16;
    *v = it->second;
    return 0;
  }
  static int SetInt(_tavHost* h, const char* n, int v) {
    Self(h)->ints[n] = v;
    Self(h)->writes.push_back(n);
    return 0;
  }
  static int GetPoint(_tavHost* h, const char* n, tavPoint* v) {
    FakeHost* s = Self(h);
    auto it = s->points.find(n);
    if (s->failing.count(n) || it == s->points.end()) {
      *v = tavPoint{0, 0};  // as the built-in host answers a missing point
      return 16;
    }
    *v = it->second;
    return 0;
  }
  static int SetPoint(_tavHost* h, const char* n, const tavPoint* v) {
    Self(h)->points[n] = *v;
    Self(h)->writes.push_back(n);
    return 0;
  }
  static int GetColor(_tavHost* h, const char* n, tavColor* c) {
    FakeHost* s = Self(h);
    auto it = s->colours.find(n);
    if (s->failing.count(n) || it == s->colours.end()) return 16;
    *c = tavColor{it->second[0] / 255.0, it->second[1] / 255.0, it->second[2] / 255.0};
    return 0;
  }
  static int SetColor(_tavHost* h, const char* n, const tavColor* c) {
    Self(h)->colours[n] = {int(255 * c->red) & 0xff, int(255 * c->green) & 0xff, int(255 * c->blue) & 0xff};
    Self(h)->writes.push_back(n);
    return 0;
  }
  static int SetBitmap(_tavHost* h, const char* n, const _tavBitmapHandle* b) {
    Self(h)->bitmaps[n] = b;
    Self(h)->writes.push_back(n);
    return 0;
  }
  static int SetString(_tavHost*, const char*, const char*) { return 0; }
  static int GetInfo(_tavHost* h, tavImageInfo* info) {
    FakeHost* s = Self(h);
    if (info != nullptr && s->reportsOrigin) {
      info->version = 1;
      info->filterRect = tavRect{s->origin.x, s->origin.y, 0, 0};
    }
    return 0;
  }
  static bool Cancel(_tavHost* h) {
    FakeHost* s = Self(h);
    const int n = s->cancelQueries++;
    return (s->cancelFrom >= 0 && n >= s->cancelFrom) || n == s->cancelOnlyAt;
  }
  // The image slots take no host record: they count on the host that is alive.
  static _tavImage* Create(_tavImage* like, tavRect* rect) {
    if (Current()->failCreate) return nullptr;
    ++Current()->created;
    _tavImage* image = tavImageCreate4Image(like, rect);
    if (image != nullptr && Current()->dirtyScratch)
      for (int32_t t = 0; t < image->tileCount; ++t)
        if (image->data[t] != nullptr)
          std::memset(image->data[t], 0xFF, size_t(image->planeDistance[t] * image->channels));
    return image;
  }
  static int Blur(_tavImage* src, _tavImage* dst, tavRect* rect, double radius) {
    ++Current()->blurs;
    return tavImageLinearBlur(src, dst, rect, Current()->copyingBlur ? 0.0 : radius);
  }
  static void Release(_tavImage* image) {
    ++Current()->released;
    tavImageRelease(image);
  }

  tavParameterSuite m_params{};
  tavImageSuite m_images{};
  _tavHost m_record{};
};

// Runs one loop of a positional class by level and sample size.
template <class F>
int RunLoop(F* f, int32_t level, IPM_CALL_FILTER* call) {
  const bool wide = tavImageBytesPerSample(call->src) == 2;
  switch (level) {
    case kTavLevelSSE2:
      return wide ? f->template Loop<kTavLevelSSE2, uint16_t>(call) : f->template Loop<kTavLevelSSE2, uint8_t>(call);
    case kTavLevelSSE:
      return wide ? f->template Loop<kTavLevelSSE, uint16_t>(call) : f->template Loop<kTavLevelSSE, uint8_t>(call);
    default:
      return wide ? f->template Loop<kTavLevelPortable, uint16_t>(call)
                  : f->template Loop<kTavLevelPortable, uint8_t>(call);
  }
}

int RunLoopOf(ipmFilter* f, int32_t level, IPM_CALL_FILTER* call);

// A filter of one class over a fake host, with its defaults written as the registry does.
struct Made {
  FakeHost host;
  std::unique_ptr<ipmFilter> filter;
  explicit Made(ipmFilterFactory factory, const char* hostId = kTavBuiltInHostId)
      : host(hostId), filter(factory(host.get())) {
    filter->GetDefaultParameters();
  }
  int Pre(int skip = 0) {
    IPM_CALL_PREFILTER call{};
    call.scale = 1.0;
    call.skip = skip;
    return filter->PreFilter(&call);
  }
  // Filter, or with level 1..3 that level's loop.
  int Run(_tavImage* in, _tavImage* out, tavRect rect, double scale = 1.0, int32_t level = 0) {
    IPM_CALL_FILTER call{in, out, rect, scale, 4, 0};
    return level == 0 ? filter->Filter(&call) : RunLoopOf(filter.get(), level, &call);
  }
};

}  // namespace postest

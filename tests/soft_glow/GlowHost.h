// A host record for driving the soft-glow filters: int, string, bitmap-handle and histogram
// parameters by name (16 for a missing name), the integer writes in order, a cancel query that
// answers true from a chosen question on, and an image suite whose scratch images are counted
// and whose linear and Gaussian blurs are the real ones, a copy (clamped to the source, any
// rectangle) or a failure. The image slots take no host record: the latest GlowHost serves them.
#pragma once

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tavBlur.h"
#include "tavHost.h"
#include "tavImage.h"
#include "tavImageKernels.h"

namespace glowtest {

enum class Blur { Real, Copy, Fail };

class GlowHost {
 public:
  explicit GlowHost(const char* hostId = kTavBuiltInHostId) {
    m_params.version = 1;
    m_params.getIntParameter = &GetInt;
    m_params.setIntParameter = &SetInt;
    m_params.setStringParameter = &SetString;
    m_params.setBitmapHandleParameter = &SetBitmap;
    m_params.setHistogramParameter = &SetHistogram;
    m_params.getColorParameter = &GetColor;
    m_params.setColorParameter = &SetColor;
    m_images.version = 1;
    m_images.imageGetHistogram = &tavImageGetHistogram;
    m_images.imageCreate4Image = &Create;
    m_images.imageLinearBlur = &LinearBlur;
    m_images.imageRealBlur = &RealBlur;
    m_images.imageRelease = &Release;
    m_record.version = 1;
    m_record.context = this;
    m_record.hostId = hostId;
    m_record.cancel = &Cancel;
    m_record.parameterSuite = &m_params;
    m_record.imageSuite = &m_images;
    Current() = this;
  }
  ~GlowHost() {
    if (Current() == this) Current() = nullptr;
  }
  GlowHost(const GlowHost&) = delete;
  GlowHost& operator=(const GlowHost&) = delete;

  _tavHost* get() { return &m_record; }

  std::map<std::string, int> ints;
  std::map<std::string, const _tavBitmapHandle*> bitmaps;
  // Colour parameters as the built-in host keeps them: 8 bits per channel, trunc(255 c).
  std::map<std::string, std::array<uint8_t, 3>> colors;
  std::set<std::string> strings;
  std::vector<std::pair<std::string, int>> intWrites;  // every setIntParameter, in order
  int histogramsSet = 0;
  int cancelFrom = -1;  // the cancel query answers true from this question on (0: the first)
  int cancelAsked = 0;
  Blur blur = Blur::Copy;
  bool failCreate = false;
  int failCreateAfter = -1;  // scratch images made before the host fails to make more (-1: never)
  std::vector<tavRect> createdRects;  // the rectangle of every scratch image, in order
  std::vector<double> radii;  // every blur's radius (or sigma), in order
  // With a copying blur: blur k copies blurFrom[k] (the images of the calls' blurs in order;
  // the input itself once the list is used up).
  std::vector<_tavImage*> blurFrom;
  int created = 0, released = 0;

 private:
  static GlowHost*& Current() {
    static GlowHost* current = nullptr;
    return current;
  }
  static GlowHost* Self(_tavHost* h) { return static_cast<GlowHost*>(h->context); }
  static int GetInt(_tavHost* h, const char* name, int* value) {
    const auto it = Self(h)->ints.find(name);
    if (it == Self(h)->ints.end()) return 16;
    *value = it->second;
    return 0;
  }
  static int SetInt(_tavHost* h, const char* name, int value) {
    Self(h)->ints[name] = value;
    Self(h)->intWrites.emplace_back(name, value);
    return 0;
  }
  static int SetString(_tavHost* h, const char* name, const char*) {
    Self(h)->strings.insert(name);
    return 0;
  }
  static int SetBitmap(_tavHost* h, const char* name, const _tavBitmapHandle* value) {
    Self(h)->bitmaps[name] = value;
    return 0;
  }
  static int SetHistogram(_tavHost* h, const char*, _tavHistogram*) {
    ++Self(h)->histogramsSet;
    return 0;
  }
  static int GetColor(_tavHost* h, const char* name, tavColor* value) {
    const auto it = Self(h)->colors.find(name);
    if (it == Self(h)->colors.end()) return 16;
    *value = tavColor{it->second[0] / 255.0, it->second[1] / 255.0, it->second[2] / 255.0};
    return 0;
  }
  static int SetColor(_tavHost* h, const char* name, const tavColor* value) {
    auto byte = [](double c) { return uint8_t(int(255.0 * c) & 0xFF); };
    Self(h)->colors[name] = {byte(value->red), byte(value->green), byte(value->blue)};
    return 0;
  }
  static bool Cancel(_tavHost* h) {
    GlowHost* self = Self(h);
    return self->cancelFrom >= 0 && self->cancelAsked++ >= self->cancelFrom;
  }
  static _tavImage* Create(_tavImage* like, tavRect* rect) {
    GlowHost* self = Current();
    if (self->failCreate || self->created == self->failCreateAfter) return nullptr;
    _tavImage* image = tavImageCreate4Image(like, rect);
    if (image != nullptr) {
      ++self->created;
      self->createdRects.push_back(*rect);
    }
    return image;
  }
  static void Release(_tavImage* image) {
    if (image != nullptr) ++Current()->released;
    tavImageRelease(image);
  }
  static int RealBlur(_tavImage* src, _tavImage* dst, tavRect* rect, double sigma) {
    GlowHost* self = Current();
    if (self->blur != Blur::Real) return LinearBlur(src, dst, rect, sigma);
    self->radii.push_back(sigma);
    return tavImageRealBlur(src, dst, rect, sigma);
  }
  static int LinearBlur(_tavImage* src, _tavImage* dst, tavRect* rect, double radius) {
    GlowHost* self = Current();
    self->radii.push_back(radius);
    switch (self->blur) {
      case Blur::Real: return tavImageLinearBlur(src, dst, rect, radius);
      case Blur::Fail: return 83;
      case Blur::Copy: break;
    }
    // The scratch pixel at (x, y) is the source pixel nearest to it.
    const size_t call = self->radii.size() - 1;
    if (call < self->blurFrom.size()) src = self->blurFrom[call];
    const int32_t bytes = tavImageBytesPerSample(src);
    tavSourceReader in(src, *rect, bytes, kTavLevelPortable);
    tavImageRegion region{};
    dst->procs->LockRegion(dst, rect, kTavLockRuns, &region);
    if (!in.Ok() || region.tiles == nullptr) {
      dst->procs->UnlockRegion(dst, &region);
      return 80;
    }
    const tavImageTile& t = region.tiles[0];
    for (int32_t y = rect->y; y < rect->y + rect->h; ++y) {
      in.StartRow(y, rect->x);
      for (int32_t x = rect->x; x < rect->x + rect->w; ++x) {
        uint8_t* out = t.data + int64_t(y - t.rect.y) * t.rowStride + int64_t(x - t.rect.x) * bytes;
        for (int k = 0; k < 3; ++k) std::memcpy(out + int64_t(k) * t.planeDistance, in.Plane(k), size_t(bytes));
        in.Advance();
      }
    }
    dst->procs->UnlockRegion(dst, &region);
    return 0;
  }

  tavParameterSuite m_params{};
  tavImageSuite m_images{};
  _tavHost m_record{};
};

}  // namespace glowtest

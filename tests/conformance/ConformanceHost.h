// The one host record the filter tests drive filters through: parameters by name (int, colour,
// point, table, string, bitmap handle; 16 for a missing name or another type), colours kept as
// three bytes as the built-in store keeps them, every write recorded in order, histograms counted,
// a cancel query the test can set, and an image suite over the real kernels (scratch images, blurs,
// copy, histogram), so a filter of any family runs as the built-in host would run it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tavBlur.h"
#include "tavHost.h"
#include "tavImage.h"
#include "tavImageKernels.h"

namespace conformance {

class ConformanceHost {
 public:
  ConformanceHost() {
    m_params.version = 1;
    m_params.getIntParameter = &GetInt;
    m_params.setIntParameter = &SetInt;
    m_params.getColorParameter = &GetColor;
    m_params.setColorParameter = &SetColor;
    m_params.getPointParameter = &GetPoint;
    m_params.setPointParameter = &SetPoint;
    m_params.getLUTParameter = &GetLUT;
    m_params.setLUTParameter = &SetLUT;
    m_params.getImageInfoData = &GetImageInfo;
    m_params.setStringParameter = &SetString;
    m_params.setBitmapHandleParameter = &SetBitmap;
    m_params.setHistogramParameter = &SetHistogram;
    m_images.version = 1;
    m_images.imageCreate4Image = &Create;
    m_images.imageRelease = &Release;
    m_images.imageLinearBlur = &LinearBlur;
    m_images.imageRealBlur = &RealBlur;
    m_images.imageCopy = &Copy;
    m_images.imageGetHistogram = &tavImageGetHistogram;
    m_record.version = 1;
    m_record.context = this;
    m_record.hostId = kTavBuiltInHostId;
    m_record.cancel = &Cancel;
    m_record.parameterSuite = &m_params;
    m_record.imageSuite = &m_images;
  }
  ConformanceHost(const ConformanceHost&) = delete;
  ConformanceHost& operator=(const ConformanceHost&) = delete;

  _tavHost* get() { return &m_record; }

  std::map<std::string, int> ints;
  std::map<std::string, tavColor> colours;
  std::map<std::string, tavPoint> points;
  std::map<std::string, std::vector<double>> luts;  // tables of 8-byte elements
  std::map<std::string, const _tavBitmapHandle*> bitmaps;
  std::map<std::string, std::string> strings;
  std::vector<std::pair<std::string, int>> intWrites;  // every int write, in order
  std::vector<std::string> writes;  // the names of every int, colour and bitmap write, in order
  int histogramsSet = 0;
  bool cancel = false;       // the cancel query answers true
  int cancelAfterRows = -1;  // or answers true from this query on; -1 never

  // A colour component as the store keeps it: 255 c truncated, as a byte.
  static double StoredComponent(double c) {
    double t = std::trunc(255.0 * c);
    if (!std::isfinite(t)) t = 0.0;
    return double(int64_t(std::fmod(t, 256.0)) & 0xFF) / 255.0;
  }

 private:
  static ConformanceHost* Self(_tavHost* h) { return static_cast<ConformanceHost*>(h->context); }
  static int GetInt(_tavHost* h, const char* name, int* value) {
    const auto it = Self(h)->ints.find(name);
    if (it == Self(h)->ints.end()) return 16;
    *value = it->second;
    return 0;
  }
  static int SetInt(_tavHost* h, const char* name, int value) {
    Self(h)->ints[name] = value;
    Self(h)->intWrites.emplace_back(name, value);
    Self(h)->writes.push_back(name);
    return 0;
  }
  static int GetColor(_tavHost* h, const char* name, tavColor* value) {
    const auto it = Self(h)->colours.find(name);
    if (it == Self(h)->colours.end()) return 16;
    *value = it->second;
    return 0;
  }
  static int SetColor(_tavHost* h, const char* name, const tavColor* value) {
    Self(h)->colours[name] =
        tavColor{StoredComponent(value->red), StoredComponent(value->green), StoredComponent(value->blue)};
    Self(h)->writes.push_back(name);
    return 0;
  }
  // A missing point reads as (0, 0), as the built-in host answers.
  static int GetPoint(_tavHost* h, const char* name, tavPoint* value) {
    const auto it = Self(h)->points.find(name);
    *value = it == Self(h)->points.end() ? tavPoint{0, 0} : it->second;
    return it == Self(h)->points.end() ? 16 : 0;
  }
  static int SetPoint(_tavHost* h, const char* name, const tavPoint* value) {
    Self(h)->points[name] = *value;
    return 0;
  }
  // A table is copied in and out; reading one fills the caller's array, which must have room.
  static int GetLUT(_tavHost* h, const char* name, tavLUT* value) {
    const auto it = Self(h)->luts.find(name);
    if (it == Self(h)->luts.end()) return 16;
    if (value->elements == nullptr || value->elementSize != 8 || value->count != int32_t(it->second.size()))
      return 16;
    std::memcpy(value->elements, it->second.data(), it->second.size() * 8);
    return 0;
  }
  static int SetLUT(_tavHost* h, const char* name, tavLUT* value) {
    if (value->elementSize != 8 || value->count < 0 || (value->count > 0 && value->elements == nullptr)) return 16;
    const double* v = static_cast<const double*>(value->elements);
    Self(h)->luts[name].assign(v, v + value->count);
    return 0;
  }
  // No filter record behind this host: nothing to tell.
  static int GetImageInfo(_tavHost*, tavImageInfo*) { return 0; }
  static int SetString(_tavHost* h, const char* name, const char* value) {
    Self(h)->strings[name] = value ? value : "";
    return 0;
  }
  static int SetBitmap(_tavHost* h, const char* name, const _tavBitmapHandle* value) {
    Self(h)->bitmaps[name] = value;
    Self(h)->writes.push_back(name);
    return 0;
  }
  static int SetHistogram(_tavHost* h, const char*, _tavHistogram*) {
    ++Self(h)->histogramsSet;
    return 0;
  }
  static bool Cancel(_tavHost* h) {
    ConformanceHost* self = Self(h);
    if (self->cancel) return true;
    if (self->cancelAfterRows < 0) return false;
    return self->cancelAfterRows-- == 0;
  }
  static _tavImage* Create(_tavImage* like, tavRect* rect) { return tavImageCreate4Image(like, rect); }
  static void Release(_tavImage* image) { tavImageRelease(image); }
  static int LinearBlur(_tavImage* src, _tavImage* dst, tavRect* rect, double radius) {
    return tavImageLinearBlur(src, dst, rect, radius);
  }
  static int RealBlur(_tavImage* src, _tavImage* dst, tavRect* rect, double sigma) {
    return tavImageRealBlur(src, dst, rect, sigma);
  }
  static int Copy(_tavImage* src, _tavImage* dst, tavRect* rect, tavPoint* at, int mask) {
    return tavImageCopy(src, dst, rect, at, mask);
  }

  tavParameterSuite m_params{};
  tavImageSuite m_images{};
  _tavHost m_record{};
};

}  // namespace conformance

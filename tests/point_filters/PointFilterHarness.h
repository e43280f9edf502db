// A host record over a plain parameter map, and direct access to the loop members of the point
// filter classes, for the filter tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Foliage.h"
#include "PointTestImages.h"
#include "Polarization.h"
#include "RemoveColorCast.h"
#include "SkylightFilter.h"
#include "Solarization.h"
#include "WhiteNeutralizer.h"
#include "ipmModule.h"
#include "tavHost.h"

namespace pointtest {

// Colours as the store keeps them: three bytes.
struct Rgb8 {
  int r, g, b;
  bool operator==(const Rgb8& o) const { return r == o.r && g == o.g && b == o.b; }
};

using Value = std::variant<int, Rgb8, const _tavBitmapHandle*, std::string>;

// Parameters by name; 16 for a missing name or another type, as the built-in host answers.
class FakeHost {
 public:
  FakeHost() {
    m_params = tavParameterSuite{};
    m_params.version = 1;
    m_params.getIntParameter = &GetInt;
    m_params.setIntParameter = &SetInt;
    m_params.getColorParameter = &GetColor;
    m_params.setColorParameter = &SetColor;
    m_params.setBitmapHandleParameter = &SetBitmap;
    m_params.setStringParameter = &SetString;
    m_params.setHistogramParameter = &SetHistogram;
    m_images = tavImageSuite{};
    m_images.version = 1;
    m_images.imageGetHistogram = &tavImageGetHistogram;
    m_record = _tavHost{1, this, "TAV.TEST", nullptr, &Cancel, &m_params, nullptr, nullptr, &m_images, nullptr};
  }
  _tavHost* get() { return &m_record; }

  std::map<std::string, Value> values;
  std::vector<std::string> writes;  // names in the order they were set
  int cancelAfterRows = -1;         // cancel answers true from this query on; -1 never
  int histogramsPublished = 0;

  void Set(const std::string& name, int v) { values[name] = v; }
  int Int(const std::string& name) const { return std::get<int>(values.at(name)); }

 private:
  static FakeHost* Self(_tavHost* h) { return static_cast<FakeHost*>(h->context); }
  static int GetInt(_tavHost* h, const char* name, int* v) {
    auto it = Self(h)->values.find(name);
    if (it == Self(h)->values.end() || !std::holds_alternative<int>(it->second)) return 16;
    *v = std::get<int>(it->second);
    return 0;
  }
  static int SetInt(_tavHost* h, const char* name, int v) {
    Self(h)->values[name] = v;
    Self(h)->writes.push_back(name);
    return 0;
  }
  static int GetColor(_tavHost* h, const char* name, tavColor* c) {
    auto it = Self(h)->values.find(name);
    if (it == Self(h)->values.end() || !std::holds_alternative<Rgb8>(it->second)) return 16;
    const Rgb8 v = std::get<Rgb8>(it->second);
    *c = tavColor{v.r / 255.0, v.g / 255.0, v.b / 255.0};
    return 0;
  }
  static int SetColor(_tavHost* h, const char* name, const tavColor* c) {
    Self(h)->values[name] = Rgb8{int(255 * c->red) & 0xff, int(255 * c->green) & 0xff, int(255 * c->blue) & 0xff};
    Self(h)->writes.push_back(name);
    return 0;
  }
  static int SetBitmap(_tavHost* h, const char* name, const _tavBitmapHandle* b) {
    Self(h)->values[name] = b;
    Self(h)->writes.push_back(name);
    return 0;
  }
  static int SetString(_tavHost* h, const char* name, const char* s) {
    Self(h)->values[name] = std::string(s ? s : "");
    return 0;
  }
  static int SetHistogram(_tavHost* h, const char*, _tavHistogram*) {
    ++Self(h)->histogramsPublished;
    return 0;
  }
  static bool Cancel(_tavHost* h) {
    FakeHost* self = Self(h);
    if (self->cancelAfterRows < 0) return false;
    return self->cancelAfterRows-- == 0;
  }

  tavParameterSuite m_params;
  tavImageSuite m_images;
  _tavHost m_record;
};

// The filter ids of this family and their factories.
struct FilterKind {
  const char* id;
  ipmFilterFactory factory;
};
inline const std::vector<FilterKind>& Kinds() {
  static const std::vector<FilterKind> kinds = {
      {"lup3::Foliage", &Foliage::Create},           {"lup3::WhiteNeutralizer", &WhiteNeutralizer::Create},
      {"lup3::Solarization", &Solarization::Create}, {"lup3::SkylightFilter", &SkylightFilter::Create},
      {"lup3::RemoveColorCast", &RemoveColorCast::Create}, {"lup3::Polarization", &Polarization::Create},
  };
  return kinds;
}

}  // namespace pointtest

// Friend of every point filter class: calls one loop member by level and sample size.
struct PointFilterAccess {
  template <class F>
  static int Run(F* f, int32_t level, IPM_CALL_FILTER* call) {
    const bool wide = tavImageBytesPerSample(call->src) == 2;
    switch (level) {
      case kTavLevelSSE2: return wide ? f->FilterRows16SSE2(call) : f->FilterRows8SSE2(call);
      case kTavLevelSSE: return wide ? f->FilterRows16SSE(call) : f->FilterRows8SSE(call);
      default: return wide ? f->FilterRows16(call) : f->FilterRows8(call);
    }
  }
  // Runs the member of a filter made by a factory (its class found by dynamic_cast).
  static int Run(ipmFilter* f, int32_t level, IPM_CALL_FILTER* call) {
    if (auto* p = dynamic_cast<Foliage*>(f)) return Run(p, level, call);
    if (auto* p = dynamic_cast<WhiteNeutralizer*>(f)) return Run(p, level, call);
    if (auto* p = dynamic_cast<Solarization*>(f)) return Run(p, level, call);
    if (auto* p = dynamic_cast<SkylightFilter*>(f)) return Run(p, level, call);
    if (auto* p = dynamic_cast<RemoveColorCast*>(f)) return Run(p, level, call);
    if (auto* p = dynamic_cast<Polarization*>(f)) return Run(p, level, call);
    ADD_FAILURE() << "not a point filter of this family";
    return -1;
  }
};

namespace pointtest {

// A filter over a fake host, with its defaults written as the registry does.
struct Made {
  FakeHost host;
  std::unique_ptr<ipmFilter> filter;
  explicit Made(ipmFilterFactory factory) : filter(factory(host.get())) { filter->GetDefaultParameters(); }
  int PreFilter(int skip = 0) {
    IPM_CALL_PREFILTER call{};
    call.scale = 1.0;
    call.skip = skip;
    return filter->PreFilter(&call);
  }
  int Filter(_tavImage* in, _tavImage* out, tavRect rect) {
    IPM_CALL_FILTER call{in, out, rect, 1.0, 4, 0};
    return filter->Filter(&call);
  }
  int Member(int32_t level, _tavImage* in, _tavImage* out, tavRect rect) {
    IPM_CALL_FILTER call{in, out, rect, 1.0, 4, 0};
    return PointFilterAccess::Run(filter.get(), level, &call);
  }
  RunMember Members() {
    return [this](int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect) {
      return Member(level, in, out, rect);
    };
  }
};

}  // namespace pointtest

// The conformance host with the tests' stored-value helpers, and direct access to the loop members
// of the point filter classes, for the filter tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ConformanceHost.h"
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

using conformance::ConformanceHost;

// Colours as the store keeps them: three bytes.
struct Rgb8 {
  int r, g, b;
  bool operator==(const Rgb8& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline tavColor ColourOf(const Rgb8& v) { return tavColor{v.r / 255.0, v.g / 255.0, v.b / 255.0}; }
inline Rgb8 BytesOf(const tavColor& c) {
  return Rgb8{int(std::lround(c.red * 255)), int(std::lround(c.green * 255)), int(std::lround(c.blue * 255))};
}

// A stored value of any of the kinds the tests set and compare, over the host's typed stores.
using Value = std::variant<int, Rgb8, const _tavBitmapHandle*, std::string>;

inline bool Has(const ConformanceHost& host, const std::string& name) {
  return host.ints.count(name) || host.colours.count(name) || host.bitmaps.count(name) || host.strings.count(name);
}
inline Value ValueOf(const ConformanceHost& host, const std::string& name) {
  if (host.ints.count(name)) return host.ints.at(name);
  if (host.colours.count(name)) return BytesOf(host.colours.at(name));
  if (host.bitmaps.count(name)) return host.bitmaps.at(name);
  return host.strings.at(name);  // throws for a name never written
}
inline void Put(ConformanceHost& host, const std::string& name, const Value& v) {
  if (const int* i = std::get_if<int>(&v)) host.ints[name] = *i;
  if (const Rgb8* c = std::get_if<Rgb8>(&v)) host.colours[name] = ColourOf(*c);
  if (auto* const* b = std::get_if<const _tavBitmapHandle*>(&v)) host.bitmaps[name] = *b;
  if (const std::string* t = std::get_if<std::string>(&v)) host.strings[name] = *t;
}
inline void Erase(ConformanceHost& host, const std::string& name) {
  host.ints.erase(name);
  host.colours.erase(name);
  host.bitmaps.erase(name);
  host.strings.erase(name);
}
// Every stored value by name.
inline std::map<std::string, Value> Values(const ConformanceHost& host) {
  std::map<std::string, Value> all;
  for (const auto& [n, v] : host.strings) all[n] = v;
  for (const auto& [n, v] : host.bitmaps) all[n] = v;
  for (const auto& [n, v] : host.colours) all[n] = BytesOf(v);
  for (const auto& [n, v] : host.ints) all[n] = v;
  return all;
}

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

// A filter over the conformance host, with its defaults written as the registry does.
struct Made {
  ConformanceHost host;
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

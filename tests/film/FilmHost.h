// The conformance host with the image services watched: every image made and released is
// counted, and a creation or a blur can be made to fail.
#pragma once

#include <memory>

#include "ConformanceHost.h"
#include "FilmTypes.h"
#include "PointTestImages.h"

namespace filmtest {

struct WatchedImages {
  int created = 0;
  int released = 0;
  int blurs = 0;
  int failCreation = 0;  // the n-th creation (from 1) yields no image; 0: none fails
  int failBlur = 0;      // the n-th blur answers 80; 0: none fails
};

class FilmHost {
 public:
  FilmHost() {
    Current() = &watch;
    m_suite = *host.get()->imageSuite;
    m_suite.imageCreate4Image = &Create;
    m_suite.imageRelease = &Release;
    m_suite.imageRealBlur = &RealBlur;
    host.get()->imageSuite = &m_suite;
  }
  ~FilmHost() { Current() = nullptr; }
  _tavHost* get() { return host.get(); }

  conformance::ConformanceHost host;
  WatchedImages watch;

 private:
  static WatchedImages*& Current() {
    static WatchedImages* w = nullptr;
    return w;
  }
  static _tavImage* Create(_tavImage* like, tavRect* rect) {
    WatchedImages* w = Current();
    if (w && ++w->created == w->failCreation) return nullptr;
    return tavImageCreate4Image(like, rect);
  }
  static void Release(_tavImage* image) {
    if (Current()) ++Current()->released;
    tavImageRelease(image);
  }
  static int RealBlur(_tavImage* src, _tavImage* dst, tavRect* rect, double sigma) {
    WatchedImages* w = Current();
    if (w && ++w->blurs == w->failBlur) return 80;
    return tavImageRealBlur(src, dst, rect, sigma);
  }
  tavImageSuite m_suite{};
};

// A filter made the way the registry makes it: factory, then the defaults.
template <class F>
struct Made {
  FilmHost host;
  std::unique_ptr<F> filter{static_cast<F*>(F::Create(host.get()))};
  Made() { filter->GetDefaultParameters(); }
  int PreFilter() {
    pointtest::TestImage picture(16, 16, 1);
    IPM_CALL_PREFILTER call{picture.get(), 1.0, 1, 0, 1, 0, 0};
    return filter->PreFilter(&call);
  }
  int Update(const char* name, int32_t value) {
    IPM_CALL_UPDATEPARAMETER call{name, nullptr, &value};
    return filter->UpdateParameter(&call);
  }
  int Int(const std::string& name) { return host.host.ints.at(name); }
};

}  // namespace filmtest

// A host record over a small in-memory parameter store for driving whole filters: int, string,
// bitmap-handle and histogram parameters by name (16 for a missing name), the integer writes in
// the order they came, and a cancel query the test can set.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tavHost.h"

namespace point2test {

class FakeHost {
 public:
  FakeHost() {
    m_params.version = 1;
    m_params.getIntParameter = &GetInt;
    m_params.setIntParameter = &SetInt;
    m_params.setStringParameter = &SetString;
    m_params.setBitmapHandleParameter = &SetBitmap;
    m_params.setHistogramParameter = &SetHistogram;
    m_images.version = 1;
    m_images.imageGetHistogram = &tavImageGetHistogram;
    m_record.version = 1;
    m_record.context = this;
    m_record.hostId = kTavBuiltInHostId;
    m_record.cancel = &Cancel;
    m_record.parameterSuite = &m_params;
    m_record.imageSuite = &m_images;
  }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  _tavHost* get() { return &m_record; }

  std::map<std::string, int> ints;
  std::map<std::string, const _tavBitmapHandle*> bitmaps;
  std::set<std::string> strings;
  std::vector<std::pair<std::string, int>> intWrites;  // every setIntParameter, in order
  int histogramsSet = 0;
  bool cancel = false;

 private:
  static FakeHost* Self(_tavHost* h) { return static_cast<FakeHost*>(h->context); }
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
  static bool Cancel(_tavHost* h) { return Self(h)->cancel; }

  tavParameterSuite m_params{};
  tavImageSuite m_images{};
  _tavHost m_record{};
};

}  // namespace point2test

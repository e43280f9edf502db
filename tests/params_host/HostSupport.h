#pragma once
// The stand-in host's handles and descriptor procs around a host parameter store.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DynamicParametersHostIPM.h"
#include "HostDescriptorWriter.h"
#include "TestSupport.h"
#include "standin/descriptor.h"
#include "standin/descriptor_procs.h"
#include "standin/handles.h"

inline uint32_t Key(const char* k) {
  return uint32_t(uint8_t(k[0])) << 24 | uint32_t(uint8_t(k[1])) << 16 | uint32_t(uint8_t(k[2])) << 8 |
         uint32_t(uint8_t(k[3]));
}

inline std::string KeyText(uint32_t key) {
  std::string k;
  for (int shift = 24; shift >= 0; shift -= 8) k += char(key >> shift);
  return k;
}

class StandinHost {
 public:
  standin::HandleSystem handles;
  standin::DescriptorProcs procs{handles};

  StandinHost() {
    handles.MakeActive();
    procs.MakeActive();
  }

  // What the entry does at the end of a run: dRes, then the registered parameters (or all).
  standin::Descriptor Finish(DynamicParametersHostIPM& store, int32_t runCode, bool all = false) {
    HostDescriptorWriter writer(procs.WriteProcs(), handles.Procs());
    writer.Open();
    writer.PutInteger(PL_KEY_DRES, runCode);
    store.WriteDescriptor(&writer, all);
    Handle h = writer.Close();
    EXPECT_NE(nullptr, h);
    standin::Descriptor d = standin::ReadDescriptorHandle(handles, h);
    handles.Dispose(h);
    return d;
  }

  // Reads a descriptor into the store as the entry does at the start of a replayed run.
  void Read(DynamicParametersHostIPM& store, const standin::Descriptor& d) {
    Handle h = standin::NewDescriptorHandle(handles, d);
    PIDescriptorParameters parameters{0, 0, h, procs.WriteProcs(), procs.ReadProcs()};
    store.ReadDescriptor(&parameters);
    handles.Dispose(h);
    EXPECT_EQ(0, procs.OpenTokens());
  }
};

// The texts of a descriptor by the name they carry, and their keys in order.
struct DescriptorTexts {
  std::map<std::string, std::string> byName;  // name -> whole text
  std::vector<std::string> keys;              // parameter keys, in item order
};

inline DescriptorTexts TextsOf(const standin::Descriptor& d) {
  DescriptorTexts out;
  for (const standin::DescriptorItem& item : d.Items()) {
    if (item.type() != PL_TYPE_TEXT) continue;
    const std::string text = std::get<standin::Text>(item.value).bytes;
    const size_t colon = text.find(':');
    const size_t equals = text.find('=');
    out.byName[text.substr(colon + 1, equals - colon - 1)] = text;
    out.keys.push_back(KeyText(item.key));
  }
  return out;
}

inline standin::Descriptor DescriptorOf(const std::vector<std::string>& texts) {
  standin::Descriptor d;
  d.Put(PL_KEY_DRES, int32_t(5100));
  uint32_t c = 0;
  for (const std::string& t : texts) d.Put(DescriptorWriter::KeyForCounter(int32_t(c++)), standin::Text{t});
  return d;
}

// Replays the descriptor reader's fuzzing findings and seeds (tests/params_host/corpus/), and
// hostile texts through the stand-in host.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorpusFiles.h"
#include "DescriptorReplay.h"
#include "HostSupport.h"

namespace {

TEST(DescriptorCorpus, EveryRegressionInputReadsAndPersists) {
  const auto files = tavtest::CorpusFiles("tests/params_host/corpus");
  EXPECT_FALSE(files.empty());
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    descriptor_replay::ReplayDescriptorBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

TEST(DescriptorHostile, TextsThatDoNotFollowTheFormAreSkippedWithoutHarm) {
  StandinHost host;
  DynamicParametersHostIPM store;
  store.SetControlPointFromString("f.cp", "0,(0,0),0,200,0,0,(0,0,0),(0,0,0,0)");
  std::string huge = "cp:f.cp=0,(0,0),0,200,2147483647";
  while (huge.size() < 300) huge += ",1";
  const std::vector<std::string> texts = {
      "",
      "=",
      "int:=",
      "int:=5",  // an empty name is still a name
      std::string(300, '='),
      "str:" + std::string(400, 'n') + "=v",  // cut to one item by the host: no "=" left
      huge,                                    // a count far beyond the pieces behind it
      "cp:f.cp=-1,(0,0),-5,-200,-1,0,(0,0,0),(0,0,0,0)",
      "cp:f.neg=1,(0,0),-5,-200,0,0,(0,0,0),(0,0,0,0)",
      "col:f.c=(1,2)",
      "colx:f.x=1,2,3,HSV,4",
      "rect:f.r=(1,2,3,4,5)",
      "dbl:f.d=1e999",
      "dbl:f.nan=nan",
      "int:f.i=-99999999999999999999999",
      std::string("str:f.s=a\0b", 11),
  };
  host.Read(store, DescriptorOf(texts));
  ControlPoint p;
  EXPECT_FALSE(store.GetControlPoint("f.cp", &p));  // the last text for it was rejected
  ASSERT_TRUE(store.GetControlPoint("f.neg", &p));
  EXPECT_EQ(-5, p.GetSize());
  EXPECT_EQ(-200, p.GetMaxSize());
  EXPECT_EQ(5, store.GetIntValue(""));
  EXPECT_EQ(INT32_MIN, store.GetIntValue("f.i"));
  EXPECT_EQ("a", store.GetStringValue("f.s"));
  EXPECT_EQ(nullptr, store.GetParam(wxString(400, 'n')));

  // Whatever was read persists: descriptor texts of at most one item and a loadable handle.
  const standin::Descriptor d = host.Finish(store, 5100, true);
  for (const standin::DescriptorItem& item : d.Items()) {
    if (item.type() != PL_TYPE_TEXT) continue;
    EXPECT_LE(std::get<standin::Text>(item.value).bytes.size(), 253u);
  }
  Handle parameters = nullptr;
  {
    DynamicParametersHostIPM persisted(&parameters, host.handles.Procs(), 2048);
    for (auto it = store.Begin(); it != store.End(); ++it) persisted.SetParam(it.GetName(), it.GetParam());
  }
  DynamicParametersHostIPM loaded(&parameters, host.handles.Procs(), 2048);
  EXPECT_EQ(store.GetCount() - 1, loaded.GetCount());  // all but the point-less f.cp
  loaded.AttachHandle(nullptr, nullptr, 0);
  host.handles.Dispose(parameters);
}

}  // namespace

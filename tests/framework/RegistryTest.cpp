// The registry over the filter module, with filters written only for these tests and
// registered as every filter is: a descriptor, a factory, and the module's list.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/filename.h>

#include "IPMFilterRegistry.h"
#include "Localizer/Localizer.h"
#include "ipmLUFilter.h"
#include "ipmModule.h"

namespace {

// Both counters follow FrameworkTestFilter alone; OtherTestFilter touches neither, so tests that
// make both filters still expect 1.
int g_created = 0;
int g_deleted = 0;

// A filter as the filter files write them: parameters by name with their defaults, PreFilter
// reads them into members, Filter copies the source and adds the strength to plane 0.
class FrameworkTestFilter : public ipmLUFilter {
 public:
  explicit FrameworkTestFilter(_tavHost* host) : ipmLUFilter(host, 1) { ++g_created; }
  // Uses its host to the end: the registry must release the filter before the host record.
  ~FrameworkTestFilter() override {
    ++g_deleted;
    m_host.setIntParameter("released", g_deleted);
  }
  static ipmFilter* Create(_tavHost* host) { return new FrameworkTestFilter(host); }

  int GetUIDescriptionXML(const char** text) override {
    *text = "<ipm><dialog name=\"FrameworkTest\"><slider name=\"strength\" label=\"@tavLU.FrameworkTest.strength\" "
            "min=\"0\" max=\"100\"/></dialog></ipm>";
    return 0;
  }
  int GetDefaultParameters() override {
    m_host.setIntParameter("strength", 50);
    m_host.setIntParameter("mode", 0);
    return 0;
  }
  // With skip set, the members keep their earlier values and the store is not read.
  int PreFilter(IPM_CALL_PREFILTER* call) override {
    if (call->skip != 0) return 0;
    m_host.getIntParameter("strength", &m_strength);
    return m_host.getIntParameter("mode", &m_mode);
  }
  int Filter(IPM_CALL_FILTER* call) override {
    // The copy has to come first: the loop below adds to what is already in dst, and the other
    // planes get their pixels only from here.
    const int status = m_host.imageCopy(call->src, call->dst, &call->rect, 7);
    if (status != 0) return status;
    _tavImage* d = call->dst;
    for (int y = call->rect.y; y < call->rect.y + call->rect.h; ++y) {
      // Cancelling is polled once per row and still returns 0, so a cancelled run is no error,
      // though the remaining rows hold the plain copy.
      if (m_host.host->cancel(m_host.host)) return 0;
      for (int x = call->rect.x; x < call->rect.x + call->rect.w; ++x) {
        // The rectangle is in image coordinates, so y and x index from the plane's start, not from
        // the rectangle's corner. The row offset is computed in 64 bits.
        uint8_t& s = d->data[0][int64_t(y) * d->rowStride[0] + x];
        // The sum is an int and is capped before narrowing: 250 + 20 gives 255, where a bare cast
        // would wrap to 14.
        s = uint8_t(std::min(255, s + m_strength));
      }
    }
    return 0;
  }
  // Both start at -1, which no default uses, so a Filter run without PreFilter shows up as plane 0
  // being one lower instead of brighter.
  int m_strength = -1;
  int m_mode = -1;
};

class OtherTestFilter : public ipmLUFilter {
 public:
  explicit OtherTestFilter(_tavHost* host) : ipmLUFilter(host, 0) {}
  static ipmFilter* Create(_tavHost* host) { return new OtherTestFilter(host); }
  // Succeeds with a null text, which the registry has to turn into an empty description.
  int GetUIDescriptionXML(const char** text) override {
    *text = nullptr;
    return 0;
  }
};

const ipmFilterDescriptor kOtherDescriptor = {nullptr, "lup3::OtherTest", "@tavLU.filtername.OtherTest",
                                              "Lumen Utility Pro 3.0", 2};
// The class id is also the prefix of the filter's parameters in the store, as in
// "lup3::FrameworkTest.strength".
const ipmFilterDescriptor kTestDescriptor = {nullptr, "lup3::FrameworkTest", "@tavLU.filtername.FrameworkTest",
                                             "Lumen Utility Pro 3.0", 2};

// Test texts under the module's prefix; loaded before the module's own, so they win.
const char kTestTexts[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<localization>
  <key name="filtername">
    <key name="FrameworkTest"><language regioncode="en:us">Zeta Framework Test</language></key>
    <key name="OtherTest"><language regioncode="en:us">Alpha Other Test</language></key>
  </key>
</localization>)";

// Each test gets a new store and registry, while the registration list and the localiser are
// shared by the whole process and set up once for the suite.
class Registry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Localizer::LoadText(std::string(kTestTexts), "@tavLU");
    // Other first: the test filter registered last heads the list.
    ipmRegisterFilter(&s_other, &kOtherDescriptor, &OtherTestFilter::Create);
    ipmRegisterFilter(&s_test, &kTestDescriptor, &FrameworkTestFilter::Create);
  }
  // Reset for each test, so that the tests can compare the counters with absolute numbers.
  void SetUp() override { g_created = g_deleted = 0; }
  void TearDown() override {
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
  }

  // The file in a folder of this test's own, so that runs at once never share it.
  std::string WriteConfig(const std::string& body) {
    // Made on the first call and reused by later ones in the same test, so a second configuration
    // replaces the first at the same path. mkdtemp writes the final name into the string's own
    // buffer.
    if (folder.empty()) {
      std::string made = testing::TempDir() + "registry_XXXXXX";
      if (mkdtemp(made.data())) folder = made;
    }
    const std::string path = (folder.empty() ? testing::TempDir() : folder + "/") + "LUP3Vavirozu.config";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << body;
    return path;
  }

  std::string folder;

  static ipmFilterRegistrar s_test;
  static ipmFilterRegistrar s_other;
  // Declared before the registry, and therefore destroyed after it: the registry's destructor
  // releases the filters, and a filter's destructor still writes to this store through its host.
  DynamicParametersHostIPM store;
  tavSize size{64, 48};
  tavRect rect{0, 0, 64, 48};
  IPMFilterRegistry registry{nullptr, &store, &size, &rect, 3};
};
ipmFilterRegistrar Registry::s_test;
ipmFilterRegistrar Registry::s_other;

// Counts the module's own filters without the two registered by this suite, which is why the
// totals below add 2.
const size_t kBuiltIns = ipmBuiltInFilters().size();

TEST_F(Registry, RegistrationListHeadsWithTheLastRegistered) {
  const ipmFilterNode* head = ipmGetModuleInfo()->filters;
  ASSERT_NE(nullptr, head);
  EXPECT_STREQ("lup3::FrameworkTest", head->classId);
  EXPECT_STREQ("lup3::OtherTest", head->next->classId);
  EXPECT_STREQ("@tavLU.filtername.FrameworkTest", head->localisationKey);
  EXPECT_STREQ("Lumen Utility Pro 3.0", head->productName);
  EXPECT_EQ(2, head->kind);
}

TEST_F(Registry, LoadMakesOneEntryPerRegisteredFilterInListOrder) {
  // Without the second argument set, Load succeeds but makes no entries.
  EXPECT_EQ(0, registry.Load("", false));
  EXPECT_EQ(0, registry.GetCount());
  EXPECT_EQ(0, registry.Load("", true));
  EXPECT_EQ(long(kBuiltIns + 2), registry.GetCount());
  EXPECT_EQ(0, registry.GetFilterIndex("lup3::FrameworkTest"));
  EXPECT_EQ(1, registry.GetFilterIndex("lup3::OtherTest"));
  EXPECT_EQ("Zeta Framework Test", registry.GetDisplayName("lup3::FrameworkTest"));
  EXPECT_EQ("8263", registry.GetProductCode());
  EXPECT_EQ(0, g_created);  // nothing made yet
}

TEST_F(Registry, UnknownIdsGetNeutralAnswers) {
  registry.Load("", true);
  // One id that is not registered, one that differs only in case and one without its prefix: ids
  // must match exactly.
  for (const char* id : {"lup3::Missing", "lup3::frameworktest", "FrameworkTest"}) {
    EXPECT_FALSE(registry.HasFilter(id));
    EXPECT_EQ(-1, registry.GetFilterIndex(id));
    EXPECT_EQ("", registry.GetDisplayName(id));
    EXPECT_EQ(nullptr, registry.GetFilterInstance(id));
    EXPECT_EQ(nullptr, registry.GetFilterObject(id));
    EXPECT_EQ(nullptr, registry.GetControlPointTypes(id));
    EXPECT_EQ("", registry.GetUIDescription(id));
    EXPECT_FALSE(registry.SupportsControlPoints(id));
    registry.SetSupportsControlPoints(id, true);
  }
  registry.SetSupportsControlPoints("lup3::FrameworkTest", true);
  EXPECT_TRUE(registry.SupportsControlPoints("lup3::FrameworkTest"));
}

TEST_F(Registry, InstanceIsMadeOnceAndStoredValuesWinOverDefaults) {
  // Stored before the instance exists. Making the instance applies the filter's defaults, and its
  // 50 must not replace this 80.
  store.SetInt("lup3::FrameworkTest.strength", 80, false);
  registry.Load("", true);
  _ipmEntryInstance* instance = registry.GetFilterInstance("lup3::FrameworkTest");
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(instance, registry.GetFilterInstance("lup3::FrameworkTest"));
  EXPECT_EQ(1, g_created);
  EXPECT_EQ(80, store.GetIntValue("lup3::FrameworkTest.strength"));  // kept
  // The default of mode is 0, so the parameter's presence is checked as well as its value.
  ASSERT_NE(nullptr, store.GetParam("lup3::FrameworkTest.mode"));    // default written
  EXPECT_EQ(0, store.GetIntValue("lup3::FrameworkTest.mode"));
  // FrameworkTestFilter sets neither of these two itself; they appear along with its own defaults
  // when the instance is made.
  EXPECT_NE(nullptr, store.GetParam("lup3::FrameworkTest.tavluplogo"));
  EXPECT_NE(nullptr, store.GetParam("lup3::FrameworkTest.RedIntegral"));
}

TEST_F(Registry, UIDescriptionIsFetchedOnceAndDecoded) {
  registry.Load("", true);
  const wxString text = registry.GetUIDescription("lup3::FrameworkTest");
  EXPECT_TRUE(text.StartsWith("<ipm>"));
  // The key is still there as written: the description is returned without its labels being
  // translated.
  EXPECT_NE(wxNOT_FOUND, text.Find("@tavLU.FrameworkTest.strength"));
  // Asking for the description makes the instance, since the text comes from the filter itself.
  EXPECT_EQ(1, g_created);
  EXPECT_EQ(text, registry.GetUIDescription("lup3::FrameworkTest"));
  EXPECT_EQ("", registry.GetUIDescription("lup3::OtherTest"));  // a null text
}

// The whole road a filter takes: from the registry through its entry block over images.
TEST_F(Registry, FilterDrivenThroughItsEntryBlock) {
  registry.Load("", true);
  _ipmEntryInstance* e = registry.GetFilterInstance("lup3::FrameworkTest");
  ASSERT_NE(nullptr, e);
  // Set after the instance is made, so it replaces the default of 50, and before prefilter, which
  // is where the filter reads it.
  store.SetInt("lup3::FrameworkTest.strength", 20, true);  // the user moves the slider

  const int w = 16, h = 8;
  // Three planes of 16 * 8 = 128 bytes lie one after the other, with 16 bytes to spare.
  std::vector<uint8_t> srcBuf(w * h * 3 + 16, 0), dstBuf(w * h * 3 + 16, 0);
  _tavImage* src = tavImageCreate4Buffer({w, h}, {0, 0, w, h}, tavColorModeRGB, 1, w, w * h, srcBuf.data(), 1);
  _tavImage* dst = tavImageCreate4Buffer({w, h}, {0, 0, w, h}, tavColorModeRGB, 1, w, w * h, dstBuf.data(), 1);
  // Runs through all three planes by way of plane 0. The values stay within 100 to 149, so adding
  // 20 never reaches the cap, and no source pixel can be mistaken for the zeros dst starts with.
  for (int i = 0; i < w * h * 3; ++i) src->data[0][i] = uint8_t(100 + i % 50);

  // The rectangle covers x from 2 to 11 and y from 2 to 5, so the pixel at (5, 3) checked below is
  // inside and (0, 0) is outside.
  IPM_CALL_GETFILTERBOUNDS bounds{w, h, {2, 2, 10, 4}, {2, 2, 10, 4}, 1.0};
  EXPECT_EQ(0, e->getFilterBounds(e, &bounds));
  EXPECT_EQ(10, bounds.needed.w);
  IPM_CALL_PREFILTER pre{src, 1.0, 1, 0, 1, 0, 0};
  EXPECT_EQ(0, e->prefilter(e, &pre));
  IPM_CALL_FILTER call{src, dst, {2, 2, 10, 4}, 1.0, 4, 0};
  EXPECT_EQ(0, e->filter(e, &call));
  // Index 3 * 16 + 5 = 53 holds 100 + 3 = 103 in the source, so 123 is expected. In plane 1 the
  // index is 128 + 53 = 181, whose 131 must arrive unchanged.
  EXPECT_EQ(src->data[0][3 * w + 5] + 20, dst->data[0][3 * w + 5]);                    // plane 0, inside
  EXPECT_EQ(src->data[0][w * h + 3 * w + 5], dst->data[0][w * h + 3 * w + 5]);          // plane 1 copied
  EXPECT_EQ(0, dst->data[0][0]);                                                        // outside untouched
  IPM_CALL_POSTFILTER post{src, dst, 1.0};
  EXPECT_EQ(0, e->postfilter(e, &post));
  EXPECT_TRUE(store.GetStringValue("lup3::FrameworkTest.RedIntegral").EndsWith("%"));
  EXPECT_NE(nullptr, store.GetParam("lup3::FrameworkTest.AdvancedHistogram"));

  // Reset goes back to the filter's default of 50, not to the 20 set above.
  IPM_CALL_UPDATEPARAMETER reset{"Reset", nullptr, nullptr};
  EXPECT_EQ(0, e->updateParameter(e, &reset));
  EXPECT_EQ(50, store.GetIntValue("lup3::FrameworkTest.strength"));
  // Starts as true, so a false afterwards proves that the call wrote its answer.
  IPM_CALL_ISPARAMETERENABLED enabled{"BlueIntegral", true};
  EXPECT_EQ(0, e->isParameterEnabled(e, &enabled));
  EXPECT_FALSE(enabled.enabled);
  tavImageFree(src);
  tavImageFree(dst);
}

TEST_F(Registry, ClearReleasesWhatWasMadeAndKeepsTheList) {
  registry.Load("", true);
  registry.Clear();  // nothing made: only the entries go
  EXPECT_EQ(0, registry.GetCount());
  EXPECT_EQ(0, g_deleted);
  // The registrations outlive Clear, so the entries can be made again from the same list.
  registry.Load("", true);
  registry.GetFilterInstance("lup3::FrameworkTest");
  registry.GetFilterInstance("lup3::OtherTest");
  registry.Clear();
  EXPECT_EQ(1, g_deleted);
  // The destructor stores its count through the host, so a 1 here shows that the host record was
  // still working when the filter was deleted.
  EXPECT_EQ(1, store.GetIntValue("lup3::FrameworkTest.released"));  // its host was still there
  EXPECT_EQ(nullptr, registry.GetFilterInstance("lup3::FrameworkTest"));
  {
    // A registry of its own, whose filter is made only as a side effect of asking for the
    // description. Leaving the block must delete it, without a call to Clear.
    IPMFilterRegistry scoped(nullptr, &store, &size, &rect, 3);
    scoped.Load("", true);
    scoped.GetUIDescription("lup3::FrameworkTest");
  }
  EXPECT_EQ(2, g_deleted);  // the destructor clears too
}

TEST_F(Registry, FilterObjectIsMadeOnceAfterItsInstance) {
  registry.Load("", true);
  IPMFilterObject* object = registry.GetFilterObject("lup3::FrameworkTest");
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(1, g_created);  // host and instance first, then the object over that instance
  EXPECT_EQ(registry.GetFilterInstance("lup3::FrameworkTest"), object->GetEntry());
  EXPECT_EQ("lup3::FrameworkTest", object->GetFilterId());
  EXPECT_EQ(3, object->GetImageMode());
  EXPECT_EQ(object, registry.GetFilterObject("lup3::FrameworkTest"));
  EXPECT_EQ(1, g_created);
  EXPECT_EQ(50, store.GetIntValue("lup3::FrameworkTest.strength"));  // the instance's defaults

  // The object runs the instance through the host record the registry made for it.
  const tavRect request{4, 4, 8, 8};
  // The registry was built for a 64 x 48 image, and this request lies wholly inside it.
  const tavRect source = object->GetSourceRect(&request, 1);
  // No control points: the request itself.
  EXPECT_EQ((std::vector<int>{4, 4, 8, 8}), (std::vector<int>{source.x, source.y, source.w, source.h}));

  registry.Clear();  // the object, then the instance, then the host
  EXPECT_EQ(1, g_deleted);
  EXPECT_EQ(1, store.GetIntValue("lup3::FrameworkTest.released"));
  EXPECT_EQ(nullptr, registry.GetFilterObject("lup3::FrameworkTest"));
}

TEST_F(Registry, FilterObjectsWorkInTheModeForTheHostsMode) {
  // Host modes 1, 3, 4 and 9 lead to working mode 3, and 10 and 13 to 11. For 2 the object is
  // still made but reports -1.
  const struct {
    int hostMode, workingMode;
  } cases[] = {{1, 3}, {3, 3}, {4, 3}, {9, 3}, {10, 11}, {13, 11}, {2, -1}};
  for (const auto& c : cases) {
    // The host's mode is fixed at construction, so each case needs its own registry.
    IPMFilterRegistry r(nullptr, &store, &size, &rect, c.hostMode);
    r.Load("", true);
    IPMFilterObject* object = r.GetFilterObject("lup3::OtherTest");
    ASSERT_NE(nullptr, object) << c.hostMode;
    EXPECT_EQ(c.workingMode, object->GetImageMode()) << c.hostMode;
  }
}

TEST_F(Registry, ControlPointTypesBelongToTheEntryExceptTheSharedSelection) {
  registry.Load("", true);
  ControlPointTypeMap* types = registry.GetControlPointTypes("lup3::FrameworkTest");
  ASSERT_NE(nullptr, types);
  EXPECT_TRUE(types->empty());
  EXPECT_EQ(types, registry.GetControlPointTypes("lup3::FrameworkTest"));
  EXPECT_NE(types, registry.GetControlPointTypes("lup3::OtherTest"));
  EXPECT_EQ(0, g_created);  // the map needs no instance

  // A type named "selection" stands for the shared one here: the entry must leave it alone.
  ControlPointType* selection = new ControlPointType("selection", "");
  (*types)["selection"] = selection;
  (*types)["point"] = new ControlPointType("point", "");
  // Clear deletes the "point" type with its entry, so the test must not. "selection" stays the
  // test's own: had the entry deleted it too, the next lines would use freed memory and delete it
  // twice.
  registry.Clear();
  EXPECT_EQ("selection", selection->GetName());
  delete selection;

  registry.Load("", true);
  // A reloaded entry starts with a fresh map; nothing added before Clear comes back.
  EXPECT_TRUE(registry.GetControlPointTypes("lup3::FrameworkTest")->empty());
}

TEST_F(Registry, OrderedNamesByDisplayNameAreKept) {
  registry.Load("", true);
  wxArrayString names;
  registry.GetFilterNames(names, false);
  EXPECT_EQ(registry.GetCount(), long(names.size()));
  // The array still holds the names from the call above. The size check shows that it is refilled,
  // not appended to.
  registry.GetFilterNames(names, true);
  ASSERT_EQ(kBuiltIns + 2, names.size());
  EXPECT_LT(names.Index("lup3::OtherTest"), names.Index("lup3::FrameworkTest"));  // "Alpha" before "Zeta"
  wxArrayString again;
  registry.GetFilterNames(again, true);
  EXPECT_EQ(names, again);
}

TEST_F(Registry, ConfigurationListLimitsAndOrdersTheFilters) {
  // Ids are taken from param elements two levels below twirler, under a tab; the level between may
  // have any name. A string child wins over the name attribute, so the second param means
  // lup3::FrameworkTest. The notparam element and everything under nottab are passed over.
  const std::string path = WriteConfig(R"(<root><localization><twirler>
      <tab><group><param name="lup3::OtherTest"/><param name="ignored"><string>lup3::FrameworkTest</string></param></group>
           <other><param name="lup3::Missing"/><notparam name="lup3::Nothing"/></other></tab>
      <nottab><group><param name="lup3::Skipped"/></group></nottab>
    </twirler></localization></root>)");
  // The list has to be read before Load, which makes entries only for the filters it names.
  ASSERT_TRUE(registry.LoadFilterList(path));
  EXPECT_EQ(0, registry.Load("", true));
  EXPECT_EQ(2, registry.GetCount());
  EXPECT_EQ(0, registry.GetFilterIndex("lup3::FrameworkTest"));  // the registration list's order
  EXPECT_EQ(1, registry.GetFilterIndex("lup3::OtherTest"));
  wxArrayString names;
  registry.GetFilterNames(names, true);  // the file's order; ids without an entry skipped
  ASSERT_EQ(2u, names.size());
  EXPECT_EQ("lup3::OtherTest", names[0]);
  EXPECT_EQ("lup3::FrameworkTest", names[1]);
  std::remove(path.c_str());
}

struct LanguageCase {
  const char* language;
  const char* expected;
};

TEST_F(Registry, ConfigurationBlockFollowsTheLanguage) {
  const std::string path = WriteConfig(R"(<root>
      <localization><language>de</language><twirler><tab><g><param name="lup3::OtherTest"/></g></tab></twirler></localization>
      <localization><language>en</language><twirler><tab><g><param name="lup3::FrameworkTest"/></g></tab></twirler></localization>
    </root>)");
  // The file has no block for "fr", which gets the one for "en".
  const LanguageCase cases[] = {{"de", "lup3::OtherTest"}, {"fr", "lup3::FrameworkTest"}, {"en", "lup3::FrameworkTest"}};
  for (const LanguageCase& c : cases) {
    // The block is chosen by the localiser's language, so the localiser is replaced before each
    // list is read.
    Localizer::Destroy();
    Localizer::Create(c.language, c.language, true);
    IPMFilterRegistry r(nullptr, &store, &size, &rect, 3);
    ASSERT_TRUE(r.LoadFilterList(path)) << c.language;
    r.Load("", true);
    EXPECT_EQ(1, r.GetCount()) << c.language;
    EXPECT_TRUE(r.HasFilter(c.expected)) << c.language;
  }
  // Puts back the English localiser that the other tests expect. Destroying it dropped the test
  // texts, and SetUpTestSuite will not run again to load them.
  Localizer::Destroy();
  Localizer::Create("en", "us", true);
  Localizer::LoadText(std::string(kTestTexts), "@tavLU");
  std::remove(path.c_str());
}

TEST_F(Registry, UnusableConfigurationsLeaveTheListEmpty) {
  const char* bodies[] = {
      "<root/>",                                                   // "root" without a child
      "<root><localization><language/></localization></root>",    // language without a code
      "<localization><nothing/></localization>",                  // no twirler
      "<root><localization><language>en</language></localization></root>",
      "not xml at all <",
  };
  for (const char* body : bodies) {
    IPMFilterRegistry r(nullptr, &store, &size, &rect, 3);
    EXPECT_FALSE(r.LoadFilterList(WriteConfig(body))) << body;
    // A list that could not be read sets no limit: every registered filter gets its entry.
    r.Load("", true);
    EXPECT_EQ(long(kBuiltIns + 2), r.GetCount()) << body;
  }
  EXPECT_FALSE(registry.LoadFilterList(""));
  EXPECT_FALSE(registry.LoadFilterList("/nonexistent/LUP3Vavirozu.config"));
  // Only a regular file is read: a FIFO is not opened, so neither can a writer at its other end
  // hand the plug-in a list nor a missing one hold it up.
  const std::string fifo = testing::TempDir() + "fifo.config";
  // mkfifo fails when the name exists, so a FIFO left by an interrupted run is removed first.
  std::remove(fifo.c_str());
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // Opening a FIFO for writing blocks until some reader opens it, so this has to happen on a
  // thread of its own.
  std::thread writer([&fifo] {
    std::ofstream(fifo) << "<root><b><twirler><tab><f><param name=\"lup3::OtherTest\"/></f></tab></twirler></b></root>";
  });
  EXPECT_FALSE(registry.LoadFilterList(fifo));
  // Opening for reading without blocking returns at once and frees a writer still waiting in its
  // open. It must come before the join, which would otherwise never return, and the descriptor is
  // closed only after it, so that the writer never writes to a pipe without a reader.
  const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // the writer, when still waiting, ends
  writer.join();
  if (release >= 0) close(release);
  std::remove(fifo.c_str());
}

}  // namespace

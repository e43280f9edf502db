// Running configured filters through the stand-in host: the request each play carries, the reply
// table, which filter the working layers are named after, and the runs the palette must never
// turn into a lost picture (a failed run discards only its own layers; a run that answers both a
// result and an error keeps what it dispatched).
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FilterRun.h"
#include "standin/automation/automation_host.h"

namespace {

using namespace daub;
using pl::FourCC;
using standin::AutomationHost;

constexpr uint32_t kFilterEvent = 0x70000001;

class FilterRunTest : public ::testing::Test, public FilterRunView {
 protected:
  FilterRunTest() : host(&recorder), ctx{state, {}, this, 1, nullptr} {
    const void* p = nullptr;
    host.Basic()->AcquireSuite(kActionDescriptorSuiteName, 2, &p);
    ctx.suites.descriptor = static_cast<const ActionDescriptorSuite*>(p);
    host.Basic()->AcquireSuite(kActionReferenceSuiteName, 2, &p);
    ctx.suites.reference = static_cast<const ActionReferenceSuite*>(p);
    host.Basic()->AcquireSuite(kActionControlSuiteName, 2, &p);
    ctx.suites.control = static_cast<const ActionControlSuite*>(p);
    host.OpenDocument(standin::Image::Make(4, 2, 8, kPlColourRGB, false), "photo");
    auto section = std::make_unique<SectionRecord>();
    section->caption = "Toning";
    section->layerPrefix = "";
    for (const char* name : {"Foliage", "Ink", "Plain"}) {
      auto f = std::make_unique<FilterEntry>();
      f->name = name;
      f->eventId = int32_t(kFilterEvent);
      if (std::string(name) != "Plain") f->params = {wxString("str:SelectedFilter=lup3::") + name};
      section->filters.push_back(std::move(f));
    }
    state.sections.push_back(std::move(section));
    state.sectionFilterCounts = {3};
    state.sectionCount = 1;
  }
  // The filter answers `reply` with `status`, echoing the texts it was given; every dRes it is
  // played with is kept.
  void FilterAnswers(std::vector<int32_t> replies, int16_t status = 0, bool withResult = true) {
    auto next = std::make_shared<size_t>(0);
    host.SetFilter(kFilterEvent, [=](const standin::Descriptor* played, int32_t, standin::Image*,
                                     std::optional<standin::Descriptor>* result) -> int16_t {
      requests.push_back(played ? played->GetInteger(FourCC("dRes")).value_or(-1) : -1);
      if (withResult) {
        standin::Descriptor out;
        out.Put(FourCC("dRes"), replies[std::min(*next, replies.size() - 1)]);
        if (played) {
          for (const auto& item : played->Items()) {
            const char c = char(item.key >> 24);
            if (c == 'p' || c == 'P') out.Put(item.key, item.value);
          }
        }
        *result = std::move(out);
      }
      ++*next;
      return status;
    });
  }
  std::string Stack() {
    const std::string d = AutomationHost::Describe(*host.Current());
    return d.substr(0, d.find(" | "));
  }
  void RecordRun(int32_t s, int32_t f, int32_t pos) override { recorded = {s, f, pos}; }
  void RebuildSectionButtons(int32_t s) override { rebuilt.push_back(s); }
  void ShowAndSelectFilterButton(int32_t, int32_t f, int32_t) override { selectedButton = f; }

  standin::Recorder recorder;
  AutomationHost host;
  PaletteHostState state;
  FilterRunContext ctx;
  std::vector<int32_t> requests;
  std::vector<int32_t> recorded;
  std::vector<int32_t> rebuilt;
  int32_t selectedButton = -1;
};

TEST_F(FilterRunTest, RepliesDecideWhatHappensToTheWorkingLayer) {
  const struct {
    int32_t reply;
    std::vector<int32_t> requests;  // dRes of each play of the filter's event
    bool paint;
    std::string stack;
  } cases[] = {
      {0, {1}, true, "Background, Foliage *[mask]*"},
      {5102, {1}, true, "Background, Foliage *[mask]*"},
      {5105, {1, 4}, true, "Background, Foliage *[mask]*"},
      {5103, {1}, false, "Background, Foliage*"},
      {5106, {1, 4}, false, "Background, Foliage*"},
      {5104, {1, 4}, false, "Background*"},  // merged down, then replayed
      {42, {1}, false, "Background*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    host.OpenDocument(standin::Image::Make(4, 2, 8, kPlColourRGB, false), "photo");
    requests.clear();
    FilterAnswers({c.reply});
    bool paint = false;
    EXPECT_EQ(RunFilter(ctx, 0, 0, false, &paint), 0);
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(paint, c.paint);
    EXPECT_EQ(Stack(), c.stack);
    EXPECT_EQ(recorded, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(host.LiveDescriptors(), 0);
    EXPECT_EQ(host.LiveReferences(), 0);
  }
}

TEST_F(FilterRunTest, WorkingLayersAreNamedAfterTheFilterThatRan) {
  // The filter's dialog switched to Ink: the reply's texts name it.
  host.SetFilter(kFilterEvent, [](const standin::Descriptor*, int32_t, standin::Image*,
                                  std::optional<standin::Descriptor>* result) -> int16_t {
    standin::Descriptor out;
    out.Put(FourCC("dRes"), 5102);
    out.Put(FourCC("P001"), standin::Text{"str:SelectedFilter=lup3::Ink"});
    *result = std::move(out);
    return 0;
  });
  EXPECT_EQ(RunFilter(ctx, 0, 0, false, nullptr), 0);
  EXPECT_EQ(Stack(), "Background, Ink *[mask]*");
  EXPECT_EQ(state.currentFilterIndex, 1);
  EXPECT_EQ(recorded, (std::vector<int32_t>{0, 1, 1}));

  // A filter without texts matches nothing: the section's caption names the layers until Apply.
  host.OpenDocument(standin::Image::Make(4, 2, 8, kPlColourRGB, false), "photo");
  FilterAnswers({5102});
  EXPECT_EQ(RunFilter(ctx, 0, 2, false, nullptr), 0);
  EXPECT_EQ(Stack(), "Background, Toning *[mask]*");
  ASSERT_TRUE(state.layerBaseOverride.has_value());
  EXPECT_EQ(CurrentLayerBase(state), "Toning");
}

TEST_F(FilterRunTest, FailedRunsKeepTheUsersPicture) {
  // Cancelled: no result; the working layer goes, the user's layer stays.
  FilterAnswers({0}, -128, false);
  EXPECT_EQ(RunFilter(ctx, 0, 0, false, nullptr), -128);
  EXPECT_EQ(Stack(), "Background*");
  // A result and an error together: the paint mode it dispatched stays.
  FilterAnswers({5102}, -1, true);
  bool paint = false;
  EXPECT_EQ(RunFilter(ctx, 0, 0, false, &paint), -1);
  EXPECT_TRUE(paint);
  EXPECT_EQ(Stack(), "Background, Foliage *[mask]*");
  EXPECT_EQ(host.LiveDescriptors(), 0);
}

TEST_F(FilterRunTest, EventsFromTheHostsMenuAreTakenOver) {
  PlActionDescriptor d = nullptr;
  ctx.suites.descriptor->Make(&d);
  // 5104: replayed with 4, no search.
  ctx.suites.descriptor->PutInteger(d, FourCC("dRes"), 5104);
  FilterAnswers({5104});
  HandleFilterEvent(ctx, kFilterEvent, d);
  EXPECT_EQ(requests, std::vector<int32_t>{4});
  EXPECT_TRUE(rebuilt.empty());
  // 5102 with the filter's texts: prepared, replayed with 1, painting on its button; only a
  // second answer of 5104 would be replayed again.
  requests.clear();
  ctx.suites.descriptor->PutInteger(d, FourCC("dRes"), 5102);
  ctx.suites.descriptor->PutString(d, FourCC("P001"), "str:SelectedFilter=lup3::Ink");
  FilterAnswers({5105});
  HandleFilterEvent(ctx, kFilterEvent, d);
  EXPECT_EQ(requests, std::vector<int32_t>{1});
  EXPECT_EQ(rebuilt, std::vector<int32_t>{0});
  EXPECT_EQ(selectedButton, 1);
  EXPECT_EQ(Stack(), "Background, Ink *[mask]*");
  // Preparation failing (no document open): replayed with 3, no paint mode.
  host.Documents().clear();
  requests.clear();
  selectedButton = -1;
  ctx.suites.descriptor->PutInteger(d, FourCC("dRes"), 5102);
  FilterAnswers({5105});
  HandleFilterEvent(ctx, kFilterEvent, d);
  EXPECT_EQ(requests, std::vector<int32_t>{}) << "no document: the play itself fails";
  EXPECT_EQ(selectedButton, -1);
  ctx.suites.descriptor->Free(d);
  EXPECT_EQ(host.LiveDescriptors(), 0);
}

}  // namespace

// The palette's reactions to host events, through the stand-in host's notifier: the window made at
// the first "Ntfy", configured filters taken over when the user ran them, smart-filter edits
// replayed, and, while the user paints, the document kept in the shape the working layers need.
// Every event the test plays is a user's (depth 0); what the palette plays meanwhile is nested and
// never comes back to it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/memconf.h>

#include "HostEvents.h"
#include "HostSuites.h"
#include "PaletteNotifier.h"
#include "HeadlessPalette.h"
#include "pl/plugin_commands.h"
#include "pl/test_hooks.h"

namespace {

using namespace daub;
using pl::FourCC;
using standin::AutomationHost;
using standin::Descriptor;
using standin::Reference;
using standin::ReferenceElement;

constexpr uint32_t kFilterEvent = 0x71000001;  // clear of the host's own new ids

// The window as the notifier sees it: its state, its warnings and what a run told it.
class FakePalette : public PaletteWindow {
 public:
  void ShowPalette() override { ++shown; }
  void DestroyNow() override {}
  bool IsPainting() const override { return state == 2; }
  void SetState(int32_t s) override {
    if (s >= 0 && s <= 2) state = s;
    states.push_back(s);
  }
  void ShowWarning(const wxString& text) override { warnings.push_back(text.utf8_string()); }
  void RecordRun(int32_t, int32_t, int32_t) override {}
  void RebuildSectionButtons(int32_t section) override { rebuilt.push_back(section); }
  void ShowAndSelectFilterButton(int32_t, int32_t filter, int32_t) override {
    selected = filter;
    state = 2;
  }
  int32_t state = 0;
  int shown = 0;
  int32_t selected = -1;
  std::vector<int32_t> states;
  std::vector<int32_t> rebuilt;
  std::vector<std::string> warnings;
};

int g_windowsMade = 0;
std::vector<SectionRecord*> g_sectionsGiven;
const PaletteHostCallbacks* g_callbacksGiven = nullptr;

PaletteWindow* MakeFakePalette(const BasicSuite*, const PaletteHostCallbacks* callbacks,
                               const std::vector<SectionRecord*>& sections, const std::vector<int32_t>&) {
  ++g_windowsMade;
  g_sectionsGiven = sections;
  g_callbacksGiven = callbacks;
  return new FakePalette;
}

std::unique_ptr<FilterEntry> Entry(const char* name, uint32_t event) {
  auto f = std::make_unique<FilterEntry>();
  f->name = name;
  f->eventId = int32_t(event);
  f->params = {wxString("str:SelectedFilter=lup3::") + name};
  return f;
}

class HostEventsTest : public ::testing::Test {
 protected:
  HostEventsTest() : host(&recorder) {
    HostState() = PaletteHostState();
    PaletteHostState& st = HostState();
    const daub::ActionSuites s = daubtest::AcquireSuites(host);
    st.descriptorSuite = s.descriptor;
    st.referenceSuite = s.reference;
    st.controlSuite = s.control;
    st.basicSuite = host.Basic();
    for (const char* caption : {"Toning", "Again"}) {
      auto section = std::make_unique<SectionRecord>();
      section->caption = caption;
      section->filters.push_back(Entry("Foliage", kFilterEvent));
      st.sections.push_back(std::move(section));
      st.sectionFilterCounts.push_back(1);
    }
    st.sectionCount = 2;
    host.OpenDocument(standin::Image::Make(4, 2, 8, kPlColourRGB, false), "photo");
    host.SetFilter(kFilterEvent, standin::FakeFilter({5104}));
    g_windowsMade = 0;
    SetPaletteWindowFactory(MakeFakePalette);
    SetNotifierBody(HandleHostEvent);
    EXPECT_EQ(0, s.control->AddNotify(this, FourCC("All "), HostEventNotifier, nullptr));
    pl::test::Calls::Clear();
  }
  ~HostEventsTest() override {
    delete HostState().palette;
    pl::test::PluginCommands::SetHeadless(false);
    HostState() = PaletteHostState();
    SetPaletteWindowFactory(nullptr);
    SetNotifierBody(nullptr);
    delete wxConfigBase::Set(nullptr);
  }
  FakePalette* Window() { return static_cast<FakePalette*>(HostState().palette); }

  // The window made and a filter's working layers painted on, as after a Brush run.
  void StartPainting(bool limited) {
    HostState().limitedHost = limited;
    host.Notify(FourCC("Ntfy"));
    ASSERT_NE(nullptr, Window());
    HostState().currentSectionIndex = 0;
    HostState().currentFilterIndex = 0;
    LayerSequences seq(daubtest::AcquireSuites(host), limited);
    ASSERT_EQ(0, seq.PrepareLayers("Foliage", false));
    seq.EnterPaintMode("Foliage");
    Window()->SetState(2);
    Window()->states.clear();
    recorder.Clear();
  }
  std::string Doc() { return host.Current() ? AutomationHost::Describe(*host.Current()) : "none"; }
  // A user's play of `event` with "null" = `ref`.
  int16_t UserPlays(uint32_t event, const Reference& ref) {
    Descriptor d;
    d.Put(FourCC("null"), ref);
    return host.Play(event, &d, 0);
  }
  static Reference Element(ReferenceElement e) { return Reference{{e}}; }
  static Reference TargetLayer() {
    ReferenceElement e;
    e.form = ReferenceElement::kEnumerated;
    e.desiredClass = FourCC("Lyr ");
    e.enumType = FourCC("Ordn");
    e.enumValue = FourCC("Trgt");
    return Element(e);
  }
  static Reference LayerNamed(const std::string& name) {
    ReferenceElement e;
    e.form = ReferenceElement::kName;
    e.desiredClass = FourCC("Lyr ");
    e.name = name;
    return Element(e);
  }
  void ExpectNothingLeft() {
    EXPECT_EQ(0, host.LiveDescriptors());
    EXPECT_EQ(0, host.LiveReferences());
  }
  // The filter's event as the user ran it, answered with `reply` (0: no dRes).
  void UserRunsFilter(int32_t reply) {
    host.SetFilter(kFilterEvent, standin::FakeFilter({reply}));
    Descriptor d;
    d.Put(FourCC("P001"), standin::Text{"str:SelectedFilter=lup3::Foliage"});
    host.Play(kFilterEvent, &d, 1);
  }
  std::vector<std::string> NestedPlays() {
    std::vector<std::string> out;
    for (const std::string& p : recorder.Lines("play"))
      if (p.compare(0, 7, "depth 1") == 0) out.push_back(p.substr(8, p.find(" option") - 8));
    return out;
  }

  standin::Recorder recorder;
  AutomationHost host;
};

TEST_F(HostEventsTest, TheFirstNtfyMakesOneWindowAndShowsItUnlessLaunchingIsOff) {
  host.Notify(FourCC("Ntfy"));
  host.Notify(FourCC("Ntfy"));
  EXPECT_EQ(1, g_windowsMade);
  ASSERT_NE(nullptr, Window());
  EXPECT_EQ(1, Window()->shown);
  EXPECT_EQ(1u, pl::test::Calls::Count("ActivateCurrentProcess"));
  // The window gets the section records themselves and the callback table.
  ASSERT_EQ(2u, g_sectionsGiven.size());
  EXPECT_EQ(HostState().sections[1].get(), g_sectionsGiven[1]);
  EXPECT_EQ(HostCallbacks(), g_callbacksGiven);
  ExpectNothingLeft();

  delete Window();
  HostState().palette = nullptr;
  pl::test::Calls::Clear();
  wxConfigBase::Set(new wxMemoryConfig);
  wxConfigBase::Get()->Write("PSLaunch", 0L);
  host.Notify(FourCC("Ntfy"));
  ASSERT_NE(nullptr, Window());
  EXPECT_EQ(0, Window()->shown);
  EXPECT_EQ(0u, pl::test::Calls::Count("ActivateCurrentProcess"));
}

TEST_F(HostEventsTest, ConfiguredFilterEventsReachTheRunProtocolOnlyWhenThePaletteIsOpen) {
  // Before the first "Ntfy": ignored.
  UserRunsFilter(5104);
  EXPECT_TRUE(NestedPlays().empty());

  // Window idle: a 5104 reply is replayed with 4 (the descriptor is the palette's to change).
  host.Notify(FourCC("Ntfy"));
  recorder.Clear();
  UserRunsFilter(5104);
  EXPECT_EQ((std::vector<std::string>{"'q?\?\?' {'dRes' intg 4; 'P001' TEXT \"str:SelectedFilter=lup3::Foliage\"}"}),
            NestedPlays());
  // A reply of 0 is bookkeeping: the first of the two sections that configure the event.
  UserRunsFilter(0);
  EXPECT_EQ((std::vector<int32_t>{0}), Window()->rebuilt);
  EXPECT_EQ(0, HostState().currentSectionIndex);
  ExpectNothingLeft();

  // No window ever when the dialog is disabled; the events still reach the protocol.
  delete Window();
  HostState().palette = nullptr;
  HostState().dialogDisabled = true;
  host.Notify(FourCC("Ntfy"));
  EXPECT_EQ(nullptr, Window());
  recorder.Clear();
  UserRunsFilter(5104);
  EXPECT_EQ(1u, NestedPlays().size());
  ExpectNothingLeft();
}

TEST_F(HostEventsTest, AConfiguredSmartFilterIsReplayedWithoutWorkAndOtherSettingsPass) {
  host.Notify(FourCC("Ntfy"));
  const uint32_t fx = host.StringID("filterFX");
  const uint32_t configured = host.StringID("lup3zurovivu");
  HostState().sections[0]->filters[0]->eventId = int32_t(configured);
  auto smartFilterEdit = [&](uint32_t filterClass) {
    Descriptor filter;
    filter.Put(FourCC("Nm  "), standin::Text{"x"});
    Descriptor fxObject;
    fxObject.Put(FourCC("Fltr"), standin::ObjectValue(filterClass, filter));
    Descriptor d;
    d.Put(fx, standin::ObjectValue(fx, fxObject));
    recorder.Clear();
    host.Play(FourCC("setd"), &d, 0);
  };
  StartPainting(false);  // shows no warning while painting either
  const std::string before = Doc();
  smartFilterEdit(configured);
  EXPECT_EQ((std::vector<std::string>{"'p?\?\?' {'dRes' intg 4}"}), NestedPlays());
  EXPECT_TRUE(Window()->warnings.empty());
  // A filter the palette has not configured (its class has a string id): the setting is allowed.
  smartFilterEdit(host.StringID("otherFilter"));
  EXPECT_TRUE(NestedPlays().empty());
  EXPECT_TRUE(Window()->warnings.empty());
  EXPECT_EQ(before, Doc());
  ExpectNothingLeft();
}

// What the user does while painting, on a normal host: the document each event leaves behind.
TEST_F(HostEventsTest, WhilePaintingForeignEventsAreUndoneAndAllowedOnesPass) {
  StartPainting(false);
  const std::string painting = Doc();
  ASSERT_EQ("Background, Foliage *[mask]* | channel mask tool 'PbTl' fg 255,255,255 bg 0,0,0", painting);
  struct Case {
    const char* what;
    std::function<void()> act;
    bool undone;  // undone events bring the paintbrush back
    bool warned;
  };
  const Case cases[] = {
      {"blur (allowed)", [&] { host.Play(FourCC("GsnB"), nullptr, 0); }, false, false},
      {"a copy of the working layer", [&] { UserPlays(FourCC("Dplc"), TargetLayer()); }, true, true},
      {"a deletion on a full host", [&] { UserPlays(FourCC("Dlt "), TargetLayer()); }, true, true},
      {"the configured filter itself", [&] { UserRunsFilter(5102); }, true, true},
      {"a selection of the user's layer", [&] { UserPlays(FourCC("slct"), LayerNamed("Background")); }, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window()->warnings.clear();
    if (c.undone) host.Current()->tool = FourCC("ErTl");
    c.act();
    if (c.warned) {
      EXPECT_EQ((std::vector<std::string>{"@DaubKit.WarningsErrors.ErrorHandling"}), Window()->warnings);
      EXPECT_EQ(painting, Doc());
    } else {
      EXPECT_TRUE(Window()->warnings.empty());
    }
    EXPECT_TRUE(Window()->rebuilt.empty());  // no filter event went to the run protocol
    EXPECT_TRUE(Window()->IsPainting());
    ExpectNothingLeft();
  }

  // A document opened while painting is closed again; the painted one stays.
  Window()->warnings.clear();
  host.UserOpens(standin::Image::Make(3, 3, 8, kPlColourRGB, false), "opened");
  ASSERT_EQ(1u, host.Documents().size());
  EXPECT_EQ("photo", host.Current()->name);
  EXPECT_EQ(1u, Window()->warnings.size());

  // A host that left the painted document current: nothing is closed.
  host.OpenDocument(standin::Image::Make(3, 3, 8, kPlColourRGB, false), "opened quietly");
  {
    AutomationHost::PluginCall back(&host);
    ReferenceElement e;
    e.form = ReferenceElement::kOffset;
    e.desiredClass = FourCC("Dcmn");
    e.offset = -1;
    UserPlays(FourCC("slct"), Element(e));
  }
  host.Notify(FourCC("Opn "));
  ASSERT_EQ(2u, host.Documents().size());
  EXPECT_EQ("photo", host.Current()->name);
  EXPECT_EQ(painting, Doc());

  // Closing the painted document ends painting without a warning.
  Window()->warnings.clear();
  host.Play(FourCC("Cls "), nullptr, 0);
  EXPECT_EQ((std::vector<int32_t>{0}), Window()->states);
  EXPECT_TRUE(Window()->warnings.empty());
  ExpectNothingLeft();
}

TEST_F(HostEventsTest, WhilePaintingOnALimitedHostADeletedCopyIsRebuilt) {
  StartPainting(true);
  const std::string painting = Doc();
  ASSERT_EQ("Background, Foliage 0, Foliage 1, Foliage 2, Foliage 3* | channel composite tool 'ErTl' fg 0,0,0 "
            "bg 255,255,255",
            painting);
  UserPlays(FourCC("Dlt "), TargetLayer());
  EXPECT_EQ(painting, Doc());
  EXPECT_EQ(1u, Window()->warnings.size());
  // Rebuilt, not undone.
  for (const std::string& p : NestedPlays()) EXPECT_EQ(std::string::npos, p.find("'undo'")) << p;
  ExpectNothingLeft();
}

TEST_F(HostEventsTest, WhileIdleDeletionsAndOpenedDocumentsPass) {
  host.Notify(FourCC("Ntfy"));
  UserPlays(FourCC("Dplc"), TargetLayer());
  UserPlays(FourCC("Dlt "), TargetLayer());
  EXPECT_EQ("Background*", Doc().substr(0, Doc().find(" | ")));
  EXPECT_EQ(2u, host.Current()->undo.size());  // the deletion stayed
  host.UserOpens(standin::Image::Make(3, 3, 8, kPlColourRGB, false), "opened");
  EXPECT_EQ(2u, host.Documents().size());
  EXPECT_TRUE(Window()->warnings.empty());
  EXPECT_TRUE(NestedPlays().empty());
}

// The palette's own play of the filter, from a window button through the callback table, never
// comes back to it as a user's run.
TEST_F(HostEventsTest, TheCallbacksRunFilterPlayDoesNotReachTheFilterEventHandling) {
  host.Notify(FourCC("Ntfy"));
  recorder.Clear();
  host.SetFilter(kFilterEvent, standin::FakeFilter({5105}));
  bool painted = false;
  {
    AutomationHost::PluginCall fromTheWindow(&host);
    EXPECT_EQ(0, HostCallbacks()->runFilter(0, 0, false, &painted));
  }
  EXPECT_TRUE(painted);
  for (const std::string& n : recorder.Lines("notify")) EXPECT_EQ(std::string::npos, n.find("'q?\?\?'")) << n;
  EXPECT_TRUE(Window()->rebuilt.empty());
  EXPECT_EQ("Background, Foliage *[mask]*", Doc().substr(0, Doc().find(" | ")));
  {
    AutomationHost::PluginCall fromTheWindow(&host);
    EXPECT_EQ(0, HostCallbacks()->setMaskPaintMode(true, true));   // Clear
    HostCallbacks()->applyEffect(true, true);                      // Apply as a layer
  }
  EXPECT_EQ("Background, Foliage[mask]*", Doc().substr(0, Doc().find(" | ")));
  EXPECT_FALSE(HostState().layerBaseOverride);
  ExpectNothingLeft();
}

// A host that asks for the headless side gets the palette without its window, and gives it the
// commands the window's buttons would.
TEST_F(HostEventsTest, TheHeadlessPaletteTakesItsButtonsCommandsFromTheHost) {
  pl::test::PluginCommands::SetHeadless(true);
  host.Notify(FourCC("Ntfy"));
  ASSERT_NE(nullptr, dynamic_cast<HeadlessPalette*>(HostState().palette));
  EXPECT_EQ(0, g_windowsMade);
  host.SetFilter(kFilterEvent, standin::FakeFilter({5105}));
  auto send = [&](const std::string& command) {
    std::string answer;
    AutomationHost::PluginCall fromTheWindow(&host);
    EXPECT_TRUE(pl::test::PluginCommands::Send(command, &answer)) << command;
    return answer;
  };
  EXPECT_EQ("error: the palette is not painting", send("apply"));
  EXPECT_EQ("error: no such filter", send("run 0 1"));
  EXPECT_EQ("status 0 state 2", send("run 0 0"));
  EXPECT_EQ("error: the palette is not idle", send("run 0 0"));
  EXPECT_EQ("state 2 section 0 filter 0", send("state"));
  EXPECT_EQ("status 0", send("tool fill"));
  EXPECT_EQ("error: the tools are paint, erase, fill and clear", send("tool smudge"));
  EXPECT_EQ("status 0", send("apply layer"));
  EXPECT_EQ("Background, Foliage[mask]*", Doc().substr(0, Doc().find(" | ")));
  EXPECT_EQ("state 0 section 0 filter 0", send("state"));
  EXPECT_EQ("error: unknown command \"undo everything\"", send("undo everything"));
  ExpectNothingLeft();

  HostState().palette->DestroyNow();
  HostState().palette = nullptr;
  EXPECT_FALSE(pl::test::PluginCommands::HasHandler());
}

}  // namespace

// The palette window's Apply on the stand-in host's layers, through the real host sequences: with
// the "Apply" preference on (or unset) the painted effect stays a layer of its own over the
// untouched photo; off, it is merged into the photo. On a full host the layer keeps the whole
// effect under the painted mask; a limited host has no masks and keeps what was painted in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include <wx/fileconf.h>

#include "../daub_actions/HostSuites.h"
#include "../gui_kit/KitTestSupport.h"
#include "BuiltInLocalization.h"
#include "DaubTool.h"
#include "HostEvents.h"
#include "LayerSequences.h"
#include "FreshUser.h"
#include "Localizer/Localizer.h"
#include "PaletteHostState.h"
#include "PaletteTexts.h"

namespace {

namespace fs = std::filesystem;
using standin::AutomationHost;
using standin::Image;

constexpr int32_t kWidth = 6, kHeight = 4;
// Where the effect is painted in.
constexpr int32_t kX0 = 1, kY0 = 1, kX1 = 4, kY1 = 3;

bool Inside(int32_t x, int32_t y) { return x >= kX0 && x < kX1 && y >= kY0 && y < kY1; }

// The user's photo: every sample different.
Image Photo() {
  Image image = Image::Make(kWidth, kHeight, 8, kPlColourRGB, false);
  for (size_t p = 0; p < 3; ++p)
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) image.planes[p].Set(x, y, uint16_t(10 + 60 * p + 8 * y + x));
  return image;
}

struct ApplyCase {
  const char* name;
  bool limited;                    // the host design
  std::optional<long> preference;  // "Apply"; none: never written
  bool separate;                   // what Apply should do
};

class ApplyAsLayer : public ::testing::TestWithParam<ApplyCase> {
 protected:
  void SetUp() override {
    root = daubtest::FreshEnglishUser("daub_apply_layer_", &prefs);

    daub::HostState() = daub::PaletteHostState();
    daub::PaletteHostState& st = daub::HostState();
    const daub::ActionSuites s = daubtest::AcquireSuites(host);
    st.descriptorSuite = s.descriptor;
    st.referenceSuite = s.reference;
    st.controlSuite = s.control;
    st.basicSuite = host.Basic();
    auto section = std::make_unique<daub::SectionRecord>();
    section->caption = "Toning";
    auto filter = std::make_unique<daub::FilterEntry>();
    filter->name = "Foliage";
    section->filters.push_back(std::move(filter));
    st.sections.push_back(std::move(section));
    st.sectionFilterCounts.push_back(1);
    st.sectionCount = 1;
    st.currentSectionIndex = 0;
    st.currentFilterIndex = 0;
    host.OpenDocument(Photo(), "photo");
  }
  void TearDown() override {
    if (window) window->DestroyNow();
    window = nullptr;
    kittest::Pump();
    daub::HostState() = daub::PaletteHostState();
    delete wxConfigBase::Set(nullptr);
    fs::remove_all(root);
    Localizer::Destroy();
    kittest::Pump();
  }

  standin::Recorder recorder;
  AutomationHost host{&recorder};
  fs::path root;
  wxFileConfig* prefs = nullptr;
  daub::DaubTool* window = nullptr;
};

TEST_P(ApplyAsLayer, KeepsOrMergesThePaintedEffect) {
  const ApplyCase& c = GetParam();
  if (c.preference) prefs->Write("Apply", *c.preference);
  daub::HostState().limitedHost = c.limited;
  // The working layers as a filter run leaves them: the effect (here the photo inverted) on the
  // layer the filter ran on, then painted in over a rectangle (through a mask on a full host, by
  // erasing the unfiltered copy above it on a limited one).
  daub::LayerSequences sequences(daubtest::AcquireSuites(host), c.limited);
  ASSERT_EQ(0, sequences.PrepareLayers("Foliage", false));
  standin::AutoDocument& doc = *host.Current();
  ASSERT_EQ(c.limited ? 4u : 2u, doc.layers.size()) << AutomationHost::Describe(doc);
  const Image original = doc.layers[0].pixels;
  standin::AutoLayer& filtered = doc.layers[size_t(doc.target)];
  ASSERT_EQ(c.limited ? "Foliage 2" : "Foliage *", filtered.name);
  Image effect = filtered.pixels;
  for (size_t p = 0; p < 3; ++p)
    for (uint8_t& b : effect.planes[p].bytes()) b = uint8_t(255 - b);
  filtered.pixels = effect;
  ASSERT_EQ(0, sequences.EnterPaintMode("Foliage"));
  ASSERT_TRUE(host.UserPaints(kX0, kY0, kX1 - kX0, kY1 - kY0));
  // What the user sees: the effect where it was painted in, the photo elsewhere.
  Image seen = original;
  for (size_t p = 0; p < 3; ++p)
    for (int32_t y = kY0; y < kY1; ++y)
      for (int32_t x = kX0; x < kX1; ++x) seen.planes[p].Set(x, y, effect.planes[p].At(x, y));

  window = new daub::DaubTool(nullptr, host.Basic(), daub::HostCallbacks(), {}, {});
  window->SetState(daub::kStatePainting);
  {
    AutomationHost::PluginCall click(&host);
    wxCommandEvent press(wxEVT_COMMAND_BUTTON_CLICKED, daub::kIdApply);
    wxWindow* apply = window->GetToolButton(daub::kIdApply);
    press.SetEventObject(apply);
    apply->GetEventHandler()->ProcessEvent(press);
  }
  EXPECT_EQ(daub::kStateIdle, window->GetState());

  const standin::AutoDocument& after = *host.Current();
  auto expectColours = [&](const Image& got, const Image& want, const char* what) {
    for (size_t p = 0; p < 3; ++p)
      EXPECT_TRUE(got.planes[p] == want.planes[p]) << what << ", plane " << p;
  };
  if (c.separate) {
    ASSERT_EQ(2u, after.layers.size()) << AutomationHost::Describe(after);
    EXPECT_EQ("Background", after.layers[0].name);
    EXPECT_TRUE(after.layers[0].pixels == original) << "the photo's layer is untouched";
    EXPECT_EQ("Foliage", after.layers[1].name);
    if (c.limited) {
      EXPECT_FALSE(after.layers[1].mask);
      expectColours(after.layers[1].pixels, seen, "the new layer holds the effect where it was painted in");
    } else {
      EXPECT_TRUE(after.layers[1].pixels == effect) << "the new layer holds the whole effect";
      ASSERT_TRUE(after.layers[1].mask);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
          EXPECT_EQ(Inside(x, y) ? 255 : 0, after.layers[1].mask->At(x, y)) << "mask at " << x << "," << y;
    }
  } else {
    ASSERT_EQ(1u, after.layers.size()) << AutomationHost::Describe(after);
    EXPECT_EQ("Background", after.layers[0].name);
    expectColours(after.layers[0].pixels, seen, "the photo holds the effect where it was painted in");
  }
  // What the user sees is the same either way.
  const Image composite = host.Composite();
  for (size_t p = 0; p < 3; ++p) EXPECT_TRUE(composite.planes[p] == seen.planes[p]) << "plane " << p;
}

INSTANTIATE_TEST_SUITE_P(Preference, ApplyAsLayer,
                         ::testing::Values(ApplyCase{"Unset", false, std::nullopt, true},
                                           ApplyCase{"On", false, 1L, true}, ApplyCase{"Off", false, 0L, false},
                                           ApplyCase{"LimitedHostUnset", true, std::nullopt, true},
                                           ApplyCase{"LimitedHostOff", true, 0L, false}),
                         [](const ::testing::TestParamInfo<ApplyCase>& info) { return info.param.name; });

}  // namespace

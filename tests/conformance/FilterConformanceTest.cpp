// What every filter with per-level loop members must do, checked through the class itself: each
// of its six loop members (8 and 16 bits at the portable, SSE and SSE2 levels) writes the same
// bytes, an input cut into a grid of tiles gives what one tile gives, rows split over threads give
// what one thread gives, every pixel of the rectangle is written (no stale pixel), Filter writes
// what the member of the level in force writes, and unsupported depths answer 83.
//
// A filter joins with one line in kFilters (and `friend struct LoopMemberAccess;` in its class).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConformanceHost.h"
#include "LoopMembers.h"
#include "PointTestImages.h"
#include "ipmModule.h"

#include "BWConversion.h"
#include "BrillianceWarmth.h"
#include "BurntSienna.h"
#include "ColorStylizer.h"
#include "Colorize.h"
#include "ClassicalSoftFocus.h"
#include "ContrastColorRange.h"
#include "ContrastOnly.h"
#include "DarkenLightenCenter.h"
#include "DetailStylizer.h"
#include "EnVogue.h"
#include "Flux.h"
#include "Duplex.h"
#include "DynamicSkinSoftener.h"
#include "FilmTypes.h"
#include "Fog.h"
#include "Foliage.h"
#include "Glamour.h"
#include "Grain.h"
#include "Highkey.h"
#include "IndianSummer.h"
#include "InfraredFilm.h"
#include "InfraredThermalCamera.h"
#include "Ink.h"
#include "Lowkey.h"
#include "Midnight.h"
#include "MondayMorning.h"
#include "OldPhoto.h"
#include "PaperToner.h"
#include "Pastel.h"
#include "PhotoStylizer.h"
#include "Polarization.h"
#include "PolaroidTransfer.h"
#include "ProContrast.h"
#include "Reflector.h"
#include "RemoveColorCast.h"
#include "SaturationStylizer.h"
#include "SelectiveContrast.h"
#include "SkylightFilter.h"
#include "Solarization.h"
#include "Sunshine.h"
#include "Vignette.h"
#include "BiColorFilter.h"
#include "BiColorUserDefined.h"
#include "Graduated.h"
#include "GraduatedFog.h"
#include "GraduatedNeutralDensity.h"
#include "GraduatedUserDefined.h"
#include "VignetteBlur.h"
#include "WhiteNeutralizer.h"

namespace {

using conformance::ConformanceHost;
using pointtest::ExpectLevelsAndTilesAgree;
using pointtest::TestImage;
using Settings = std::map<std::string, int>;

struct FilterCase {
  const char* id;
  ipmFilterFactory factory;
  int (*member)(ipmFilter* filter, int32_t level, IPM_CALL_FILTER* call);
  Settings away;  // a second setting, away from the defaults, checked as well
  bool gridInput = true;    // false: the filter's host blur needs each input row in one tile
  bool wholeImage = false;  // true: ... and a rectangle inside the image: runs cover the image
};

template <class F>
FilterCase Of(const char* id, Settings away = {}, bool gridInput = true, bool wholeImage = false) {
  return {id, &F::Create,
          [](ipmFilter* f, int32_t level, IPM_CALL_FILTER* call) {
            return LoopMemberAccess::Run(static_cast<F*>(f), level, call);
          },
          std::move(away), gridInput, wholeImage};
}

// A positional filter that blurs a scratch image through the host.
template <class F>
FilterCase OfHostBlurred(const char* id, Settings away) {
  return Of<F>(id, std::move(away), false, true);
}

const std::vector<FilterCase>& Filters() {
  static const std::vector<FilterCase> filters = {
      Of<Foliage>("lup3::Foliage", {{"slider1val", 90}, {"popup", 2}}),
      Of<WhiteNeutralizer>("lup3::WhiteNeutralizer", {{"slider1val", 80}, {"slider2val", 70}, {"slider1adv", 40}}),
      Of<Solarization>("lup3::Solarization", {{"slider1val", 80}, {"slider2val", 20}, {"popup", 9}}),
      Of<SkylightFilter>("lup3::SkylightFilter", {{"slider1val", 100}}),
      Of<RemoveColorCast>("lup3::RemoveColorCast", {{"slider1val", 80}, {"slider2val", 90}}),
      Of<Polarization>("lup3::Polarization", {{"slider1val", 170}, {"slider2val", 30}, {"slider2adv", 10}}),
      Of<SaturationStylizer>("lup3::SaturationStylizer", {{"LUPTab", 1}}),
      Of<ProContrast>("lup3::ProContrast", {{"slider1val", 80}, {"slider2val", 10}}),
      Of<PhotoStylizer>("lup3::PhotoStylizer", {{"LUPTab", 2}}),
      Of<PaperToner>("lup3::PaperToner", {{"LUPTab", 3}}),
      Of<Ink>("lup3::Ink", {{"LUPTab", 1}}),
      Of<DarkenLightenCenter>("lup3::DarkenLightenCenter", {{"slider3val", 80}, {"slider1val", 20}, {"popup", 1}}),
      Of<GraduatedNeutralDensity>("lup3::GraduatedNeutralDensity", {{"slider1val", 75}, {"slider3val", 40}, {"slider1adv", 30}}),
      Of<Graduated>("lup3::GraduatedFilters", {{"slider1val", 140}, {"popup", 17}, {"slider2adv", 30}}),
      Of<BiColorFilter>("lup3::BiColorFilters", {{"slider2val", 70}, {"popup", 7}, {"slider1adv", 60}}),
      Of<GraduatedUserDefined>("lup3::GraduatedUserDefined", {{"slider1val", 120}, {"slider2val", 70}, {"slider1adv", 40}}),
      Of<BiColorUserDefined>("lup3::BiColorUserDefined", {{"slider1val", 250}, {"slider4val", 90}, {"slider2adv", 50}}),
      // The other positional filters blur a scratch image through the host, whose blur reads each
      // input row from one tile and refuses a rectangle reaching outside the image.
      OfHostBlurred<InfraredThermalCamera>("lup3::InfraredThermalCamera", {{"slider1val", 90}, {"slider3val", 40}}),
      OfHostBlurred<Reflector>("lup3::ReflectorEffects", {{"slider1val", 80}, {"slider2val", 30}, {"popup", 1}}),
      OfHostBlurred<GraduatedFog>("lup3::GraduatedFog", {{"slider1val", 100}, {"popup", 1}, {"slider2adv", 60}}),
      OfHostBlurred<Vignette>("lup3::Vignette", {{"slider1val", 150}, {"slider3val", 40}, {"popup", 2}}),
      OfHostBlurred<VignetteBlur>("lup3::VignetteBlur", {{"slider1val", 70}, {"slider3val", 30}, {"blurpopup", 1}}),
      Of<IndianSummer>("lup3::IndianSummer", {{"slider1val", 90}, {"popup", 1}}),
      Of<ContrastOnly>("lup3::ContrastOnly", {{"slider1val", 80}, {"slider3val", 100}, {"slider1adv", 40}}),
      Of<ContrastColorRange>("lup3::ContrastColorRange", {{"slider1val", 200}, {"slider2val", 200}, {"slider3val", -40}}),
      Of<ColorStylizer>("lup3::ColorStylizer", {{"slider1val", 90}, {"slider1adv", 70}, {"slider2adv", 30}}),
      Of<BrillianceWarmth>("lup3::BrillianceWarmth", {{"slider1val", 90}, {"slider2val", 100}}),
      Of<Colorize>("lup3::Colorize", {{"popup", 5}, {"slider1val", 90}, {"slider1adv", 30}}),
      Of<BWConversion>("lup3::BWConversion", {{"LUPTab", 2}, {"slider1valDC", 200}, {"slider2adv", 40}}),
      Of<BurntSienna>("lup3::BurntSienna", {{"slider1val", 80}, {"slider2val", 10}, {"slider1adv", 60}}),
      // The film filters build and blur grain layers of their own over each call's rectangle.
      Of<FilmType>("lup3::FilmEffectsFT",
                   {{"opacitymidtones", 60}, {"graintype", 3}, {"sensitivityred", 40}, {"contrastslider", 30}}),
      Of<FilmType_CrossBal>("lup3::CrossBalanceFT", {{"strength", 60}, {"opacityshadows", 50}}),
      Of<FilmType_CrossProc>("lup3::CrossProcessingFT", {{"gammaslider", 26}, {"opacityhilights", 70}, {"slider1adv", 40}}),
      // The soft-glow filters blur their input through the host's linear blur.
      Of<Pastel>("lup3::Pastel", {{"slider1val", 20}, {"slider3val", 90}, {"popup", 2}}, false),
      Of<OldPhoto>("lup3::OldPhoto", {{"slider2val", 90}, {"popup", 12}, {"slider1adv", 60}}, false),
      Of<MondayMorning>("lup3::MondayMorning", {{"slider1val", 70}, {"slider2val", 100}, {"popup", 3}}, false),
      Of<Glamour>("lup3::GlamourGlow", {{"slider1val", 90}, {"slider2val", 60}, {"slider3val", -70}, {"slider1adv", 30}}, false),
      Of<Fog>("lup3::Fog", {{"slider1val", 80}, {"popup", 2}, {"slider2adv", 50}}, false),
      Of<DynamicSkinSoftener>("lup3::DynamicSkinSoftener", {{"slider1val", 95}, {"slider2val", 100}, {"slider4val", 60}}, false),
      Of<Duplex>("lup3::Duplex", {{"slider1val", 90}, {"slider2val", 100}, {"slider3val", 10}, {"slider1adv", 40}}, false),
      Of<ClassicalSoftFocus>("lup3::ClassicalSoftFocus", {{"popup", 6}, {"slider1val", 100}, {"slider3val", -50}}, false),
      Of<Midnight>("lup3::Midnight", {{"colorstylecombobox", 3}, {"slider4val", 100}, {"slider2adv", 40}}, false),
      Of<Lowkey>("lup3::LowKey", {{"slider1val", 100}, {"slider3val", 0}, {"slider1adv", 70}}, false),
      Of<Highkey>("lup3::HighKey", {{"slider1val", 100}, {"slider2val", 100}, {"slider2adv", 0}}, false),
      // Infrared Film blurs only for its glow method (2); the others read the input alone.
      Of<InfraredFilm>("lup3::InfraredFilm", {{"popup", 2}, {"slider3val", 90}, {"slider1adv", 30}}, false),
      // Dozeza Doduvoza blurs its input through the host's linear blur.
      Of<DetailStylizer>("lup3::DetailStylizer", {{"LUPTab", 3}, {"popupWL", 3}, {"slider1valWL", 80}}, false),
      // Flux blurs its input through the host's Gaussian blur; Du Vovad blurs a scratch image of
      // its own, whose dither follows each call's rectangle.
      Of<Flux>("lup3::Flux", {{"popup", 4}, {"slider1val", 80}, {"slider2val", 100}}, false),
      Of<EnVogue>("lup3::BleachBypass", {{"slider2val", 0}, {"slider4val", 100}, {"slider1adv", 60}, {"slider2adv", 30}}),
      // Sunshine blurs its own prefiltered copy, so its input may come in a grid of tiles.
      Of<Sunshine>("lup3::Sunshine", {{"popupA", 1}, {"popupB", 0}, {"slider3val", 7}, {"slider7val", 100}}),
      // The texture filters blur their input through the host's real blur.
      Of<Grain>("lup3::FilmGrain", {{"slider4val", 60}, {"popup", 3}, {"slider1adv", 30}}, false),
      Of<SelectiveContrast>("lup3::TonalContrast", {{"slider1val", -40}, {"slider3val", 90}, {"popup", 0}, {"slider2adv", 60}}, false),
      Of<PolaroidTransfer>("lup3::PolaroidTransfer", {{"slider1val", 20}, {"slider6val", 60}, {"slider2adv", 40}}, false),
  };
  return filters;
}

// A filter of the case over its own host: defaults written, settings over them, PreFilter run
// over a picture of the input's size.
struct Instance {
  Instance(const FilterCase& c, const Settings& settings) : filter(c.factory(host.get())), member(c.member) {
    filter->GetDefaultParameters();
    for (const auto& [name, value] : settings) host.ints[name] = value;
    TestImage picture(157, 83, 1);
    picture.FillRandom(5);
    IPM_CALL_PREFILTER call{picture.get(), 1.0, 1, 0, 1, 0, 0};
    prefilter = filter->PreFilter(&call);
  }
  pointtest::RunMember Members() {
    return [this](int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect) {
      IPM_CALL_FILTER call{in, out, rect, 1.0, 4, 0};
      return member(filter.get(), level, &call);
    };
  }
  ConformanceHost host;
  std::unique_ptr<ipmFilter> filter;
  int (*member)(ipmFilter*, int32_t, IPM_CALL_FILTER*);
  int prefilter = -1;
};

class FilterConformance : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterConformance, EveryMemberTilingAndThreadCountWritesTheSameBytes) {
  for (const Settings& settings : {Settings{}, GetParam().away}) {
    SCOPED_TRACE(settings.empty() ? "defaults" : "away from the defaults");
    Instance f(GetParam(), settings);
    ASSERT_EQ(0, f.prefilter);
    ExpectLevelsAndTilesAgree(f.Members(), settings.empty() ? 20261213u : 7u, GetParam().gridInput,
                              GetParam().wholeImage);
  }
}

TEST_P(FilterConformance, FilterWritesWhatTheMemberOfItsLevelWrites) {
  Instance f(GetParam(), GetParam().away);
  ASSERT_EQ(0, f.prefilter);
  const tavRect rect{3, 2, 40, 17};
  for (int32_t bytes : {1, 2}) {
    TestImage in(50, 21, bytes), viaFilter(50, 21, bytes), viaMember(50, 21, bytes);
    in.FillRandom(uint32_t(11 + bytes));
    IPM_CALL_FILTER call{in.get(), viaFilter.get(), rect, 1.0, 4, 0};
    ASSERT_EQ(0, f.filter->Filter(&call));
    ASSERT_EQ(0, f.Members()(GetImplementationLevel(), in.get(), viaMember.get(), rect));
    EXPECT_EQ(viaMember.Bytes(), viaFilter.Bytes()) << (bytes == 1 ? "8-bit" : "16-bit");
  }
}

TEST_P(FilterConformance, UnsupportedDepthsAnswer83) {
  Instance f(GetParam(), {});
  _tavImage grey{};
  grey.channels = 1;
  grey.bitsPerPixel = 8;
  TestImage rgb(4, 4, 1);
  IPM_CALL_FILTER greyToGrey{&grey, &grey, {0, 0, 4, 4}, 1.0, 4, 0};
  IPM_CALL_FILTER rgbToGrey{rgb.get(), &grey, {0, 0, 4, 4}, 1.0, 4, 0};
  EXPECT_EQ(83, f.filter->Filter(&greyToGrey));
  EXPECT_EQ(83, f.filter->Filter(&rgbToGrey));
}

// Scripts and stored handles can hold any value: each int parameter a filter writes as a default,
// set in turn far outside its panel's range, still gives a run that succeeds. (Built with the
// undefined-behaviour sanitizer, this is the sweep that shows no arithmetic overflows.)
TEST_P(FilterConformance, AbsurdSettingsRunWithoutHarm) {
  const int32_t kAbsurd[] = {INT32_MIN, -1000000, -1, 1000000, INT32_MAX};
  std::vector<std::string> names;
  {
    const Instance probe(GetParam(), {});
    for (const auto& entry : probe.host.ints) names.push_back(entry.first);
  }
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    for (int32_t v : kAbsurd) {
      SCOPED_TRACE(name + " = " + std::to_string(v));
      Instance f(GetParam(), {{name, v}});
      EXPECT_EQ(0, f.prefilter);
      for (int32_t bytes : {1, 2}) {
        TestImage in(9, 5, bytes), out(9, 5, bytes);
        in.FillRandom(3);
        IPM_CALL_FILTER call{in.get(), out.get(), {0, 0, 9, 5}, 1.0, 4, 0};
        EXPECT_EQ(0, f.filter->Filter(&call));
      }
    }
  }
}

// The same sweep over every filter the module registers, whatever its family: each int parameter
// it writes as a default, set in turn far outside any panel's range, gives a run that returns.
TEST(EveryRegisteredFilter, AbsurdSettingsRunWithoutHarm) {
  const int32_t kAbsurd[] = {INT32_MIN, -1000000, -1, 1000000, INT32_MAX};
  int filters = 0;
  for (const ipmFilterNode* node = ipmGetModuleInfo()->filters; node; node = node->next) {
    SCOPED_TRACE(node->classId);
    ++filters;
    std::vector<std::string> names;
    {
      ConformanceHost host;
      std::unique_ptr<ipmFilter> probe(node->factory(host.get()));
      ASSERT_NE(nullptr, probe);
      probe->GetDefaultParameters();
      for (const auto& entry : host.ints) names.push_back(entry.first);
    }
    for (const std::string& name : names) {
      for (int32_t v : kAbsurd) {
        SCOPED_TRACE(name + " = " + std::to_string(v));
        ConformanceHost host;
        std::unique_ptr<ipmFilter> filter(node->factory(host.get()));
        filter->GetDefaultParameters();
        host.ints[name] = v;
        TestImage picture(24, 16, 1);
        picture.FillRandom(5);
        IPM_CALL_PREFILTER pre{picture.get(), 1.0, 1, 0, 1, 0, 0};
        filter->PreFilter(&pre);
        for (int32_t bytes : {1, 2}) {
          TestImage in(24, 16, bytes), out(24, 16, bytes);
          in.FillRandom(3);
          IPM_CALL_FILTER call{in.get(), out.get(), {0, 0, 24, 16}, 1.0, 4, 0};
          filter->Filter(&call);
        }
      }
    }
  }
  EXPECT_GT(filters, 11);
}

// The list indices a panel description offers: for each name, the number of items or pages of the
// combo boxes and tabs that carry it.
std::map<std::string, int32_t> PanelLists(const std::string& xml) {
  std::map<std::string, int32_t> lists;
  auto nameIn = [](const std::string& tag) {
    const size_t at = tag.find(" name=\"");
    if (at == std::string::npos) return std::string();
    const size_t from = at + 7;
    return tag.substr(from, tag.find('"', from) - from);
  };
  for (size_t at = xml.find("<combobox"); at != std::string::npos; at = xml.find("<combobox", at + 1)) {
    const size_t end = xml.find("</combobox>", at);
    for (size_t item = xml.find("item ", at); item < end; item = xml.find("item ", item + 1)) {
      const std::string name = nameIn(xml.substr(item, xml.find('>', item) - item));
      if (!name.empty()) ++lists[name];
    }
  }
  for (size_t at = xml.find("<tab "); at != std::string::npos; at = xml.find("<tab ", at + 1)) {
    const std::string name = nameIn(xml.substr(at, xml.find('>', at) - at));
    int32_t pages = 0;
    int depth = 0;
    for (size_t t = xml.find("<tab", at + 1); t != std::string::npos; t = xml.find("<", t + 1)) {
      if (xml.compare(t, 9, "<tabpage>") == 0 || xml.compare(t, 9, "<tabpage ") == 0) {
        if (depth == 0) ++pages;
      } else if (xml.compare(t, 5, "<tab ") == 0 || xml.compare(t, 5, "<tab>") == 0) {
        ++depth;
      } else if (xml.compare(t, 6, "</tab>") == 0) {
        if (depth-- == 0) break;
      }
    }
    if (!name.empty() && pages > 0) lists[name] = std::max(lists[name], pages);
  }
  return lists;
}

// A stored list index reaches a filter as stored: for an index outside its list (just past either
// end, or far away) every filter still writes every pixel of the requested rectangle, by its own
// rule for the index or by writing its input through, so an output that held something else
// before comes out the same.
TEST(EveryRegisteredFilter, ListIndicesOutsideTheirListsWriteEveryPixel) {
  int lists = 0;
  for (const ipmFilterNode* node = ipmGetModuleInfo()->filters; node; node = node->next) {
    SCOPED_TRACE(node->classId);
    std::map<std::string, int32_t> names;
    {
      ConformanceHost host;
      std::unique_ptr<ipmFilter> probe(node->factory(host.get()));
      ASSERT_NE(nullptr, probe);
      IPM_CALL_GETUIDESCRIPTION ui{nullptr};
      if (probe->GetUIDescription(&ui) == 0 && ui.text) names = PanelLists(ui.text);
    }
    for (const auto& [name, count] : names) {
      ++lists;
      for (int32_t v : {int32_t(-1), count, count + 1, count + 7, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(name + " = " + std::to_string(v));
        ConformanceHost host;
        std::unique_ptr<ipmFilter> filter(node->factory(host.get()));
        filter->GetDefaultParameters();
        host.ints[name] = v;
        TestImage in(24, 16, 1);
        in.FillRandom(5);
        IPM_CALL_PREFILTER pre{in.get(), 1.0, 1, 0, 1, 0, 0};
        filter->PreFilter(&pre);
        TestImage zeros(24, 16, 1, 1, 1, 0, 0, 0x00), ones(24, 16, 1, 1, 1, 0, 0, 0xFF);
        for (TestImage* out : {&zeros, &ones}) {
          IPM_CALL_FILTER call{in.get(), out->get(), {0, 0, 24, 16}, 1.0, 4, 0};
          EXPECT_EQ(0, filter->Filter(&call));
        }
        EXPECT_EQ(zeros.Pixels({0, 0, 24, 16}), ones.Pixels({0, 0, 24, 16}));
      }
    }
  }
  EXPECT_GT(lists, 20);
}

std::string CaseName(const testing::TestParamInfo<FilterCase>& info) {
  const std::string id = info.param.id;
  return id.substr(id.find(':') + 2);
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterConformance, testing::ValuesIn(Filters()), CaseName);

}  // namespace

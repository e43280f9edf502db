// The automation host as a palette reaches it: suites by name, descriptors and references through
// the C suites, the document model's events with undo, Get answers, notifier delivery and the
// recorder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "pl/types.h"
#include "standin/automation/automation_host.h"
#include "standin/colour.h"

namespace standin {
namespace {

using pl::FourCC;

class AutomationHostTest : public ::testing::Test {
 protected:
  AutomationHostTest() : host(&recorder) {
    const void* p = nullptr;
    EXPECT_EQ(0, host.Basic()->AcquireSuite(kActionDescriptorSuiteName, 2, &p));
    ds = static_cast<const ActionDescriptorSuite*>(p);
    EXPECT_EQ(0, host.Basic()->AcquireSuite(kActionReferenceSuiteName, 2, &p));
    rs = static_cast<const ActionReferenceSuite*>(p);
    EXPECT_EQ(0, host.Basic()->AcquireSuite(kActionControlSuiteName, 2, &p));
    cs = static_cast<const ActionControlSuite*>(p);
    Image image = Image::Make(4, 2, 8, kPlColourRGB, false);
    for (Plane& plane : image.planes) plane.bytes().assign(plane.bytes().size(), 100);
    host.OpenDocument(image, "photo");
  }

  // Plays through the control suite, as a palette does, and frees everything it made.
  int16_t Play(uint32_t event, const std::function<void(PlActionDescriptor)>& fill = nullptr) {
    PlActionDescriptor d = nullptr;
    if (fill) {
      EXPECT_EQ(0, ds->Make(&d));
      fill(d);
    }
    PlActionDescriptor result = nullptr;
    const int16_t status = cs->Play(&result, event, d, kPlDialogSilent);
    if (result) ds->Free(result);
    if (d) ds->Free(d);
    return status;
  }
  void PutRef(PlActionDescriptor d, const std::function<void(PlActionReference)>& fill, uint32_t key = FourCC("null")) {
    PlActionReference r = nullptr;
    ASSERT_EQ(0, rs->Make(&r));
    fill(r);
    ASSERT_EQ(0, ds->PutReference(d, key, r));
    ASSERT_EQ(0, rs->Free(r));
  }
  std::string Doc() { return AutomationHost::Describe(*host.Current()); }

  Recorder recorder;
  AutomationHost host;
  const ActionDescriptorSuite* ds = nullptr;
  const ActionReferenceSuite* rs = nullptr;
  const ActionControlSuite* cs = nullptr;
};

TEST_F(AutomationHostTest, SuitesAreFoundByNameAndVersionAndReleasesOfUnheldSuitesAreTolerated) {
  const void* p = nullptr;
  EXPECT_EQ(0, host.Basic()->AcquireSuite(kHandleSuiteName, 1, &p));
  EXPECT_NE(nullptr, p);
  EXPECT_EQ(kPlErrSuiteMissing, host.Basic()->AcquireSuite(kActionControlSuiteName, 1, &p));
  EXPECT_EQ(nullptr, p);
  host.Knobs().offerHandleSuite = false;
  EXPECT_EQ(kPlErrSuiteMissing, host.Basic()->AcquireSuite(kHandleSuiteName, 1, &p));

  EXPECT_EQ(0, host.Basic()->ReleaseSuite(kActionControlSuiteName, 2));
  EXPECT_EQ(0, host.Basic()->ReleaseSuite(kActionControlSuiteName, 2));  // never held twice
  EXPECT_EQ(1, host.UnacquiredReleases());
  EXPECT_EQ(0, host.HeldSuites()[std::string(kActionControlSuiteName) + " v2"]);
  EXPECT_TRUE(host.Basic()->IsEqual("Do It", "Do It"));
  EXPECT_FALSE(host.Basic()->IsEqual("Do It", "do it"));
}

TEST_F(AutomationHostTest, DescriptorsRoundTripEveryTypeAndGetStringCutsAtTheBuffer) {
  PlActionDescriptor d = nullptr, inner = nullptr, back = nullptr;
  ASSERT_EQ(0, ds->Make(&d));
  ASSERT_EQ(0, ds->Make(&inner));
  ASSERT_EQ(0, ds->PutInteger(inner, FourCC("VrsM"), 2));
  ASSERT_EQ(0, ds->PutInteger(d, FourCC("dRes"), 1));
  ASSERT_EQ(0, ds->PutString(d, FourCC("P001"), "str:SelectedFilter=lup3::Vignette"));
  ASSERT_EQ(0, ds->PutUnitFloat(d, FourCC("Opct"), FourCC("#Prc"), 100));
  ASSERT_EQ(0, ds->PutBoolean(d, FourCC("Aply"), true));
  ASSERT_EQ(0, ds->PutObject(d, FourCC("HstV"), FourCC("HstV"), inner));
  ASSERT_EQ(0, ds->PutEnumerated(d, FourCC("Usng"), FourCC("FlCn"), FourCC("Wht ")));
  ASSERT_EQ(0, ds->PutInteger(d, FourCC("dRes"), 4));  // re-put replaces in place

  uint32_t count = 0, key = 0, type = 0, cls = 0, unit = 0, ev = 0;
  ASSERT_EQ(0, ds->GetCount(d, &count));
  EXPECT_EQ(6u, count);
  ASSERT_EQ(0, ds->GetKey(d, 0, &key));
  EXPECT_EQ(FourCC("dRes"), key);
  int32_t i = 0;
  ASSERT_EQ(0, ds->GetInteger(d, FourCC("dRes"), &i));
  EXPECT_EQ(4, i);
  char text[8];
  ASSERT_EQ(0, ds->GetString(d, FourCC("P001"), text, sizeof text));
  EXPECT_STREQ("str:Sel", text);
  double v = 0;
  ASSERT_EQ(0, ds->GetUnitFloat(d, FourCC("Opct"), &unit, &v));
  EXPECT_EQ(FourCC("#Prc"), unit);
  EXPECT_EQ(100.0, v);
  ASSERT_EQ(0, ds->GetType(d, FourCC("HstV"), &type));
  EXPECT_EQ(FourCC("Objc"), type);
  ASSERT_EQ(0, ds->GetObject(d, FourCC("HstV"), &cls, &back));
  ASSERT_EQ(0, ds->GetInteger(back, FourCC("VrsM"), &i));
  EXPECT_EQ(2, i);
  ASSERT_EQ(0, ds->GetEnumerated(d, FourCC("Usng"), &type, &ev));
  EXPECT_EQ(FourCC("Wht "), ev);
  EXPECT_EQ(kAutoErrMissingKey, ds->GetInteger(d, FourCC("none"), &i));
  EXPECT_EQ(kAutoErrWrongType, ds->GetInteger(d, FourCC("P001"), &i));
  EXPECT_EQ(3, host.LiveDescriptors());
  for (PlActionDescriptor x : {d, inner, back}) EXPECT_EQ(0, ds->Free(x));
  EXPECT_EQ(kAutoErrBadObject, ds->Free(d));
  EXPECT_EQ(0, host.LiveDescriptors());
}

TEST_F(AutomationHostTest, LayerEventsChangeTheDocumentAndUndoRestoresEachStep) {
  const std::string start = Doc();
  EXPECT_EQ("Background* | channel composite tool none fg 0,0,0 bg 255,255,255", start);

  EXPECT_EQ(0, Play(FourCC("Dplc"), [&](PlActionDescriptor d) {
    PutRef(d, [&](PlActionReference r) { rs->PutEnumerated(r, FourCC("Lyr "), FourCC("Ordn"), FourCC("Trgt")); });
  }));
  EXPECT_EQ(0, Play(FourCC("setd"), [&](PlActionDescriptor d) {
    PutRef(d, [&](PlActionReference r) { rs->PutEnumerated(r, FourCC("Lyr "), FourCC("Ordn"), FourCC("Trgt")); });
    PlActionDescriptor to = nullptr;
    ds->Make(&to);
    ds->PutString(to, FourCC("Nm  "), "Vignette *");
    ds->PutObject(d, FourCC("T   "), FourCC("Lyr "), to);
    ds->Free(to);
  }));
  EXPECT_EQ(0, Play(FourCC("Mk  "), [&](PlActionDescriptor d) {
    ds->PutClass(d, FourCC("Nw  "), FourCC("Chnl"));
    PutRef(d, [&](PlActionReference r) { rs->PutEnumerated(r, FourCC("Chnl"), FourCC("Chnl"), FourCC("Msk ")); },
           FourCC("At  "));
    ds->PutEnumerated(d, FourCC("Usng"), FourCC("UsrM"), FourCC("HdAl"));
  }));
  EXPECT_EQ(0, Play(FourCC("slct"), [&](PlActionDescriptor d) {
    PutRef(d, [&](PlActionReference r) { rs->PutEnumerated(r, FourCC("Chnl"), FourCC("Chnl"), FourCC("Msk ")); });
    ds->PutBoolean(d, FourCC("MkVs"), false);
  }));
  EXPECT_EQ(0, Play(FourCC("slct"), [&](PlActionDescriptor d) {
    PutRef(d, [&](PlActionReference r) { rs->PutClass(r, FourCC("PbTl")); });
  }));
  EXPECT_EQ("Background, Vignette *[mask]* | channel mask tool 'PbTl' fg 0,0,0 bg 255,255,255", Doc());
  EXPECT_EQ(0, host.Current()->layers[1].mask->At(0, 0));  // hide all

  EXPECT_EQ(0, Play(FourCC("Fl  "), [&](PlActionDescriptor d) {
    ds->PutEnumerated(d, FourCC("Usng"), FourCC("FlCn"), FourCC("Wht "));
    ds->PutUnitFloat(d, FourCC("Opct"), FourCC("#Prc"), 100);
    ds->PutEnumerated(d, FourCC("Md  "), FourCC("BlnM"), FourCC("Nrml"));
  }));
  EXPECT_EQ(255, host.Current()->layers[1].mask->At(3, 1));  // the mask, not the pixels, was filled
  EXPECT_EQ(100, host.Current()->layers[1].pixels.planes[0].At(3, 1));

  // A second mask is refused and changes nothing, not even the history.
  const size_t history = host.Current()->undo.size();
  EXPECT_EQ(kAutoErrRefused, Play(FourCC("Mk  "), [&](PlActionDescriptor d) {
    ds->PutClass(d, FourCC("Nw  "), FourCC("Chnl"));
  }));
  EXPECT_EQ(history, host.Current()->undo.size());

  EXPECT_EQ(0, Play(FourCC("Mrg2")));
  EXPECT_EQ("Background* | channel composite tool 'PbTl' fg 0,0,0 bg 255,255,255", Doc());
  for (int k = 0; k < 7; ++k) EXPECT_EQ(0, Play(FourCC("undo"))) << k;
  EXPECT_EQ(start, Doc());
  EXPECT_EQ(kAutoErrNoSuchObject, Play(FourCC("undo")));
}

TEST_F(AutomationHostTest, SelectByNameMoveDeleteAndMergeRefusal) {
  Play(FourCC("Mk  "), [&](PlActionDescriptor d) {
    PutRef(d, [&](PlActionReference r) { rs->PutClass(r, FourCC("Lyr ")); });
    ds->PutBoolean(d, host.StringID("below"), false);
  });
  Play(FourCC("Mk  "), [&](PlActionDescriptor d) {
    PutRef(d, [&](PlActionReference r) { rs->PutClass(r, FourCC("Lyr ")); });
  });
  EXPECT_EQ("Background, Layer 1, Layer 2* | channel composite tool none fg 0,0,0 bg 255,255,255", Doc());
  auto select = [&](const char* name) {
    return Play(FourCC("slct"), [&](PlActionDescriptor d) {
      PutRef(d, [&](PlActionReference r) { rs->PutName(r, FourCC("Lyr "), name); });
    });
  };
  EXPECT_EQ(kAutoErrNoSuchObject, select("Layer 9"));
  EXPECT_EQ(0, select("Layer 1"));
  EXPECT_EQ(0, Play(FourCC("move"), [&](PlActionDescriptor d) {
    PutRef(d, [&](PlActionReference r) { rs->PutEnumerated(r, FourCC("Lyr "), FourCC("Ordn"), FourCC("Frnt")); },
           FourCC("T   "));
  }));
  EXPECT_EQ("Background, Layer 2, Layer 1* | channel composite tool none fg 0,0,0 bg 255,255,255", Doc());
  host.Knobs().refuseMrg2Apply = true;
  EXPECT_EQ(kAutoErrRefused, Play(FourCC("Mrg2")));
  EXPECT_EQ(0, Play(FourCC("MrgL")));
  EXPECT_EQ(0, Play(FourCC("Dlt ")));
  EXPECT_EQ("Background* | channel composite tool none fg 0,0,0 bg 255,255,255", Doc());
  EXPECT_EQ(kAutoErrRefused, Play(FourCC("Dlt ")));  // the last layer stays
}

TEST_F(AutomationHostTest, GetOfTheApplicationFollowsTheHostLimitsKnob) {
  struct Case {
    HostLimits limits;
    int16_t status;
    const char* dump;
  } cases[] = {
      {{HostLimits::kVersion, false, 2}, 0, "{'HstV' Objc 'HstV' {'VrsM' intg 2}}"},
      {{HostLimits::kLimitedKey, true, 0}, 0, "{'lmtd' bool true}"},
      {{HostLimits::kFail, false, 0}, -1, nullptr},
  };
  for (const Case& c : cases) {
    host.Knobs().hostLimits = c.limits;
    PlActionReference r = nullptr;
    rs->Make(&r);
    rs->PutEnumerated(r, FourCC("capp"), FourCC("Ordn"), FourCC("Trgt"));
    PlActionDescriptor out = nullptr;
    EXPECT_EQ(c.status, cs->Get(&out, r));
    if (c.dump) {
      ASSERT_NE(nullptr, out);
      EXPECT_EQ(c.dump, OneLineDump(host.Desc(out)));
      ds->Free(out);
    } else {
      EXPECT_EQ(nullptr, out);
    }
    rs->Free(r);
  }
  EXPECT_EQ(0, host.LiveDescriptors());
  EXPECT_EQ(0, host.LiveReferences());
}

TEST_F(AutomationHostTest, StringIdsAreStableAndTurnBack) {
  uint32_t a = 0, b = 0;
  ASSERT_EQ(0, cs->StringIDToTypeID("lup3zurovivu", &a));
  ASSERT_EQ(0, cs->StringIDToTypeID("lup3zurovivu", &b));
  EXPECT_EQ(a, b);
  EXPECT_GE(a, 0x70000000u);
  char text[256];
  ASSERT_EQ(0, cs->TypeIDToStringID(a, text, sizeof text));
  EXPECT_STREQ("lup3zurovivu", text);
  ASSERT_EQ(0, cs->TypeIDToStringID(host.StringID("filterFX"), text, sizeof text));
  EXPECT_STREQ("filterFX", text);
  EXPECT_NE(0, cs->TypeIDToStringID(0x12345678u, text, sizeof text));
}

// Notifier that records what reached it and replays the filter from inside the call.
struct Seen {
  std::vector<std::string> events;
  const ActionDescriptorSuite* ds;
  const ActionControlSuite* cs;
};
Seen* g_seen = nullptr;

void RecordingNotifier(uint32_t event, PlActionDescriptor d, int32_t, void*) {
  g_seen->events.push_back(FourCCText(event));
  if (event == FourCC("GsnB")) {
    // The descriptor is the notifier's to change and replay.
    g_seen->ds->PutInteger(d, FourCC("dRes"), 4);
    PlActionDescriptor result = nullptr;
    g_seen->cs->Play(&result, FourCC("Fltr"), d, kPlDialogSilent);
    if (result) g_seen->ds->Free(result);
  }
}

TEST_F(AutomationHostTest, NotifiersHearDriverPlaysButNotTheirOwnNestedPlays) {
  Seen seen{{}, ds, cs};
  g_seen = &seen;
  host.SetFilter(FourCC("Fltr"), FakeFilter({5104}));
  int ref = 0;
  ASSERT_EQ(0, cs->AddNotify(&ref, FourCC("All "), RecordingNotifier, nullptr));
  host.Notify(FourCC("Ntfy"));
  host.Play(FourCC("GsnB"), nullptr, 0);
  EXPECT_EQ((std::vector<std::string>{"Ntfy", "GsnB"}), seen.events);
  const std::vector<std::string> plays = recorder.Lines("play");
  ASSERT_EQ(2u, plays.size());
  EXPECT_EQ("depth 1 'Fltr' {'dRes' intg 4} option 2 -> 0 result {'dRes' intg 5104}", plays[1]);

  host.Knobs().notifyNestedPlays = true;
  seen.events.clear();
  host.Play(FourCC("GsnB"), nullptr, 0);
  EXPECT_EQ((std::vector<std::string>{"GsnB", "Fltr"}), seen.events);

  ASSERT_EQ(0, cs->RemoveNotify(&ref, FourCC("All ")));
  EXPECT_NE(0, cs->RemoveNotify(&ref, FourCC("All ")));
  EXPECT_EQ(0, host.LiveDescriptors());
  g_seen = nullptr;
}

// A filter's play is notified with what the filter answered, as a recorded action holds it.
TEST_F(AutomationHostTest, AFiltersPlayIsNotifiedWithItsResult) {
  Seen seen{{}, ds, cs};
  g_seen = &seen;
  host.SetFilter(FourCC("Fltr"), FakeFilter({5102}));
  int ref = 0;
  ASSERT_EQ(0, cs->AddNotify(&ref, FourCC("All "), RecordingNotifier, nullptr));
  Descriptor played;
  played.Put(FourCC("P001"), Text{"str:SelectedFilter=lup3::Vignette"});
  host.Play(FourCC("Fltr"), &played, 1);
  EXPECT_EQ((std::vector<std::string>{"'Fltr' {'dRes' intg 5102; 'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"} "
                                      "option 1"}),
            recorder.Lines("notify"));
  ASSERT_EQ(0, cs->RemoveNotify(&ref, FourCC("All ")));
  EXPECT_EQ(0, host.LiveDescriptors());
  g_seen = nullptr;
}

TEST_F(AutomationHostTest, FakeFilterEchoesTheTextsAndAnswersItsReplies) {
  host.SetFilter(FourCC("Fltr"), FakeFilter({5102, 5104}));
  Descriptor played;
  played.Put(FourCC("dRes"), 1);
  played.Put(FourCC("P001"), Text{"str:SelectedFilter=lup3::Vignette"});
  played.Put(FourCC("Nm  "), Text{"not a parameter"});
  std::optional<Descriptor> result;
  EXPECT_EQ(0, host.Play(FourCC("Fltr"), &played, 1, &result));
  ASSERT_TRUE(result);
  EXPECT_EQ("{'dRes' intg 5102; 'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"}", OneLineDump(&*result));
  host.Play(FourCC("Fltr"), &played, 1, &result);
  host.Play(FourCC("Fltr"), &played, 1, &result);
  EXPECT_EQ(5104, result->GetInteger(FourCC("dRes")).value_or(0));
}

TEST_F(AutomationHostTest, ClosingAndOpeningDocumentsMovesTheCurrentOne) {
  Image other = Image::Make(2, 2, 16, kPlColourGrey, false);
  host.UserOpens(other, "second");
  EXPECT_EQ(1, host.CurrentIndex());
  EXPECT_EQ(16, host.Current()->layers[0].pixels.bits);  // the picture's depth and mode are kept
  EXPECT_EQ(kPlColourGrey, host.Current()->layers[0].pixels.colour);
  EXPECT_EQ(0, Play(FourCC("slct"), [&](PlActionDescriptor d) {
    PutRef(d, [&](PlActionReference r) { rs->PutOffset(r, FourCC("Dcmn"), -1); });
  }));
  EXPECT_EQ("photo", host.Current()->name);
  EXPECT_EQ(0, Play(FourCC("Cls ")));
  EXPECT_EQ("second", host.Current()->name);
  EXPECT_EQ(0, Play(FourCC("Cls ")));
  EXPECT_EQ(nullptr, host.Current());
  EXPECT_NE(0, Play(FourCC("Dplc")));
}

}  // namespace
}  // namespace standin

namespace standin {
namespace {

// Events played by descriptor, as the palette's are.
Descriptor FillWith(uint32_t colour) {
  Descriptor d;
  d.Put(FourCC("Usng"), Enumerated{FourCC("FlCn"), colour});
  return d;
}
Descriptor HiddenMask() {
  Descriptor d;
  d.Put(FourCC("Nw  "), ClassValue{FourCC("Chnl")});
  d.Put(FourCC("Usng"), Enumerated{FourCC("UsrM"), FourCC("HdAl")});
  return d;
}
Descriptor NewLayer() {
  ReferenceElement e;
  e.desiredClass = FourCC("Lyr ");
  Descriptor d;
  d.Put(FourCC("null"), Reference{{e}});
  return d;
}

// A picture of 6 x 4 with every sample different enough to show a blend, at 8 bits or scaled to 16.
Image Gradient(int bits) {
  Image image = Image::Make(6, 4, bits, kPlColourRGB, false);
  for (size_t p = 0; p < 3; ++p)
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const auto v = uint16_t((x * 40 + y * 13 + int(p) * 50) % 256);
        image.planes[p].Set(x, y, bits == 8 ? v : Depth8To16(v));
      }
  return image;
}

// What the palette does to a document: a copy filled black, painted, merged down through a mask
// painted half and whole; a new layer filled white and partly erased, and the photo erased under
// a part of that. Answers what is saved.
Image PaintFillAndApply(const Image& picture, bool* gainsAlpha) {
  Recorder recorder;
  AutomationHost host(&recorder);
  host.OpenDocument(picture, "photo");
  AutoDocument& doc = *host.Current();
  doc.tool = FourCC("PbTl");
  EXPECT_EQ(0, host.Play(FourCC("Dplc"), nullptr, 0));
  const Descriptor black = FillWith(FourCC("Blck")), white = FillWith(FourCC("Wht ")), hidden = HiddenMask(), layer = NewLayer();
  EXPECT_EQ(0, host.Play(FourCC("Fl  "), &black, 0));
  doc.foreground = {200, 10, 20};
  EXPECT_TRUE(host.UserPaints(0, 2, 2, 2));
  EXPECT_EQ(0, host.Play(FourCC("Mk  "), &hidden, 0));
  doc.maskSelected = true;
  doc.foreground = {128, 128, 128};
  EXPECT_TRUE(host.UserPaints(1, 0, 3, 4));
  doc.foreground = {255, 255, 255};
  EXPECT_TRUE(host.UserPaints(0, 0, 1, 4));
  EXPECT_EQ(0, host.Play(FourCC("Mrg2"), nullptr, 0));
  EXPECT_EQ(0, host.Play(FourCC("Mk  "), &layer, 0));
  EXPECT_EQ(0, host.Play(FourCC("Fl  "), &white, 0));
  doc.tool = FourCC("ErTl");
  EXPECT_TRUE(host.UserPaints(4, 0, 2, 4));
  ReferenceElement background;
  background.form = ReferenceElement::kName;
  background.desiredClass = FourCC("Lyr ");
  background.name = "Background";
  Descriptor select;
  select.Put(FourCC("null"), Reference{{background}});
  EXPECT_EQ(0, host.Play(FourCC("slct"), &select, 0));
  EXPECT_TRUE(host.UserPaints(5, 0, 1, 4));
  return host.ToSave(gainsAlpha);
}

// The document keeps the depth of the picture it opened through painting, fill and apply: at 16
// bits the same picture as at 8, scaled (blends through a half mask within a level of rounding).
TEST(AutomationHostDepth, PaintFillAndApplyAtSixteenBitsAsAtEight) {
  bool gains8 = false, gains16 = false;
  const Image at8 = PaintFillAndApply(Gradient(8), &gains8);
  const Image at16 = PaintFillAndApply(Gradient(16), &gains16);
  ASSERT_EQ(8, at8.bits);
  ASSERT_EQ(16, at16.bits);
  ASSERT_EQ(kPlColourRGB, at16.colour);
  // Erased: the picture has alpha now, which the one opened had not.
  EXPECT_TRUE(gains8 && gains16);
  ASSERT_TRUE(at8.alpha && at16.alpha);
  for (size_t p = 0; p < 3; ++p)
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x)
        EXPECT_LE(std::abs(int(Depth16To8(at16.planes[p].At(x, y))) - int(at8.planes[p].At(x, y))), 1)
            << p << " " << x << "," << y;
  // Exact where nothing blends: the white layer, and the photo erased where the white is too.
  EXPECT_EQ((std::vector<uint16_t>{32768, 32768, 32768, 32768}),
            (std::vector<uint16_t>{at16.planes[0].At(0, 0), at16.planes[1].At(3, 3), at16.planes[2].At(0, 3),
                                   at16.alpha->At(3, 3)}));
  EXPECT_EQ(0, at16.alpha->At(5, 0));
  EXPECT_EQ(32768, at16.alpha->At(4, 0));
  // The brush's 200, 10 and 20 of 255 at 16 bits: round(v * 32768 / 255).
  bool unused = false;
  Recorder recorder;
  AutomationHost host(&recorder);
  host.OpenDocument(Gradient(16), "photo");
  host.Current()->tool = FourCC("PbTl");
  host.Current()->foreground = {200, 10, 20};
  ASSERT_TRUE(host.UserPaints(0, 2, 2, 2));
  const Image painted = host.ToSave(&unused);
  EXPECT_FALSE(unused);
  EXPECT_FALSE(painted.alpha) << "an opaque picture opened without alpha is saved without";
  EXPECT_EQ((std::vector<uint16_t>{25700, 1285, 2570}),
            (std::vector<uint16_t>{painted.planes[0].At(1, 3), painted.planes[1].At(1, 3), painted.planes[2].At(1, 3)}));
}

// Grey and CMYK documents stay grey and CMYK: the brush paints the colour's grey, a fill's white is
// no ink and its black is the key ink alone.
TEST(AutomationHostDepth, GreyAndCmykDocumentsKeepTheirMode) {
  Recorder recorder;
  AutomationHost host(&recorder);
  host.OpenDocument(Image::Make(4, 2, 16, kPlColourGrey, false), "grey");
  host.Current()->tool = FourCC("PbTl");
  host.Current()->foreground = {200, 10, 20};
  ASSERT_TRUE(host.UserPaints(0, 0, 4, 2));
  bool gainsAlpha = false;
  const Image grey = host.ToSave(&gainsAlpha);
  ASSERT_EQ(16, grey.bits);
  ASSERT_EQ(kPlColourGrey, grey.colour);
  ASSERT_EQ(1u, grey.planes.size());
  EXPECT_EQ(75, Depth16To8(grey.planes[0].At(3, 1)));  // (2 * 200 + 3 * 10 + 20) / 6

  host.OpenDocument(Image::Make(4, 2, 8, kPlColourCMYK, true), "cmyk");
  const Descriptor layer = NewLayer(), white = FillWith(FourCC("Wht ")), black = FillWith(FourCC("Blck"));
  ASSERT_EQ(0, host.Play(FourCC("Mk  "), &layer, 0));
  ASSERT_EQ(0, host.Play(FourCC("Fl  "), &white, 0));
  Image cmyk = host.ToSave(&gainsAlpha);
  ASSERT_EQ(kPlColourCMYK, cmyk.colour);
  ASSERT_EQ(4u, cmyk.planes.size());
  for (const Plane& p : cmyk.planes) EXPECT_EQ(255, p.At(2, 1));  // planes hold 255 - ink
  ASSERT_EQ(0, host.Play(FourCC("Fl  "), &black, 0));
  cmyk = host.ToSave(&gainsAlpha);
  EXPECT_EQ((std::vector<uint16_t>{255, 255, 255, 0}),
            (std::vector<uint16_t>{cmyk.planes[0].At(0, 0), cmyk.planes[1].At(0, 0), cmyk.planes[2].At(0, 0),
                                   cmyk.planes[3].At(0, 0)}));
  EXPECT_TRUE(cmyk.alpha) << "a picture opened with alpha keeps it";
}

// The history's bound counts the bytes the snapshots hold: a 16-bit layer's are twice an 8-bit
// one's. An 8 x 8 RGB layer with alpha at 16 bits is 4 planes x 64 samples x 2 bytes = 512 bytes.
TEST(AutomationHostDepth, TheUndoBoundCountsSixteenBitSamplesAsTwoBytes) {
  Recorder recorder;
  AutomationKnobs knobs;
  knobs.undoBytes = 2048;
  AutomationHost host(&recorder, knobs);
  host.OpenDocument(Image::Make(8, 8, 16, kPlColourRGB, false), "photo");
  const Descriptor white = FillWith(FourCC("Wht "));
  for (int k = 0; k < 10; ++k) ASSERT_EQ(0, host.Play(FourCC("Fl  "), &white, 0));
  EXPECT_EQ(4u, host.Current()->undo.size());
}

// A mask applied to a 16-bit layer: its alpha becomes round(32768 * level / 255) where the mask is
// painted with a level (254 gives 32639.498), the layer's full alpha where it shows all.
TEST(AutomationHostDepth, AMaskAppliedAtSixteenBitsScalesItsLevels) {
  Recorder recorder;
  AutomationHost host(&recorder);
  host.OpenDocument(Image::Make(4, 2, 16, kPlColourRGB, false), "photo");
  Descriptor reveal;
  reveal.Put(FourCC("Nw  "), ClassValue{FourCC("Chnl")});
  ASSERT_EQ(0, host.Play(FourCC("Mk  "), &reveal, 0));
  AutoDocument& doc = *host.Current();
  doc.maskSelected = true;
  doc.tool = FourCC("PbTl");
  doc.foreground = {254, 0, 0};
  ASSERT_TRUE(host.UserPaints(0, 0, 1, 2));
  doc.foreground = {0, 0, 0};
  ASSERT_TRUE(host.UserPaints(3, 0, 1, 2));
  ReferenceElement channel;
  channel.desiredClass = FourCC("Chnl");
  Descriptor apply;
  apply.Put(FourCC("null"), Reference{{channel}});
  apply.Put(FourCC("Aply"), true);
  ASSERT_EQ(0, host.Play(FourCC("Dlt "), &apply, 0));
  const AutoLayer& layer = host.Current()->layers[0];
  EXPECT_FALSE(layer.mask);
  ASSERT_TRUE(layer.pixels.alpha);
  EXPECT_EQ((std::vector<uint16_t>{32639, 32768, 0}),
            (std::vector<uint16_t>{layer.pixels.alpha->At(0, 1), layer.pixels.alpha->At(1, 1),
                                   layer.pixels.alpha->At(3, 1)}));
}

// The filter gets the layer as a run of the picture's file gives it: at its depth and in its mode,
// without alpha when the picture had none and the layer is opaque, with it once the user made the
// layer transparent. The layer has its alpha back after the play. An answer of another depth or
// mode fails the play and leaves the layer as it was.
TEST(AutomationHostDepth, TheFilterGetsTheLayerAsARunGivesIt) {
  Recorder recorder;
  AutomationHost host(&recorder);
  host.OpenDocument(Image::Make(4, 2, 16, kPlColourGrey, false), "grey");
  struct Seen {
    int bits;
    PlColourKind colour;
    bool alpha;
  };
  std::vector<Seen> seen;
  std::function<void(Image*)> answer = [](Image* layer) { layer->planes[0].Set(1, 1, 1000); };
  host.SetFilter(FourCC("Fltr"), [&](const Descriptor*, int32_t, Image* layer, std::optional<Descriptor>*) -> int16_t {
    seen.push_back({layer->bits, layer->colour, layer->alpha.has_value()});
    answer(layer);
    return 0;
  });
  ASSERT_EQ(0, host.Play(FourCC("Fltr"), nullptr, 0));
  const Image& pixels = host.Current()->layers[0].pixels;
  EXPECT_EQ(1000, pixels.planes[0].At(1, 1));
  ASSERT_TRUE(pixels.alpha) << "the layer has its alpha back";
  EXPECT_EQ(32768, pixels.alpha->At(1, 1));

  host.Current()->tool = FourCC("ErTl");
  ASSERT_TRUE(host.UserPaints(0, 0, 1, 1));
  ASSERT_EQ(0, host.Play(FourCC("Fltr"), nullptr, 0));
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(16, seen[0].bits);
  EXPECT_EQ(kPlColourGrey, seen[0].colour);
  EXPECT_FALSE(seen[0].alpha) << "an opaque picture opened without alpha";
  EXPECT_TRUE(seen[1].alpha) << "erased in part";

  answer = [](Image* layer) { *layer = ConvertDepth(*layer, 8); };
  EXPECT_EQ(kAutoErrFilterFailed, host.Play(FourCC("Fltr"), nullptr, 0));
  answer = [](Image* layer) { *layer = ConvertImage(*layer, kPlColourRGB); };
  EXPECT_EQ(kAutoErrFilterFailed, host.Play(FourCC("Fltr"), nullptr, 0));
  EXPECT_EQ(16, host.Current()->layers[0].pixels.bits);
  EXPECT_EQ(kPlColourGrey, host.Current()->layers[0].pixels.colour);
  EXPECT_EQ(1000, host.Current()->layers[0].pixels.planes[0].At(1, 1));
}

// The user's strokes: the brush paints the foreground into the selected mask or into the layer,
// the eraser clears, every stroke is clipped to the document and can be undone; the composite is
// what the user sees.
TEST(AutomationHostStrokes, BrushAndEraserPaintTheTargetWithinTheDocument) {
  Recorder recorder;
  AutomationHost host(&recorder);
  Image image = Image::Make(4, 2, 8, kPlColourRGB, false);
  for (Plane& plane : image.planes) plane.bytes().assign(plane.bytes().size(), 100);
  host.OpenDocument(image, "photo");
  AutoDocument& doc = *host.Current();
  EXPECT_FALSE(host.UserPaints(0, 0, 4, 2));  // no tool yet

  doc.tool = FourCC("PbTl");
  doc.foreground = {200, 10, 20};
  doc.layers.push_back(doc.layers[0]);
  doc.layers[1].name = "top";
  doc.layers[1].pixels.planes[0].bytes().assign(8, 250);
  doc.layers[1].mask = Plane(4, 2, 8, 0);
  doc.target = 1;
  doc.maskSelected = true;
  EXPECT_TRUE(host.UserPaints(3, 1, 100, 100));  // only (3, 1) lies inside
  EXPECT_EQ(200, doc.layers[1].mask->At(3, 1));
  EXPECT_EQ(0, doc.layers[1].mask->At(2, 1));
  EXPECT_EQ(250, doc.layers[1].pixels.planes[0].At(3, 1));  // the pixels stay

  doc.maskSelected = false;
  EXPECT_TRUE(host.UserPaints(-5, -5, 6, 6));  // only (0, 0)
  EXPECT_EQ((std::vector<uint16_t>{200, 10, 20}),
            (std::vector<uint16_t>{doc.layers[1].pixels.planes[0].At(0, 0), doc.layers[1].pixels.planes[1].At(0, 0),
                                   doc.layers[1].pixels.planes[2].At(0, 0)}));
  EXPECT_EQ(250, doc.layers[1].pixels.planes[0].At(1, 0));

  doc.tool = FourCC("ErTl");
  EXPECT_TRUE(host.UserPaints(0, 0, 1, 2));
  EXPECT_EQ(0, doc.layers[1].pixels.alpha->At(0, 1));
  EXPECT_EQ(255, doc.layers[1].pixels.alpha->At(1, 1));
  EXPECT_TRUE(host.UserPaints(2147483000, 0, 2147483000, 2));  // far outside: nothing, no overflow

  // Seen: the top layer shows through its mask only at (3, 1), at 200 of 255:
  // (250 * 200 + 100 * 255 * 55 / 255) / 255 = 217.
  const Image seen = host.Composite();
  EXPECT_EQ(100, seen.planes[0].At(0, 0));
  EXPECT_EQ(217, seen.planes[0].At(3, 1));
  EXPECT_EQ(255, seen.alpha->At(3, 1));

  ASSERT_EQ(3u, doc.undo.size());
  EXPECT_EQ(0, host.Play(FourCC("undo"), nullptr, 0));
  EXPECT_EQ(255, host.Current()->layers[1].pixels.alpha->At(0, 1));  // the erasing undone
  EXPECT_TRUE(recorder.Lines("notify").empty());
}

}  // namespace
}  // namespace standin

// The automation host as a palette reaches it: suites by name, descriptors and references through
// the C suites, the document model's events with undo, Get answers, notifier delivery and the
// recorder.
#include <gtest/gtest.h>

#include <cstring>

#include "pl/types.h"
#include "standin/automation/automation_host.h"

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
  EXPECT_EQ(8, host.Current()->layers[0].pixels.bits);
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

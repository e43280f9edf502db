// The working-layer sequences on both host designs, played on the stand-in's document model: the
// stacks they leave, and that no layer of the user's is lost when a selection fails.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LayerSequences.h"
#include "standin/automation/automation_host.h"

namespace {

using namespace daub;
using standin::AutomationHost;

// Each test builds a LayerSequences through Make, for the normal or the limited host design, and
// calls its steps in session order: PrepareLayers, then painting, then ApplyEffect or
// DiscardEffect. The steps act on the host's current document through the shared suites, so the
// results are read back from the host. Stack and Channel cut one Describe string into its layer
// part and its channel, tool and colour part. What a sequence reports gathers in reports, and what
// it plays in recorder.
class SequencesTest : public ::testing::Test {
 protected:
  SequencesTest() : host(&recorder) {
    const void* p = nullptr;
    host.Basic()->AcquireSuite(kActionDescriptorSuiteName, 2, &p);
    suites.descriptor = static_cast<const ActionDescriptorSuite*>(p);
    host.Basic()->AcquireSuite(kActionReferenceSuiteName, 2, &p);
    suites.reference = static_cast<const ActionReferenceSuite*>(p);
    host.Basic()->AcquireSuite(kActionControlSuiteName, 2, &p);
    suites.control = static_cast<const ActionControlSuite*>(p);
    // The document starts with one layer, Background, without alpha; its name is what the last
    // test looks for after a document switch.
    host.OpenDocument(standin::Image::Make(4, 2, 8, kPlColourRGB, false), "photo");
  }
  // Layer names bottom-up, "*" after the target, "[mask]" after a masked layer.
  std::string Stack() {
    const std::string d = AutomationHost::Describe(*host.Current());
    return d.substr(0, d.find(" | "));
  }
  std::string Channel() {
    const std::string d = AutomationHost::Describe(*host.Current());
    // The 3 steps over the separator " | " itself, so the text starts at "channel".
    return d.substr(d.find(" | ") + 3);
  }
  LayerSequences Make(bool limited) {
    // The callback holds the fixture's pointer and appends to reports, so the sequences must not
    // outlive the test.
    return LayerSequences(suites, limited, [this](const std::string& line) { reports.push_back(line); });
  }
  // Must stay declared before host, which is given its address: members are built in this order
  // and destroyed in reverse.
  standin::Recorder recorder;
  AutomationHost host;
  ActionSuites suites;
  std::vector<std::string> reports;
};

TEST_F(SequencesTest, NormalHostPaintsThroughAMask) {
  LayerSequences seq = Make(false);
  ASSERT_EQ(seq.PrepareLayers("Foliage", true), 0);
  // The star after the space belongs to the working layer's name; the one after "[mask]" marks the
  // target. Applying drops the first, which leaves "Foliage[mask]*".
  EXPECT_EQ(Stack(), "Background, Foliage *[mask]*") << "a stamped top layer with a hide-all mask";
  EXPECT_EQ(Channel(), "channel composite tool none fg 0,0,0 bg 255,255,255");
  ASSERT_EQ(seq.EnterPaintMode("Foliage"), 0);
  EXPECT_EQ(Channel(), "channel mask tool 'PbTl' fg 255,255,255 bg 0,0,0");
  seq.SetMaskPaintMode("Foliage", true, true);  // Clear: mask black, strokes reveal
  EXPECT_EQ(Channel(), "channel mask tool 'PbTl' fg 255,255,255 bg 0,0,0");
  // The stack runs bottom-up, so back() is the working layer on top.
  EXPECT_EQ(host.Current()->layers.back().mask->bytes().front(), 0);
  seq.SetMaskPaintMode("Foliage", false, true);  // Fill: mask white, strokes hide
  EXPECT_EQ(Channel(), "channel mask tool 'PbTl' fg 0,0,0 bg 255,255,255");
  EXPECT_EQ(host.Current()->layers.back().mask->bytes().front(), 255);
  seq.ApplyEffect("Foliage", true, true);  // Apply as a separate layer keeps the painted mask
  EXPECT_EQ(Stack(), "Background, Foliage[mask]*");
  EXPECT_TRUE(reports.empty());
}

TEST_F(SequencesTest, NormalHostCopyKeepsTheSourceMaskAndMergesWithTheFallback) {
  // Grey 128 is neither the 0 nor the 255 of a fresh mask, so finding it on the copy shows that
  // the source's mask came along.
  host.Current()->layers[0].mask = standin::Plane(4, 2, 8, 128);
  LayerSequences seq = Make(false);
  ASSERT_EQ(seq.PrepareLayers("Ink", false), 0);
  EXPECT_EQ(Stack(), "Background[mask], Ink *[mask]*");
  EXPECT_EQ(host.Current()->layers[1].mask->bytes().front(), 128) << "no second mask";
  host.Knobs().refuseMrg2Apply = true;
  // Leaves only the plays of the merge in the list, so that its last two can be checked as the
  // refused 'Mrg2' followed by 'MrgL'.
  recorder.Clear();
  seq.ApplyEffect("Ink", true, false);
  EXPECT_EQ(Stack(), "Background[mask]*");
  const std::vector<std::string> plays = recorder.Lines("play");
  ASSERT_GE(plays.size(), 2u);
  EXPECT_NE(plays[plays.size() - 2].find("'Mrg2'"), std::string::npos);
  EXPECT_NE(plays.back().find("'MrgL'"), std::string::npos);
}

TEST_F(SequencesTest, LimitedHostWorksThroughFourCopies) {
  LayerSequences seq = Make(true);
  ASSERT_EQ(seq.PrepareLayers("Glow", false), 0);
  EXPECT_EQ(Stack(), "Background, Glow 1, Glow 2*, Glow 3");
  seq.EnterPaintMode("Glow");
  // Entering paint mode adds copy 0 under the other three and moves the target from copy 2 to copy
  // 3, where the eraser works.
  EXPECT_EQ(Stack(), "Background, Glow 0, Glow 1, Glow 2, Glow 3*");
  EXPECT_EQ(Channel(), "channel composite tool 'ErTl' fg 0,0,0 bg 255,255,255");
  for (const bool paintIn : {true, false}) {
    for (const bool fill : {true, false}) {
      seq.SetMaskPaintMode("Glow", paintIn, fill);
      EXPECT_EQ(Stack(), "Background, Glow 0, Glow 1, Glow 2, Glow 3*") << paintIn << fill;
    }
  }
  EXPECT_EQ(seq.DiscardEffect("Glow", true), 0);
  EXPECT_EQ(Stack(), "Background*") << "four working layers deleted, copy 0 first";
  EXPECT_TRUE(reports.empty());
}

TEST_F(SequencesTest, LimitedHostApplyAfterARunCommitsTheEffect) {
  LayerSequences seq = Make(true);
  ASSERT_EQ(seq.PrepareLayers("Glow", false), 0);
  seq.ApplyEffect("Glow", false, true);
  // Kept as a separate layer, the effect ends as one layer under the plain name, without a copy
  // number.
  EXPECT_EQ(Stack(), "Background, Glow*");
}

TEST_F(SequencesTest, FailedSelectionsNeverReachTheUsersLayers) {
  // The user's own layers: nothing of the palette's exists, so every selection fails.
  ASSERT_EQ(MakeLayerAbove(suites), 0);
  ASSERT_EQ(RenameTargetLayer(suites, "Portrait retouch"), 0);
  // The user's layer is in the document now, so a delete or merge that went on after a failed
  // selection would change this string.
  const std::string before = Stack();
  LayerSequences limited = Make(true);
  limited.DiscardEffect("Glow", true);
  limited.ApplyEffect("Glow", true, false);
  limited.ApplyEffect("Glow", false, false);
  limited.SetMaskPaintMode("Glow", true, false);
  limited.RestoreLayersAfterDelete("Glow");
  LayerSequences normal = Make(false);
  normal.DiscardEffect("Glow", true);
  normal.ApplyEffect("Glow", true, false);
  EXPECT_EQ(Stack(), before);
  EXPECT_FALSE(reports.empty());
  EXPECT_NE(reports.front().find("could not be selected"), std::string::npos);
}

TEST_F(SequencesTest, SelectsWhilePaintingAreTurnedBack) {
  LayerSequences seq = Make(false);
  ASSERT_EQ(seq.PrepareLayers("Foliage", false), 0);
  seq.EnterPaintMode("Foliage");
  ASSERT_EQ(SelectLayerByName(suites, "Background"), 0);  // the user picks another layer
  PlActionReference ref = nullptr;
  suites.reference->Make(&ref);
  // Names the layer just picked, as the host's select event would.
  suites.reference->PutName(ref, pl::FourCC("Lyr "), "Background");
  int warned = 0;
  EXPECT_EQ(seq.HandleSelectWhilePainting("Foliage", ref, [&] { ++warned; }), 0);
  suites.reference->Free(ref);
  EXPECT_EQ(warned, 1);
  EXPECT_EQ(Stack(), "Background, Foliage *[mask]*");
  // Twelve characters are just "channel mask"; the tool and colours are not compared.
  EXPECT_EQ(Channel().substr(0, 12), "channel mask");

  // A document switch at offset 1 is answered with a select at offset -1.
  host.OpenDocument(standin::Image::Make(4, 2, 8, kPlColourRGB, false), "other");
  suites.reference->Make(&ref);
  suites.reference->PutOffset(ref, pl::FourCC("Dcmn"), 1);
  recorder.Clear();
  EXPECT_EQ(seq.HandleSelectWhilePainting("Foliage", ref, nullptr), 0);
  suites.reference->Free(ref);
  EXPECT_EQ(host.Current()->name, "photo");
  // The counts cover the whole test, so its own references must be freed too, the reused ref once
  // per Make.
  EXPECT_EQ(host.LiveReferences(), 0);
  EXPECT_EQ(host.LiveDescriptors(), 0);
}

}  // namespace

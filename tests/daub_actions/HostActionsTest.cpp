// Every host action routine played against the stand-in automation host: the event it plays
// (silently), the document it leaves, the status it answers, and nothing it made left unfreed.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostActions.h"
#include "standin/automation/automation_host.h"

namespace {

using namespace daub;
using standin::AutomationHost;

class HostActionsTest : public ::testing::Test {
 protected:
  HostActionsTest() : host(&recorder) {
    const void* p = nullptr;
    // EXPECT is used because the ASSERT macros return from the function, which a constructor
    // doesn't allow.
    EXPECT_EQ(0, host.Basic()->AcquireSuite(kActionDescriptorSuiteName, 2, &p));
    suites.descriptor = static_cast<const ActionDescriptorSuite*>(p);
    EXPECT_EQ(0, host.Basic()->AcquireSuite(kActionReferenceSuiteName, 2, &p));
    suites.reference = static_cast<const ActionReferenceSuite*>(p);
    EXPECT_EQ(0, host.Basic()->AcquireSuite(kActionControlSuiteName, 2, &p));
    suites.control = static_cast<const ActionControlSuite*>(p);
  }
  void Open(const std::string& name) {
    standin::Image image = standin::Image::Make(4, 2, 8, kPlColourRGB, false);
    host.OpenDocument(image, name);
  }
  // Current() is null when no document is open, so it is tested before being dereferenced.
  std::string Doc() { return host.Current() ? AutomationHost::Describe(*host.Current()) : "no document"; }
  // The plays logged since the last call, each as "'<event>' option <n> -> <status>".
  std::vector<std::string> Plays() {
    std::vector<std::string> out;
    for (const std::string& line : recorder.Lines("play")) {
      const size_t event = line.find('\'');
      // Searched from the end, because the descriptor's own text stands between the event and the
      // option and could contain the same word.
      const size_t option = line.rfind(" option ");
      // Keeps the quoted event and the tail and drops the descriptor between them. With quotes at
      // 8 and 13 the first piece is 13 - 8 + 1 = 6 characters, 'Dplc' with its quotes, and the
      // tail brings its own leading space.
      out.push_back(line.substr(event, line.find('\'', event + 1) - event + 1) + line.substr(option));
    }
    // Clears the whole log, not just the plays, so a later call sees only what happened after this
    // one.
    recorder.Clear();
    return out;
  }

  standin::Recorder recorder;
  AutomationHost host;
  ActionSuites suites;
};

// The state after the layer list while the composite channel is selected, no tool has been chosen
// and the colours are black on white. Steps that change one of these spell the tail out instead.
const std::string kTail = " | channel composite tool none fg 0,0,0 bg 255,255,255";

TEST_F(HostActionsTest, EachRoutinePlaysItsEventAndFreesWhatItMade) {
  Open("photo");
  // Drops whatever opening the document logged, so the first step sees only its own play.
  recorder.Clear();
  const ActionSuites& s = suites;
  // The steps share one document and build on each other, so inserting, removing or reordering one
  // changes the expected text of those after it. Layers are listed from the bottom up and * marks
  // the target: "up" turns "Work*, Layer 1" into "Layer 1, Work*". Failing steps expect the
  // document unchanged.
  const struct {
    const char* what;
    std::function<int()> call;
    int status;
    std::vector<std::string> plays;
    std::string doc;
  } steps[] = {
      {"duplicate", [&] { return DuplicateTargetLayer(s); }, 0, {"'Dplc' option 2 -> 0"},
       "Background, Background copy*" + kTail},
      {"rename", [&] { return RenameTargetLayer(s, "Work"); }, 0, {"'setd' option 2 -> 0"}, "Background, Work*" + kTail},
      {"new layer", [&] { return MakeLayerAbove(s); }, 0, {"'Mk  ' option 2 -> 0"},
       "Background, Work, Layer 1*" + kTail},
      {"select by name", [&] { return SelectLayerByName(s, "Work"); }, 0, {"'slct' option 2 -> 0"},
       "Background, Work*, Layer 1" + kTail},
      {"up", [&] { return MoveTargetLayerUp(s); }, 0, {"'move' option 2 -> 0"}, "Background, Layer 1, Work*" + kTail},
      {"missing name", [&] { return SelectLayerByName(s, "Nope"); }, standin::kAutoErrNoSuchObject,
       {"'slct' option 2 -> -30012"}, "Background, Layer 1, Work*" + kTail},
      {"select bottom", [&] { return SelectLayerByName(s, "Background"); }, 0, {"'slct' option 2 -> 0"},
       "Background*, Layer 1, Work" + kTail},
      {"to front", [&] { return MoveTargetLayerToFront(s); }, 0, {"'move' option 2 -> 0"},
       "Layer 1, Work, Background*" + kTail},
      {"mask without one", [&] { return SelectChannel(s, true); }, standin::kAutoErrRefused,
       {"'slct' option 2 -> -25920"}, "Layer 1, Work, Background*" + kTail},
      {"hide-all mask", [&] { return AddHideAllMask(s); }, 0, {"'Mk  ' option 2 -> 0"},
       "Layer 1, Work, Background[mask]*" + kTail},
      {"select mask", [&] { return SelectChannel(s, true); }, 0, {"'slct' option 2 -> 0"},
       "Layer 1, Work, Background[mask]* | channel mask tool none fg 0,0,0 bg 255,255,255"},
      {"fill mask white", [&] { return FillLayer(s, true); }, 0, {"'Fl  ' option 2 -> 0"},
       "Layer 1, Work, Background[mask]* | channel mask tool none fg 0,0,0 bg 255,255,255"},
      {"composite", [&] { return SelectChannel(s, false); }, 0, {"'slct' option 2 -> 0"},
       "Layer 1, Work, Background[mask]*" + kTail},
      {"apply mask", [&] { return ApplyLayerMask(s); }, 0, {"'Dlt ' option 2 -> 0"},
       "Layer 1, Work, Background*" + kTail},
      {"eraser", [&] { return SelectEraserTool(s); }, 0, {"'slct' option 2 -> 0"},
       "Layer 1, Work, Background* | channel composite tool 'ErTl' fg 0,0,0 bg 255,255,255"},
      {"brush", [&] { return SelectBrushTool(s); }, 0, {"'slct' option 2 -> 0"},
       "Layer 1, Work, Background* | channel composite tool 'PbTl' fg 0,0,0 bg 255,255,255"},
      {"paint white", [&] { return SetPaintColours(s, true); }, 0, {"'setd' option 2 -> 0", "'setd' option 2 -> 0"},
       "Layer 1, Work, Background* | channel composite tool 'PbTl' fg 255,255,255 bg 0,0,0"},
      {"paint black", [&] { return SetPaintColours(s, false); }, 0, {"'setd' option 2 -> 0", "'setd' option 2 -> 0"},
       "Layer 1, Work, Background* | channel composite tool 'PbTl' fg 0,0,0 bg 255,255,255"},
      {"stamp", [&] { return StampVisibleLayers(s); }, 0, {"'MrgV' option 2 -> 0"},
       "Layer 1, Work, Background* | channel composite tool 'PbTl' fg 0,0,0 bg 255,255,255"},
      {"merge down", [&] { return MergeDown(s); }, 0, {"'Mrg2' option 2 -> 0"},
       "Layer 1, Work* | channel composite tool 'PbTl' fg 0,0,0 bg 255,255,255"},
      {"delete", [&] { return DeleteTargetLayer(s); }, 0, {"'Dlt ' option 2 -> 0"},
       "Layer 1* | channel composite tool 'PbTl' fg 0,0,0 bg 255,255,255"},
      {"undo", [&] { return PlayUndo(s); }, 0, {"'undo' option 2 -> 0"},
       "Layer 1, Work* | channel composite tool 'PbTl' fg 0,0,0 bg 255,255,255"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.call(), step.status);
    // Also empties the log for the next step, so it has to run once in each pass.
    EXPECT_EQ(Plays(), step.plays);
    EXPECT_EQ(Doc(), step.doc);
    EXPECT_EQ(host.LiveDescriptors(), 0);
    EXPECT_EQ(host.LiveReferences(), 0);
  }
  // The fill went to the mask, not to the layer's pixels; undo plays no descriptor at all.
  PlayUndo(s);
  // Reads the raw line because Plays() would drop the "null" that stands for the descriptor. The
  // loop's last Plays() emptied the log, so entry 0 is the undo just played.
  EXPECT_NE(recorder.Lines("play").at(0).find("'undo' null option 2"), std::string::npos);
}

TEST_F(HostActionsTest, FillWithTheMaskSelectedFillsTheMask) {
  Open("photo");
  ASSERT_EQ(AddHideAllMask(suites), 0);
  // The fill goes to the selected channel, so without this step it would reach the layer's pixels.
  ASSERT_EQ(SelectChannel(suites, true), 0);
  ASSERT_EQ(FillLayer(suites, true), 0);
  const standin::AutoLayer& layer = host.Current()->layers.at(0);
  ASSERT_TRUE(layer.mask.has_value());
  for (uint8_t v : layer.mask->bytes()) ASSERT_EQ(v, 255);
  // Checks the first plane only, and relies on the opened image having no 255 of its own there.
  for (uint8_t v : layer.pixels.planes.at(0).bytes()) ASSERT_NE(v, 255) << "the layer's pixels are untouched";
}

TEST_F(HostActionsTest, MergeApplyingTheMaskFallsBackOnlyWhenRefused) {
  Open("photo");
  // Gives the merge a layer below the target; with one layer it would fail for that reason and not
  // reach the refusal.
  ASSERT_EQ(DuplicateTargetLayer(suites), 0);
  recorder.Clear();
  // Makes the host refuse the first event with -25920, the one error here that leads to the 'MrgL'
  // play.
  host.Knobs().refuseMrg2Apply = true;
  EXPECT_EQ(MergeDownApplyingMask(suites), 0);
  EXPECT_EQ(Plays(), (std::vector<std::string>{"'Mrg2' option 2 -> -25920", "'MrgL' option 2 -> 0"}));
  // The fallback merge has left a single layer, so with the refusal off the next call fails with
  // -30012 instead.
  host.Knobs().refuseMrg2Apply = false;
  // Nothing below the only layer: that error comes back without a second play.
  EXPECT_EQ(MergeDownApplyingMask(suites), standin::kAutoErrNoSuchObject);
  EXPECT_EQ(Plays(), std::vector<std::string>{"'Mrg2' option 2 -> -30012"});
  EXPECT_EQ(host.LiveDescriptors(), 0);
}

TEST_F(HostActionsTest, DocumentsAndTheSmartObjectCheck) {
  EXPECT_FALSE(IsTargetSmartObject(suites)) << "no document";
  // Setting the colours normally takes two plays, foreground then background; with no document the
  // first fails and its error is returned.
  EXPECT_EQ(SetPaintColours(suites, true), standin::kAutoErrNoSuchObject);
  EXPECT_EQ(Plays().size(), 1u) << "the background is not set after the foreground failed";
  Open("first");
  Open("second");
  EXPECT_FALSE(IsTargetSmartObject(suites));
  host.Current()->layers.at(0).smartObject = true;
  EXPECT_TRUE(IsTargetSmartObject(suites));
  // The offset is relative to the current document: "second" was opened last and is current, so -1
  // leads to "first".
  EXPECT_EQ(SelectDocumentByOffset(suites, -1), 0);
  EXPECT_EQ(host.Current()->name, "first");
  // Nothing lies before "first", and the selection reports an error instead of wrapping round to
  // the last document.
  EXPECT_EQ(SelectDocumentByOffset(suites, -1), standin::kAutoErrNoSuchObject);
  // Closes the current document, "first", since the failed selection did not move away from it;
  // "second" then becomes current.
  EXPECT_EQ(CloseDocument(suites), 0);
  ASSERT_EQ(host.Documents().size(), 1u);
  EXPECT_EQ(host.Current()->name, "second");
  EXPECT_EQ(host.LiveDescriptors(), 0);
  EXPECT_EQ(host.LiveReferences(), 0);
}

}  // namespace

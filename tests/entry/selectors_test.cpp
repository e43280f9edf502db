// The entry's selectors against the stand-in host: the run block, dRes in and out, the dialog
// decision, warnings, the replay probe, transient parameters, control points, About, and the
// toolkit brought up and down around every About and Start.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <wx/event.h>

#include "EntryTestSupport.h"
#include "PluginEntry.h"
#include "SplashScreen.h"
#include "StartSelector.h"
#include "pl/dialog_script.h"
#include "TestFilterObject.h"
#include "VUROzizApp.h"
#include "standin/descriptor.h"
#include "standin/engine/host.h"

namespace {

using namespace standin;
using namespace entry_test;

// Records what the entry asked of its windows. SetUp installs functions that write here in place
// of the main dialog, the message box and the About window, so runs need no display and tests can
// count and inspect the calls. warnings and warningStyles grow together, one entry for each box.
// inDialog lets a test look at or change the parameter store while the dialog counts as open.
struct Seen {
  int dialogs = 0;
  std::vector<wxString> warnings;
  std::vector<int> warningStyles;
  std::vector<AboutWindowInfo> abouts;
  std::function<void(DynamicParametersHostIPM*)> inDialog;
};

// Runs the real entry, FilterEntryMain, with a test registry and replaced windows. Each test has
// its own home directory, so a preference saved by one test, such as a silenced warning, cannot
// change another.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/entry-test-XXXXXX";
    home = mkdtemp(pattern);
    // All three variables point below the new directory, so neither the user's nor the system's
    // settings are read or written.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home + "/system").c_str(), 1);
    handles.MakeActive();
    // SetUp runs before the test body, so loadResult still has its default here. A test that wants
    // another value has to install the registry again.
    InstallTestRegistry(&log, loadResult);
    // The function captures the fixture and reads dialogCode when it is called, so a test may
    // still change the answer after SetUp or between two runs.
    SetMainDialogWindow([this](wxWindow*, DynamicParametersHostIPM* store, FilterRecord*, EntryRegistry*) {
      ++seen.dialogs;
      if (seen.inDialog) seen.inDialog(store);
      return dialogCode;
    });
    SetMessageDialogWindow([this](wxWindow*, const wxString&, const wxString& message, int style) {
      seen.warnings.push_back(message);
      seen.warningStyles.push_back(style);
      return messageCode;
    });
    SetAboutWindow([this](const AboutWindowInfo& info) { seen.abouts.push_back(info); });
  }
  void TearDown() override {
    // These hooks belong to the whole program and point into this fixture, so they must go before
    // it is destroyed.
    SetEntryRegistryFactory(nullptr);
    SetMainDialogWindow(nullptr);
    SetMessageDialogWindow(nullptr);
    SetAboutWindow(nullptr);
    std::system(("rm -rf '" + home + "'").c_str());
  }

  // Builds an incoming descriptor. A dRes of zero leaves the key out altogether, and the texts get
  // the keys p000, p001 and so on.
  Handle Descriptor(int32_t dRes, const std::vector<std::string>& texts = {}) {
    standin::Descriptor d;
    if (dRes) d.Put(PL_KEY_DRES, dRes);
    char key[5] = "p000";
    for (size_t i = 0; i < texts.size(); ++i) {
      // Just the last character counts up, so this serves at most ten texts.
      key[3] = char('0' + i);
      d.Put(PL_FOURCC(key[0], key[1], key[2], key[3]), Text{texts[i]});
    }
    const std::vector<uint8_t> bytes = SerializeDescriptor(d);
    return handles.NewFromBytes(bytes.data(), bytes.size());
  }

  // Runs a sequence; the result descriptor is parsed and disposed of.
  RunOutcome Run(FilterHost& host, Sequence sequence, int16_t playInfo = 0, Handle descriptor = nullptr,
                 standin::Descriptor* result = nullptr, bool* hasResult = nullptr) {
    RunRequest request;
    request.sequence = sequence;
    request.playInfo = playInfo;
    request.descriptor = descriptor;
    RunOutcome out = host.Run(FilterEntryMain, request);
    // Noted before the handle is cleared below, since afterwards the outcome no longer tells
    // whether there was a descriptor.
    if (hasResult) *hasResult = out.resultDescriptor != nullptr;
    if (out.resultDescriptor) {
      // Parsed before the handle is disposed of, because the bytes are read from it.
      if (result) *result = ParseDescriptor(handles.Bytes(out.resultDescriptor));
      handles.Dispose(out.resultDescriptor);
      // Cleared so that the returned outcome does not carry a handle that is gone.
      out.resultDescriptor = nullptr;
    }
    return out;
  }

  // Answers an empty string when the file does not exist, since nothing can be copied from a
  // stream that failed to open.
  std::string PrefsText() {
    std::ifstream in(home + "/config/com.tavsoftware.lup3zurovivu.prefs");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string home;
  HandleSystem handles;
  Recorder recorder;
  FilterLog log;
  Seen seen;
  // The answers of the replaced dialog and message box, and the result of loading the filters. The
  // defaults are the plain successful run.
  int dialogCode = kRunApply;
  int messageCode = kRunApply;
  int loadResult = 0;
};

// ---- the selector table ----

struct SelectorCase {
  const char* name;
  Sequence sequence;
  int16_t playInfo;
  // Becomes the dRes of the played descriptor.
  int32_t dRes;        // 0: no descriptor comes in
  bool scripting;
  int dialogCode;
  int loadResult;
  // expected
  int16_t status;
  // The block's bytes in hexadecimal, in memory order. The second byte is 01 in the rows whose
  // playInfo is 1, and the last four bytes hold the run code, low byte first.
  const char* firstBlock;  // the run block after the first call
  int dialogs;
  // Both counts are exact: a box or dialog too many fails as well as a missing one.
  int warnings;
  bool rendered;
  int32_t resultCode;      // -1: no result descriptor
  // 2 means dRes and the text of SelectedFilter, 1 means dRes alone.
  size_t resultItems;
};

class SelectorTable : public EntryTest, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(SelectorTable, RunBlockDescriptorAndImage) {
  const SelectorCase& c = GetParam();
  dialogCode = c.dialogCode;
  // Installed a second time, because SetUp did it before the case's load result was known.
  InstallTestRegistry(&log, c.loadResult);
  Document doc = MakeDocument(40, 30, 8, kPlColourRGB);
  const Image before = doc.layer;
  HostKnobs knobs;
  knobs.scripting = c.scripting;
  FilterHost host(&handles, &recorder, knobs);
  host.SetDocument(&doc);
  SeedStrings(handles, &host.Parameters(), {{"SelectedFilter", "test::Invert"}});
  // The bytes as stored before the run, to compare with after a cancelled one.
  const std::vector<uint8_t> handleBefore = handles.Bytes(host.Parameters());

  standin::Descriptor result;
  bool hasResult = false;
  const RunOutcome out = Run(host, c.sequence, c.playInfo, c.dRes ? Descriptor(c.dRes) : nullptr, &result, &hasResult);
  EXPECT_EQ(c.status, out.status);
  // GoogleTest evaluates the message only when the check fails, so front() is not reached with an
  // empty list.
  EXPECT_TRUE(out.balanceProblems.empty()) << out.balanceProblems.front();
  // Guards the front() in the next check.
  ASSERT_FALSE(recorder.Lines("data").empty());
  EXPECT_EQ(c.firstBlock, recorder.Lines("data").front());
  EXPECT_EQ(c.dialogs, seen.dialogs);
  EXPECT_EQ(size_t(c.warnings), seen.warnings.size());
  EXPECT_EQ(c.rendered, doc.layer != before);
  if (c.resultCode < 0) {
    EXPECT_FALSE(hasResult);
  } else {
    ASSERT_TRUE(hasResult);
    // A descriptor without dRes yields -1, which no expected code in this branch equals, so it
    // fails the check.
    EXPECT_EQ(c.resultCode, result.GetInteger(PL_KEY_DRES).value_or(-1));
    EXPECT_EQ(c.resultItems, result.Count());
    if (c.resultItems == 2) {
      EXPECT_EQ("str:SelectedFilter=test::Invert", result.GetText(PL_FOURCC('p', '0', '0', '0')).value_or(""));
    }
  }
  // A run that ends cancelled writes nothing back.
  if (c.status == kPlErrUserCancelled) {
    EXPECT_EQ(handleBefore, handles.Bytes(host.Parameters()));
  }
  // The toolkit was brought down again.
  EXPECT_EQ(nullptr, wxTheApp);
}

// CallerWithoutDialog sets kRunBrush as the dialog's answer to show that it has no effect when no
// dialog opens. The same brush answer gives 5102 without a render when the user starts the run,
// but 5105 with a render when a caller passed dRes 1; the layer answer gives 5103 and 5106 in the
// same way. A host without scripting gets a warning and no descriptor.
const SelectorCase kSelectorCases[] = {
    // A fresh slot and Prepare: a block without the dialog; Start applies at once.
    {"FreshSlotRepeat", Sequence::kRepeat, 0, 0, true, kRunApply, 0, 0, "0000000000000000", 0, 0, true, 5104, 2},
    {"InteractiveOk", Sequence::kInteractive, 1, 0, true, kRunApply, 0, 0, "0001000000000000", 1, 0, true, 5104, 2},
    {"InteractiveCancel", Sequence::kInteractive, 1, 0, true, kRunCancel, 0, kPlErrUserCancelled, "0001000000000000", 1, 0, false, -1, 0},
    {"InteractiveBrush", Sequence::kInteractive, 1, 0, true, kRunBrush, 0, 0, "0001000000000000", 1, 0, false, 5102, 2},
    {"InteractiveLayer", Sequence::kInteractive, 1, 0, true, kRunSeparateLayer, 0, 0, "0001000000000000", 1, 0, false, 5103, 2},
    {"CallerWithoutDialog", Sequence::kPlay, 0, 1, true, kRunBrush, 0, 0, "01000000ee130000", 0, 0, true, 5104, 2},
    {"CallerDialogBrush", Sequence::kPlay, 1, 1, true, kRunBrush, 0, 0, "0001000000000000", 1, 0, true, 5105, 2},
    {"CallerDialogLayer", Sequence::kPlay, 1, 2, true, kRunSeparateLayer, 0, 0, "0001000000000000", 1, 0, true, 5106, 2},
    {"CallerError", Sequence::kPlay, 0, 3, true, kRunApply, 0, 0, "01000000ef130000", 0, 1, true, 5104, 2},
    {"ReplayProbe", Sequence::kPlay, 0, 4, true, kRunApply, 0, kPlErrUserCancelled, "01000000f0130000", 0, 0, false, 5100, 1},
    {"OtherCode", Sequence::kPlay, 0, 7, true, kRunApply, 0, 0, "0000000007000000", 0, 0, true, 5104, 2},
    {"HostWithoutScripting", Sequence::kRepeat, 0, 0, false, kRunApply, 0, 0, "0000000000000000", 0, 1, true, -1, 0},
    {"FilterModuleNotLoadable", Sequence::kInteractive, 1, 0, true, kRunApply, 1, kPlErrUserCancelled, "0001000000000000", 0, 1, false, -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Runs, SelectorTable, ::testing::ValuesIn(kSelectorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryTest, ParametersTwiceKeepsTheBlockAndClearsTheRunCode) {
  Document doc = MakeDocument(8, 8, 8, kPlColourRGB);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  SeedStrings(handles, &host.Parameters(), {{"SelectedFilter", "test::Copy"}});
  ASSERT_EQ(0, Run(host, Sequence::kInteractive, 1).status);
  // The slot holds the run block between runs. The second run must find and reuse it instead of
  // making another.
  const intptr_t slot = host.DataSlot();
  // Low byte first, f0 13 00 00 is 0x13f0, which is 5104.
  EXPECT_EQ("00000000f0130000", recorder.Lines("data").back());  // Finish left 5104
  // Cleared so that front() below is the first call of the second run.
  recorder.Clear();
  ASSERT_EQ(0, Run(host, Sequence::kInteractive, 1).status);
  EXPECT_EQ(slot, host.DataSlot());
  // The run code is back to zero although the block is the same, so the last run's 5104 cannot
  // pass for a code of this one.
  EXPECT_EQ("0001000000000000", recorder.Lines("data").front());
}

TEST_F(EntryTest, ParametersResetsTransientsAndControlPointCounts) {
  Document doc = MakeDocument(8, 8, 8, kPlColourRGB);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  {
    // Works directly on the host's parameters. The scope ends it before the run, so two stores
    // never hold the same handle at once.
    DynamicParametersHostIPM store(&host.Parameters(), handles.Procs(), 2048);
    store.SetString("SelectedFilter", "test::Copy", false);
    // The last argument leaves the value unregistered, so the registration seen in the dialog must
    // come from the run itself.
    store.SetInt("lup3::Vignette.ControlPointCount", 3, false);
    store.SetInt("lup3::Vignette.SliderBaseEffect", 40, false);
    store.SetInt("lup3::Foliage.ControlPointCount", 2, false);
    store.SetBool("daubkit_error", true, false);
    store.SetBool("disable_brush", true, false);
  }
  // The starting values are the opposite of what is expected, so the test also fails if the dialog
  // never opens.
  long count = -1, base = -1, foliageBase = -1;
  bool registered = false, transients = true;
  // Read while the dialog is open, because this is the store after the entry has reset it and
  // before Finish writes the result.
  seen.inDialog = [&](DynamicParametersHostIPM* store) {
    count = store->GetIntValue("lup3::Vignette.ControlPointCount");
    base = store->GetIntValue("lup3::Vignette.SliderBaseEffect");
    foliageBase = store->GetIntValue("lup3::Foliage.SliderBaseEffect");
    registered = store->GetParam("lup3::Vignette.ControlPointCount")->IsRegistered();
    transients = store->GetParam("daubkit_error") != nullptr || store->GetParam("disable_brush") != nullptr;
  };
  standin::Descriptor result;
  ASSERT_EQ(0, Run(host, Sequence::kInteractive, 1, nullptr, &result).status);
  EXPECT_EQ(0, count);
  // The stored 40 is replaced, not kept.
  EXPECT_EQ(100, base);
  EXPECT_EQ(100, foliageBase);  // made where it was missing
  EXPECT_TRUE(registered);
  EXPECT_FALSE(transients);
  EXPECT_TRUE(seen.warnings.empty());  // the stored daubkit_error no longer blocks the brush
  // Registered, so Finish writes the counts after dRes.
  std::vector<std::string> texts;
  // Leaves out dRes, which is an integer item, and keeps the texts that Finish wrote.
  for (const auto& item : result.Items())
    if (item.type() == PL_TYPE_TEXT) texts.push_back(std::get<Text>(item.value).bytes);
  // Sorted because the order of the parameters is not what is tested.
  std::sort(texts.begin(), texts.end());
  // The counts come out as zero. SliderBaseEffect is reset as well, but it is not written, so it
  // does not appear here.
  EXPECT_EQ((std::vector<std::string>{"int:lup3::Foliage.ControlPointCount=0", "int:lup3::Vignette.ControlPointCount=0",
                                      "str:SelectedFilter=test::Copy"}),
            texts);
}

// The stored filter copies and the played one inverts, so a changed image shows that the
// descriptor won. The result names the new filter too, so the replacement is also what gets
// recorded.
TEST_F(EntryTest, DescriptorTextsReplaceStoredValues) {
  Document doc = MakeDocument(8, 8, 8, kPlColourRGB);
  const Image before = doc.layer;
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  SeedStrings(handles, &host.Parameters(), {{"SelectedFilter", "test::Copy"}});
  standin::Descriptor result;
  // With a dRes of zero the descriptor carries the text alone, so this is an ordinary play without
  // a run code.
  ASSERT_EQ(0, Run(host, Sequence::kPlay, 0, Descriptor(0, {"str:SelectedFilter=test::Invert"}), &result).status);
  EXPECT_NE(before, doc.layer);
  EXPECT_EQ("str:SelectedFilter=test::Invert", result.GetText(PL_FOURCC('p', '0', '0', '0')).value_or(""));
}

// ---- faults ----

TEST_F(EntryTest, FirstRunWithoutASettingLeavesSelectedFilterAText) {
  Document doc = MakeDocument(8, 8, 8, kPlColourRGB);
  const Image before = doc.layer;
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  // Nothing stored: the render has nothing to do.
  ASSERT_EQ(0, Run(host, Sequence::kRepeat).status);
  EXPECT_EQ(before, doc.layer);
  {
    DynamicParametersHostIPM store(&host.Parameters(), handles.Procs(), 2048);
    ASSERT_NE(nullptr, store.GetParam("SelectedFilter"));
    // After a run without a choice the parameter exists and is a string. The type matters, because
    // a value of another type under this name makes the render refuse, as the next test shows.
    EXPECT_EQ(kParamString, store.GetParam("SelectedFilter")->GetType());
  }
  // A later choice of filter takes.
  ASSERT_EQ(0, Run(host, Sequence::kPlay, 0, Descriptor(0, {"str:SelectedFilter=test::Invert"})).status);
  // The same host is used for both runs, so the text had to replace the empty value left by the
  // first.
  EXPECT_NE(before, doc.layer);
}

TEST_F(EntryTest, SelectedFilterOfAnotherTypeIsRefusedAndRepaired) {
  Document doc = MakeDocument(8, 8, 8, kPlColourRGB);
  const Image before = doc.layer;
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  {
    DynamicParametersHostIPM store(&host.Parameters(), handles.Procs(), 2048);
    // An integer under the name that should hold a text.
    store.SetInt("SelectedFilter", 0, false);
  }
  // An error, unlike a missing filter, which counts as success with nothing to do.
  EXPECT_EQ(kPlErrBadParameters, Run(host, Sequence::kRepeat).status);
  EXPECT_EQ(before, doc.layer);
  // The incoming text replaces the integer together with its type, so the same host renders again.
  ASSERT_EQ(0, Run(host, Sequence::kPlay, 0, Descriptor(0, {"str:SelectedFilter=test::Invert"})).status);
  EXPECT_NE(before, doc.layer);
}

TEST_F(EntryTest, LayerWarningCanBeSilenced) {
  Document doc = MakeDocument(8, 8, 8, kPlColourRGB);
  HostKnobs knobs;
  // A host signature that the entry does not know as its own makes a Start warn.
  knobs.hostSig = PL_FOURCC('x', 'x', 'x', 'x');
  FilterHost host(&handles, &recorder, knobs);
  host.SetDocument(&doc);
  SeedStrings(handles, &host.Parameters(), {{"SelectedFilter", "test::Copy"}});
  // Takes effect although SetUp has run, because the message box function reads it at each call.
  messageCode = kMessageDoNotShowAgain;
  ASSERT_EQ(0, Run(host, Sequence::kRepeat).status);
  ASSERT_EQ(1u, seen.warnings.size());
  EXPECT_EQ(1, seen.warningStyles[0]);
  // The answer is kept in the preferences file, not in the host's parameters.
  EXPECT_NE(std::string::npos, PrefsText().find("ShowErrorCreateLayer=0"));
  ASSERT_EQ(0, Run(host, Sequence::kRepeat).status);
  // Still one in total, so the second run read the preference and showed nothing.
  EXPECT_EQ(1u, seen.warnings.size());
}

// A Start starts the whole toolkit only when it may show a window: the main dialog, or a warning
// box that someone may see, picture or answer. Otherwise the warning comes in a toolkit without
// windows. The foreign host makes every Start warn.
TEST_F(EntryTest, WholeToolkitOnlyForAStartThatMayShowAWindow) {
  const struct {
    // Each case sets who may see or answer a box and whether the dialog opens. windows tells
    // whether the toolkit must be the whole one, with windows, at the moment of the warning.
    const char* name;
    Sequence sequence;
    int16_t playInfo;
    bool scripting;
    bool unattended;
    std::vector<std::string> answers;
    const char* screenshot;
    bool windows;
  } kCases[] = {
      {"repeat nobody watches", Sequence::kRepeat, 0, true, true, {}, "", false},
      {"silent play, default answers", Sequence::kPlay, 2, true, false, {"default"}, "", false},
      {"play without the dialog", Sequence::kPlay, 0, true, true, {}, "", false},
      {"a person may answer", Sequence::kRepeat, 0, true, false, {}, "", true},
      {"boxes pictured", Sequence::kRepeat, 0, true, true, {}, "/tmp/never-written.png", true},
      {"boxes answered by a button", Sequence::kRepeat, 0, true, true, {"button:OK"}, "", true},
      {"the dialog is displayed", Sequence::kInteractive, 1, true, true, {}, "", true},
      {"a host without scripting", Sequence::kRepeat, 0, false, true, {}, "", true},
  };
  // Gets one entry for each warning, so comparing it with a list of one also checks that a case
  // warns exactly once.
  std::vector<bool> guiAtWarning;
  SetMessageDialogWindow([&](wxWindow*, const wxString&, const wxString&, int) {
    // False both when there is no application object and when the toolkit runs without windows.
    guiAtWarning.push_back(wxAppConsole::GetInstance() && wxAppConsole::GetInstance()->IsGUI());
    return int(wxID_OK);
  });
  dialogCode = kRunBrush;  // after the dialog, the brush asks for the warning too
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The script is shared by the whole program, so each case starts from a clean one and then
    // sets all three of its values.
    pl::test::DialogScript::Reset();
    pl::test::DialogScript::SetUnattended(c.unattended);
    pl::test::DialogScript::SetAnswers(c.answers);
    pl::test::DialogScript::SetScreenshotPath(c.screenshot);
    Document doc = MakeDocument(8, 8, 8, kPlColourRGB);
    HostKnobs knobs;
    knobs.hostSig = PL_FOURCC('x', 'x', 'x', 'x');
    knobs.scripting = c.scripting;
    FilterHost host(&handles, &recorder, knobs);
    host.SetDocument(&doc);
    SeedStrings(handles, &host.Parameters(), {{"SelectedFilter", "test::Copy"}});
    guiAtWarning.clear();
    // Just a play brings a descriptor; it names the stored filter again, so the filter is the same
    // in every case.
    Handle played = c.sequence == Sequence::kPlay ? Descriptor(0, {"str:SelectedFilter=test::Copy"}) : nullptr;
    EXPECT_EQ(0, Run(host, c.sequence, c.playInfo, played).status);
    EXPECT_EQ(std::vector<bool>{c.windows}, guiAtWarning);
    EXPECT_EQ(nullptr, wxTheApp);
  }
  // Undone at the end so that later tests do not inherit the last case's script.
  pl::test::DialogScript::Reset();
  pl::test::DialogScript::SetUnattended(false);
}

TEST(Selectors, UnknownSelectorsAndContinue) {
  FilterRecord record{};
  // The rectangles start out filled, so that clearing them can be seen.
  record.outRect = Rect16{1, 2, 3, 4};
  record.inRect = Rect16{5, 6, 7, 8};
  record.maskRect = Rect16{9, 10, 11, 12};
  intptr_t slot = 0;
  for (int16_t selector : {int16_t(6), int16_t(-1), int16_t(100)}) {
    int16_t result = 0;
    // The entry's return value is zero even here; the error is reported through result alone.
    EXPECT_EQ(0, FilterEntryMain(selector, &record, &slot, &result));
    EXPECT_EQ(kPlErrBadParameters, result) << selector;
  }
  int16_t result = 0;
  FilterEntryMain(kFilterSelectorContinue, &record, &slot, &result);
  EXPECT_EQ(0, result);
  // The list copies the three rectangles after the call, so it holds what Continue left: all of
  // them empty.
  for (const Rect16& r : {record.outRect, record.inRect, record.maskRect}) {
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.bottom);
    EXPECT_EQ(0, r.right);
  }
  // None of these selectors made a run block.
  EXPECT_EQ(0, slot);
}

// Without a filter record only About runs: every other selector, known or not, answers an error
// and touches nothing.
TEST(Selectors, NullRecordAnswersAnErrorForEverySelectorButAbout) {
  const struct {
    int16_t selector;
    const char* name;
  } kRows[] = {
      {kFilterSelectorParameters, "Parameters"}, {kFilterSelectorPrepare, "Prepare"},
      {kFilterSelectorStart, "Start"},           {kFilterSelectorContinue, "Continue"},
      {kFilterSelectorFinish, "Finish"},         {int16_t(6), "unknown 6"},
      {int16_t(-1), "unknown -1"},
  };
  for (const auto& row : kRows) {
    intptr_t slot = 0;
    int16_t result = 0;
    EXPECT_EQ(0, FilterEntryMain(row.selector, nullptr, &slot, &result)) << row.name;
    EXPECT_EQ(kPlErrBadParameters, result) << row.name;
    // No block may be made without a record, because no later call would be sure to release it.
    EXPECT_EQ(0, slot) << row.name;
    EXPECT_EQ(nullptr, wxTheApp) << row.name;
  }
}

// ---- control points ----

TEST(ControlPoints, RescaledFromTheirOriginalImage) {
  struct Case {
    wxPoint orig, size;
    tavSize image;
    wxPoint expect;
  };
  // The new position is orig * image / size for each axis: 300 * 300 / 600 = 150 and 200 * 200 /
  // 400 = 100. In the last case 50000 * 60000 is 3,000,000,000, above the 2,147,483,647 that a
  // signed 32-bit integer holds. A stored width of zero would mean dividing by zero, so the
  // position stays as it was.
  const Case cases[] = {
      {{300, 200}, {600, 400}, {300, 200}, {150, 100}},
      {{300, 200}, {600, 400}, {600, 400}, {300, 200}},
      {{300, 200}, {0, 400}, {300, 200}, {7, 9}},         // no stored size: unchanged
      {{50000, 40000}, {60000, 50000}, {60000, 50000}, {50000, 40000}},  // products beyond 32 bits
  };
  for (const Case& c : cases) {
    DynamicParametersHostIPM store;
    // (7, 9) is not the result of any rescaling here, so it tells an untouched position from a
    // written one.
    store.SetPoint("lup3::Vignette.ControlPoint[0].pos", wxPoint(7, 9), false);
    store.SetPoint("lup3::Vignette.ControlPoint[0].OrigPos", c.orig, false);
    store.SetPoint("lup3::Vignette.ControlPoint[0].ImgSize", c.size, false);
    store.SetInt("lup3::Vignette.Other", 1, false);
    RescaleControlPoints(&store, c.image);
    EXPECT_EQ(c.expect, store.GetPointValue("lup3::Vignette.ControlPoint[0].pos"));
    // The original must not change: every rescaling starts from it, so repeated runs at other
    // sizes do not add up rounding errors.
    EXPECT_EQ(c.orig, store.GetPointValue("lup3::Vignette.ControlPoint[0].OrigPos"));
    EXPECT_TRUE(store.GetParam("lup3::Vignette.ControlPoint[0].ImgSize")->IsRegistered());
    // Only the parameters of control points become registered; others under the same filter keep
    // their state.
    EXPECT_FALSE(store.GetParam("lup3::Vignette.Other")->IsRegistered());
  }
}

TEST_F(EntryTest, StartRescalesStoredPointsToTheHostImage) {
  Document doc = MakeDocument(300, 200, 8, kPlColourRGB);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  {
    DynamicParametersHostIPM store(&host.Parameters(), handles.Procs(), 2048);
    store.SetString("SelectedFilter", "test::Copy", false);
    // The stored position belongs to an image of 600 x 400, and the document is half that size on
    // each side.
    store.SetPoint("lup3::Vignette.ControlPoint[0].pos", wxPoint(300, 200), false);
    store.SetPoint("lup3::Vignette.ControlPoint[0].OrigPos", wxPoint(300, 200), false);
    store.SetPoint("lup3::Vignette.ControlPoint[0].ImgSize", wxPoint(600, 400), false);
  }
  ASSERT_EQ(0, Run(host, Sequence::kRepeat).status);
  // Opened after the run on the host's handle, so it shows what the run really stored.
  DynamicParametersHostIPM store(&host.Parameters(), handles.Procs(), 2048);
  EXPECT_EQ(wxPoint(150, 100), store.GetPointValue("lup3::Vignette.ControlPoint[0].pos"));
}

// ---- About and the toolkit ----

TEST_F(EntryTest, AboutShowsTheVersionAndLeavesTheRunUntouched) {
  // No document is set, because About works without an image.
  FilterHost host(&handles, &recorder);
  SeedStrings(handles, &host.Parameters(), {{"SelectedFilter", "test::Copy"}});
  const std::vector<uint8_t> params = handles.Bytes(host.Parameters());
  const RunOutcome out = host.About(FilterEntryMain);
  EXPECT_EQ(0, out.status);
  ASSERT_EQ(1u, seen.abouts.size());
  const AboutWindowInfo& info = seen.abouts[0];
  // The line joins the version with the module code taken from the same structure.
  EXPECT_EQ("3.110 - 8263", SplashVersionLine(info.versionText, info.productCode, info.moduleCode));
  EXPECT_EQ("8263", info.moduleCode);
  EXPECT_EQ("Lumen Utility Pro 3.0 Vavirozu", info.productName);
  EXPECT_EQ("@VUROziz.", info.localizationPrefix);
  const wxSize sizes[] = {{49, 62}, {276, 53}, {447, 153}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sizes[i], info.bitmaps[i].GetSize());
  // About made no run block, so the slot still holds its starting value.
  EXPECT_EQ(0, host.DataSlot());
  EXPECT_EQ(params, handles.Bytes(host.Parameters()));
  EXPECT_EQ(nullptr, wxTheApp);
}

TEST_F(EntryTest, ToolkitCyclesRestoreTheLocaleEveryTime) {
  // Whatever changes the locale while the toolkit runs (the toolkit, a dialog), the host gets its
  // own back after every About and Start.
  std::setlocale(LC_ALL, "C");
  Document doc = MakeDocument(8, 8, 8, kPlColourRGB);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  SeedStrings(handles, &host.Parameters(), {{"SelectedFilter", "test::Copy"}});
  // Replaces the recording function of SetUp: here the window itself changes the locale, as a
  // toolkit or dialog might.
  SetAboutWindow([](const AboutWindowInfo&) { std::setlocale(LC_ALL, "C.UTF-8"); });
  seen.inDialog = [](DynamicParametersHostIPM*) { std::setlocale(LC_ALL, "C.UTF-8"); };
  EXPECT_EQ(0, host.About(FilterEntryMain).status);
  // With a null second argument setlocale just answers the current locale and changes nothing.
  EXPECT_STREQ("C", std::setlocale(LC_ALL, nullptr));
  // Cancel ends the run early, so it has to restore the locale on a path of its own.
  for (int code : {int(kRunApply), int(kRunCancel)}) {
    dialogCode = code;
    Run(host, Sequence::kInteractive, 1);
    EXPECT_STREQ("C", std::setlocale(LC_ALL, nullptr)) << code;
  }
  // Both runs must have opened the dialog, or the locale was never changed and the checks above
  // prove nothing.
  EXPECT_EQ(2, seen.dialogs);
}

TEST_F(EntryTest, KeyFilterTellsThePreviewAboutModifiersAndTheSpaceBar) {
  // Brings the toolkit up without a selector, so the test has to take it down itself at the end.
  ASSERT_TRUE(StartToolkit());
  auto* app = dynamic_cast<tavAppPreview*>(wxTheApp);
  ASSERT_NE(nullptr, app);
  EXPECT_EQ("LUP3", app->GetAppName());
  EXPECT_EQ("Tav Software", app->GetVendorName());
  std::vector<long> sent;
  SetPreviewModifierKeysFunction([&](Preview*, long flags) { sent.push_back(flags); });
  auto key = [&](wxEventType type, int code, bool shift, bool alt) {
    wxKeyEvent e(type);
    e.m_keyCode = code;
    e.SetShiftDown(shift);
    e.SetAltDown(alt);
    // FilterEvent answers -1 to let wxWidgets go on handling the event as usual, so watching the
    // keys never swallows them.
    return app->FilterEvent(e);
  };
  // Without a preview nothing is computed or sent.
  EXPECT_EQ(-1, key(wxEVT_KEY_DOWN, WXK_SHIFT, true, false));
  EXPECT_EQ(0, app->GetModifierFlags());
  // Just a pointer that is not null. The function set above ignores it, so no real preview is
  // needed.
  Preview* preview = reinterpret_cast<Preview*>(&sent);
  app->SetPreview(preview);
  EXPECT_EQ(-1, key(wxEVT_KEY_DOWN, WXK_SPACE, false, false));
  key(wxEVT_KEY_DOWN, WXK_SPACE, false, false);  // repeats of a held space bar
  key(wxEVT_KEY_DOWN, WXK_SPACE, false, false);
  key(wxEVT_KEY_UP, WXK_SPACE, false, false);
  key(wxEVT_KEY_DOWN, WXK_SHIFT, true, false);
  key(wxEVT_KEY_UP, WXK_SHIFT, false, false);
  // Shift is flag 2 and Alt is flag 1, which makes the 3 checked next.
  key(wxEVT_KEY_DOWN, 'A', true, true);  // a letter: flags follow, nothing sent
  EXPECT_EQ(3, app->GetModifierFlags());
  wxCommandEvent other(wxEVT_BUTTON);
  EXPECT_EQ(-1, app->FilterEvent(other));
  // Pressing the space bar sends 8 and its repeats send nothing; releasing it sends 0, then Shift
  // sends 2 and its release 0. The letter adds no entry.
  EXPECT_EQ((std::vector<long>{8, 0, 2, 0}), sent);
  // The function refers to the local list, so it is removed before the list goes out of scope.
  SetPreviewModifierKeysFunction(nullptr);
  StopToolkit();
  EXPECT_EQ(nullptr, wxTheApp);
}

// The command key (Ctrl here) is flag 4, on its own press and under the space bar.
TEST_F(EntryTest, KeyFilterSendsTheCommandKeyAsFlagFour) {
  ASSERT_TRUE(StartToolkit());
  auto* app = dynamic_cast<tavAppPreview*>(wxTheApp);
  ASSERT_NE(nullptr, app);
  std::vector<long> sent;
  SetPreviewModifierKeysFunction([&](Preview*, long flags) { sent.push_back(flags); });
  app->SetPreview(reinterpret_cast<Preview*>(&sent));
  struct Key {
    wxEventType type;
    int code;
    bool ctrl;
    long flags;
  };
  // Control alone is 4, the space bar adds 8 and makes 12, its release goes back to 4, and
  // releasing Control leaves 0.
  const Key keys[] = {
      {wxEVT_KEY_DOWN, WXK_RAW_CONTROL, true, 4},
      {wxEVT_KEY_DOWN, WXK_SPACE, true, 12},
      {wxEVT_KEY_UP, WXK_SPACE, true, 4},
      {wxEVT_KEY_UP, WXK_RAW_CONTROL, false, 0},
  };
  std::vector<long> expected;
  for (const Key& k : keys) {
    wxKeyEvent e(k.type);
    e.m_keyCode = k.code;
    // wxWidgets tells Control from raw Control only on macOS. Setting both keeps the state
    // consistent with the raw key code on either kind of platform.
    e.SetControlDown(k.ctrl);
    e.SetRawControlDown(k.ctrl);
    EXPECT_EQ(-1, app->FilterEvent(e));
    EXPECT_EQ(k.flags, app->GetModifierFlags()) << k.code;
    expected.push_back(k.flags);
  }
  // Every one of these events changes the flags, so each must be sent once and in order.
  EXPECT_EQ(expected, sent);
  SetPreviewModifierKeysFunction(nullptr);
  StopToolkit();
}

}  // namespace

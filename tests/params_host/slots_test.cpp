// Quick-save slots: a filter's parameters written to and read from a configuration file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include "HostSupport.h"

namespace {

// A configuration file in a private folder; HOME and XDG point there too.
class SlotFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/tav-slots-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    // The final 1 overwrites an existing value. HOME is also the variable named in the expansion
    // test's text, so it is certain to be set there.
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/.local/share").c_str(), 1);
    path_ = dir_ + "/slots.config";
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }

  // Each call parses the file afresh, so earlier changes must have been flushed to be seen. Only
  // the local file flag is given, which keeps any system-wide configuration out.
  std::unique_ptr<wxFileConfig> Open() const {
    return std::unique_ptr<wxFileConfig>(new wxFileConfig(wxEmptyString, wxEmptyString, wxString::FromUTF8(path_),
                                                          wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
  }
  // Lists the entries of the current group only. That is enough here, as slot keys contain no '/'
  // and so stay in the root group.
  std::vector<std::string> Keys(wxConfigBase& config) const {
    std::vector<std::string> keys;
    wxString key;
    long cookie = 0;
    for (bool more = config.GetFirstEntry(key, cookie); more; more = config.GetNextEntry(key, cookie))
      keys.push_back(key.utf8_string());
    // Sorted by byte, so the expected lists do not depend on the file's own order; capitals come
    // first, as "Center" before "amount".
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  std::string FileText() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  std::string path_;
};

// Stores thirteen parameters, of which a slot for f takes six: amount, radius, soft, label, Center
// and tint. The control-point entries, SliderBaseEffect, the histogram and the two names outside
// the filter must stay out.
void FillFilter(DynamicParametersHostIPM& store, const wxString& f) {
  store.SetInt(f + ".amount", 42, false);
  store.SetDouble(f + ".radius", 0.1234567, false);
  store.SetBool(f + ".soft", true, false);
  store.SetString(f + ".label", wxString::FromUTF8("gr\xc3\xbcn"), false);
  store.SetPoint(f + ".Center", wxPoint(3, 4), false);
  store.SetColour(f + ".tint", wxColour(255, 128, 0), false);
  store.SetInt(f + ".ControlPointCount", 2, false);
  store.SetDouble(f + ".ControlPoint[0].size", 0.5, false);
  store.SetInt(f + ".SliderBaseEffect", 100, false);
  store.SetHistogram(f + ".hist", nullptr);
  store.SetControlPointFromString(f + ".cp", "0,(0,0),0,200,0,0,(0,0,0),(0,0,0,0)");
  store.SetInt("other.amount", 1, false);
  store.SetInt(f + "x.amount", 1, false);  // another filter whose id begins the same way
}

TEST_F(SlotFile, SlotHoldsTheFiltersConfigurableParametersUnderTheirKeys) {
  const wxString f = "lup3::Vignette";
  {
    DynamicParametersHostIPM store;
    FillFilter(store, f);
    std::unique_ptr<wxFileConfig> config = Open();
    // Each key is the filter, the slot in brackets, a dot and then the full parameter name, so the
    // filter's name appears twice.
    store.WriteSlotToConfig(f, "2", config.get());
    config->Flush();
  }
  std::unique_ptr<wxFileConfig> config = Open();
  EXPECT_EQ((std::vector<std::string>{
                "lup3::Vignette[2].lup3::Vignette.Center",
                "lup3::Vignette[2].lup3::Vignette.amount",
                "lup3::Vignette[2].lup3::Vignette.label",
                "lup3::Vignette[2].lup3::Vignette.radius",
                "lup3::Vignette[2].lup3::Vignette.soft",
                "lup3::Vignette[2].lup3::Vignette.tint",
            }),
            Keys(*config));
  const std::string prefix = "lup3::Vignette[2].lup3::Vignette.";
  EXPECT_EQ("42", config->Read(prefix + "amount", "").utf8_string());
  // 0.1234567 is rounded when written, so a slot does not give back every digit of a double.
  EXPECT_EQ("0.123457", config->Read(prefix + "radius", "").utf8_string());
  EXPECT_EQ("1", config->Read(prefix + "soft", "").utf8_string());
  EXPECT_EQ("gr\xc3\xbcn", config->Read(prefix + "label", "").utf8_string());
  EXPECT_EQ("(3,4)", config->Read(prefix + "Center", "").utf8_string());
  EXPECT_EQ("(255,128,0)", config->Read(prefix + "tint", "").utf8_string());
}

TEST_F(SlotFile, ReadingASlotRestoresValuesAndTellsTheBoundControls) {
  const wxString f = "f";
  {
    DynamicParametersHostIPM store;
    FillFilter(store, f);
    std::unique_ptr<wxFileConfig> config = Open();
    store.WriteSlotToConfig(f, "1", config.get());
    // Slot 1 already holds 42; changing the value now gives slot 2 a 7, so a mix-up between slots
    // would show.
    store.SetInt(f + ".amount", 7, false);
    store.WriteSlotToConfig(f, "2", config.get());  // another slot of the same file
    // These keys are written past WriteSlotToConfig, straight into slot 1, to show that reading
    // filters names too and does not rely on what writing left out.
    config->Write("f[1].f.ControlPointCount", "9");  // what a slot never holds is never read
    config->Write("f[1].f.ControlPoint[0].size", "0.9");
    config->Write("f[1].f.SliderBaseEffect", "5");
    config->Write("f[1].f.amount.values", "1");
    config->Write("f[1].f.mode.fixmode", "1");
    config->Flush();
  }
  // The file as written: one entry per line, key = value (the file escapes the brackets).
  EXPECT_NE(std::string::npos, FileText().find("f\\[1\\].f.amount=42\n")) << FileText();

  DynamicParametersHostIPM store;
  // The starting values differ from those in the file. The first four must change to the slot's
  // values, while ControlPointCount and SliderBaseEffect must stay at 0 and 100 despite the 9 and
  // the 5 in the slot.
  store.SetInt(f + ".amount", 0, false);
  store.SetDouble(f + ".radius", 0.0, false);
  store.SetBool(f + ".soft", false, false);
  store.SetPoint(f + ".Center", wxPoint(0, 0), false);
  store.SetInt(f + ".ControlPointCount", 0, false);
  store.SetInt(f + ".SliderBaseEffect", 100, false);
  RecordingListener amount, center;
  store.Bind(f + ".amount", &amount, false);
  store.Bind(f + ".Center", &center, false);

  std::unique_ptr<wxFileConfig> config = Open();
  store.ReadSlotFromConfig(f, "1", config.get());
  EXPECT_EQ(42, store.GetIntValue(f + ".amount"));
  // Compared with the rounded text of the slot, not with the 0.1234567 first stored.
  EXPECT_DOUBLE_EQ(0.123457, store.GetDoubleValue(f + ".radius"));
  bool soft = false;
  // The return value says the parameter was found as a Bool; soft carries the value, so both must
  // be true.
  EXPECT_TRUE(store.GetBool(f + ".soft", &soft) && soft);
  EXPECT_EQ(wxPoint(3, 4), store.GetPointValue(f + ".Center"));
  EXPECT_EQ(0, store.GetIntValue(f + ".ControlPointCount"));
  EXPECT_EQ(nullptr, store.GetParam(f + ".ControlPoint[0].size"));
  EXPECT_EQ(100, store.GetIntValue(f + ".SliderBaseEffect"));
  EXPECT_EQ(nullptr, store.GetParam(f + ".amount.values"));
  EXPECT_EQ(nullptr, store.GetParam(f + ".mode.fixmode"));
  // One call for each restored parameter, with the value as the same text the slot holds.
  ASSERT_EQ(1u, amount.calls.size());
  EXPECT_EQ("f.amount", amount.calls[0].name);
  EXPECT_EQ("42", amount.calls[0].value);
  ASSERT_EQ(1u, center.calls.size());
  EXPECT_EQ("(3,4)", center.calls[0].value);

  store.ReadSlotFromConfig(f, "2", config.get());
  EXPECT_EQ(7, store.GetIntValue(f + ".amount"));
}

TEST_F(SlotFile, TextsComeBackAsWrittenWithoutExpandingVariables) {
  // Three notations for one variable that SetUp has set, so an expanding read would visibly change
  // the text.
  const wxString text = "costs $HOME and ${HOME} and %HOME%";
  {
    DynamicParametersHostIPM store;
    store.SetString("f.label", text, false);
    std::unique_ptr<wxFileConfig> config = Open();
    store.WriteSlotToConfig("f", "1", config.get());
    config->Flush();
  }
  DynamicParametersHostIPM store;
  store.SetString("f.label", "", false);
  std::unique_ptr<wxFileConfig> config = Open();
  // wxConfig expands variables by default. Were that off here, the comparison below would pass
  // without proving anything, so it is asserted first.
  ASSERT_TRUE(config->IsExpandingEnvVars());
  store.ReadSlotFromConfig("f", "1", config.get());
  EXPECT_EQ(text, store.GetStringValue("f.label"));
  EXPECT_TRUE(config->IsExpandingEnvVars());  // the caller's setting is left as it was
}

TEST_F(SlotFile, AComponentIsCreatedOnlyUnderAStoredAncestor) {
  {
    std::unique_ptr<wxFileConfig> config = Open();
    // The entries cover a bound ancestor read as a number, a bound one read as a point, an unbound
    // one, one that is not stored, and a name of another filter inside f's slot.
    config->Write("f[3].f.Center.x", "12");
    config->Write("f[3].f.Frame.corner", "(3,4)");
    config->Write("f[3].f.Plain.y", "5");
    config->Write("f[3].f.Nowhere.y", "5");
    config->Write("f[3].g.Center.x", "1");
    config->Flush();
  }
  DynamicParametersHostIPM store;
  RecordingListener center, frame;
  store.SetPoint("f.Center", wxPoint(1, 1), false);
  store.Bind("f.Center", &center, false);
  // The ancestor's type does not decide the component's: Frame is a rectangle, yet its corner
  // becomes a Point.
  store.SetRectFromString("f.Frame", "(0,0,1,1)");
  store.Bind("f.Frame", &frame, false);
  store.SetInt("f.Plain", 0, false);  // stored, but without a control
  std::unique_ptr<wxFileConfig> config = Open();
  store.ReadSlotFromConfig("f", "3", config.get());

  // An Int bound to the ancestor's control, which is told the value under the full name.
  ASSERT_NE(nullptr, store.GetParam("f.Center.x"));
  EXPECT_EQ(12, store.GetIntValue("f.Center.x"));
  EXPECT_EQ(center.calls.size(), 1u);
  EXPECT_EQ("f.Center.x", center.calls[0].name);
  EXPECT_EQ(kParamInt, center.calls[0].type);
  // The new parameter takes over the ancestor's listener pointer, so later changes can reach the
  // same control.
  EXPECT_EQ(&center, store.GetParam("f.Center.x")->GetListener());
  // A text with brackets and a comma makes a Point.
  EXPECT_EQ(wxPoint(3, 4), store.GetPointValue("f.Frame.corner"));
  ASSERT_EQ(1u, frame.calls.size());
  EXPECT_EQ(kParamPoint, frame.calls[0].type);
  // Created under the stored ancestor, though nobody listens.
  EXPECT_EQ(5, store.GetIntValue("f.Plain.y"));
  // Plain has no listener to pass on, so its component is stored unregistered.
  EXPECT_FALSE(store.GetParam("f.Plain.y")->IsRegistered());
  EXPECT_EQ(nullptr, store.GetParam("f.Nowhere.y"));
  // The entry lies under "f[3]." but names g, and no g.Center is stored either.
  EXPECT_EQ(nullptr, store.GetParam("g.Center.x"));
}

}  // namespace

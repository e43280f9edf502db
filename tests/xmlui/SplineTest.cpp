// The tone-curve element: the parameters it creates and binds, and the curves it loads from the
// store's points.
#include <cstdlib>
#include <string>

#include <wx/filename.h>

#include "SplineControl.h"
#include "SplineCurve.h"
#include "XmlUiTestSupport.h"

using namespace xmluitest;

namespace {

// Lists only the red channel, yet the tests below expect four: the channels do not depend on the
// channel elements given here.
const std::string kCurves =
    "<row><control><splinecontrol name=\"curves\" eyedropperMode=\"x\"><channel name=\"red\"/></splinecontrol>"
    "</control></row>";

// Writes the points as x,y pairs with a blank between them, fractions cut off, so that a whole
// curve compares as one string. A null curve gives an empty string, which fails the comparison
// instead of crashing.
std::string Points(SplineCurve* curve) {
  std::string s;
  for (size_t i = 0; curve && i < curve->GetPointCount(); ++i) {
    const SplinePoint* p = curve->GetPoint(i);
    s += (i ? " " : "") + std::to_string(int(p->x)) + "," + std::to_string(int(p->y));
  }
  return s;
}

class Curves : public Builder {};

TEST_F(Curves, EmptyStoreGetsIdentityCurvesForEveryChannel) {
  store.SetInt("lup3::Test.curves.channel", 2, false);  // overwritten on every build
  wxPanel* panel = Build(Describe(kCurves));
  auto* control = dynamic_cast<SplineControl*>(FindNamed(panel, "curves"));
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(4u, control->GetChannelCount());
  EXPECT_EQ(0, control->GetCurrentChannelIndex());
  EXPECT_EQ(0, store.GetIntValue("lup3::Test.curves.channel"));
  EXPECT_EQ("lup3::Test.curves", ids[control->GetId()]);
  // Counts along with the names, whose order has to match the control's channel indices: luminance
  // 0, red 1, green 2, blue 3.
  int channel = 0;
  for (const char* name : {"luminance", "red", "green", "blue"}) {
    SCOPED_TRACE(name);
    const wxString base = wxString("lup3::Test.curves.") + name;
    // GetLUT fills this in and hands over a block that belongs to the caller, hence the free after
    // the last read.
    tavLUT lut{0, 0, nullptr};
    ASSERT_TRUE(store.GetLUT(base + ".curve", &lut));
    ASSERT_EQ(2048, lut.count);
    const double* v = static_cast<const double*>(lut.elements);
    EXPECT_EQ(0.0, v[0]);
    EXPECT_EQ(1.0, v[2047]);
    // Entry i of the identity table is i / 2047, so the last of the 2048 entries is exactly 1 and
    // entry 1024 lies slightly above one half.
    EXPECT_EQ(1024 / 2047.0, v[1024]);
    std::free(lut.elements);
    wxPoint p(-1, -1);
    ASSERT_TRUE(store.GetPoint(base, &p));
    EXPECT_EQ(wxPoint(0, 0), p);
    // The count stays 0 although the editor shows two points: the default line is not written back
    // as stored points.
    EXPECT_EQ(0, store.GetIntValue(base + ".curvePointCount"));
    // Editor coordinates run from 0 to 160 with y pointing down, so 0,160 is input 0 with output
    // 0, and 160,0 is full input with full output.
    EXPECT_EQ("0,160 160,0", Points(control->GetChannel(channel++)));
  }
}

TEST_F(Curves, StoredPointsAreLoadedAndACountBeyondTheEditorsLimitIsCut) {
  // Stored points are numbered from 1, so a count of 3 reads curvePoint[1] to curvePoint[3].
  store.SetInt("lup3::Test.curves.red.curvePointCount", 3, false);
  store.SetPoint("lup3::Test.curves.red.curvePoint[1]", wxPoint(10, 150), false);
  store.SetPoint("lup3::Test.curves.red.curvePoint[2]", wxPoint(80, 60), false);
  store.SetPoint("lup3::Test.curves.red.curvePoint[3]", wxPoint(150, 10), false);
  // A scripted count of a million reads no more than the editor holds.
  store.SetInt("lup3::Test.curves.blue.curvePointCount", 1000000, false);
  // 25 real points, from 6,154 to 150,10, are more than the 20 allowed below, so the limit is what
  // cuts the curve and not a lack of data.
  for (int i = 1; i <= 25; ++i)
    store.SetPoint(wxString::Format("lup3::Test.curves.blue.curvePoint[%d]", i), wxPoint(i * 6, 160 - i * 6), false);
  wxPanel* panel = Build(Describe(kCurves));
  auto* control = dynamic_cast<SplineControl*>(FindNamed(panel, "curves"));
  ASSERT_NE(nullptr, control);
  EXPECT_EQ("10,150 80,60 150,10", Points(control->GetChannel(1)));
  // Green has nothing stored and keeps the default line, so its neighbours' points have not
  // spilled over.
  EXPECT_EQ("0,160 160,0", Points(control->GetChannel(2)));
  EXPECT_LE(control->GetChannel(3)->GetPointCount(), 20u);
  EXPECT_GE(control->GetChannel(3)->GetPointCount(), 2u);
}

}  // namespace

namespace {

TEST_F(Curves, ScreenshotOfTheCurveEditor) {
  // The points go in before the build, which is when the curves are loaded.
  store.SetInt("lup3::Test.curves.luminance.curvePointCount", 3, false);
  store.SetPoint("lup3::Test.curves.luminance.curvePoint[1]", wxPoint(0, 160), false);
  store.SetPoint("lup3::Test.curves.luminance.curvePoint[2]", wxPoint(60, 70), false);
  store.SetPoint("lup3::Test.curves.luminance.curvePoint[3]", wxPoint(160, 0), false);
  wxPanel* panel = Build(Describe(kCurves));
  ASSERT_NE(nullptr, panel);
  // The width is fixed and the height is the least the sizer needs; Layout then places the
  // children within that size before painting.
  panel->SetSize(wxSize(280, panel->GetSizer()->CalcMin().y));
  panel->Layout();
  const wxImage shot = PaintPanel(panel, wxColour(40, 40, 40));
  wxFileName::Mkdir(TAV_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  // The picture is compared with nothing; the test passes once the file is written. A directory
  // that could not be made shows up here as well, since the result of Mkdir is not looked at.
  EXPECT_TRUE(shot.SaveFile(wxString(TAV_SCREENSHOT_DIR) + "/element-splinecontrol.png", wxBITMAP_TYPE_PNG));
}

}  // namespace

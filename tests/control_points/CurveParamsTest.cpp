// Curve parameters: an edited channel of a curve control written into the store as its table,
// range, points and count, without telling any bound control.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "CurveParams.h"
#include "DynamicControlInterface.h"
#include "DynamicParametersHostIPM.h"
#include "KitTestSupport.h"
#include "SplineControl.h"

namespace {

// Checks how StoreSplineCurves turns one channel of a curve control into store keys below this
// prefix. Make builds a control with four channels, of which red has a middle point. One test
// passes the edit as a command event, the other passes control and channel number directly, and
// both then read the store back. Keys set beforehand and a bound listener show what the call must
// leave alone.
const wxString N = "lup3::FilmCurve.curve1";

class CurveParams : public kittest::KitTest {
 protected:
  SplineControl* Make() {
    auto* s = new SplineControl(panel(), wxID_ANY, wxPoint(0, 0), wxSize(256, 256), 0, wxDefaultValidator, 10, 10);
    s->SetTypeName("splinecurve");
    // The order fixes the channel numbers: luminance is 0, red 1, green 2 and blue 3, and the
    // tests address channels by these numbers.
    for (const char* n : {"luminance", "red", "green", "blue"}) s->AddChannel(n);
    s->GetChannel(0)->AddPoint(1, true, false, 0, 256);
    s->GetChannel(0)->AddPoint(1, true, false, 256, 0);
    SplineCurve* red = s->GetChannel(1);
    red->AddPoint(1, true, false, 0, 256);
    // The fractions are deliberate: the stored point is expected as (12,200), so 12.7 is cut off,
    // where rounding would give 13.
    red->AddPoint(1, true, false, 12.7, 200.2);
    red->AddPoint(1, true, false, 256, 0);
    s->Recompute();
    Show();
    return s;
  }
  DynamicParametersHostIPM store;
};

// Counts what reaches a bound control.
struct Listener : DynamicControlInterface {
  int told = 0;
  void SetValue(const wxString&, int, const void*) override { ++told; }
  bool GetValue(const wxString&, int, void*) override { return false; }
  void EnableControl(bool) override {}
};

TEST_F(CurveParams, TheRedChannelWritesOnlyItsOwnKeysAndTheChannelNumber) {
  SplineControl* control = Make();
  const wxString B = N + ".red";
  Listener listener;
  store.SetInt(N + ".channel", 0, false);
  // Bound after the first SetInt, with the channel at 0, so the later change to 1 is a real change
  // that the listener could hear.
  store.Bind(N + ".channel", &listener, false);
  // A marker value in another channel: if the call wrote luminance too, -7.0 would be gone.
  store.SetDouble(N + ".luminance.ymin", -7.0, false);

  wxCommandEvent event(wxEVT_COMMAND_ENTER, control->GetId());
  event.SetEventObject(control);
  // The store function gets only the event, so the control travels as the event object and the
  // channel as its integer, here 1 for red.
  event.SetInt(1);
  event.SetString("splinecurve");
  curveparams::StoreSplineCurves(&store, event, N);

  EXPECT_EQ(1, store.GetIntValue(N + ".channel"));
  EXPECT_EQ(3, store.GetIntValue(B + ".curvePointCount"));
  // Stored points are numbered from 1, so three points fill [1] to [3] and [4] must not exist.
  EXPECT_EQ(wxPoint(0, 256), store.GetPointValue(B + ".curvePoint[1]"));
  EXPECT_EQ(wxPoint(12, 200), store.GetPointValue(B + ".curvePoint[2]"));
  EXPECT_EQ(wxPoint(256, 0), store.GetPointValue(B + ".curvePoint[3]"));
  EXPECT_FALSE(store.GetParam(B + ".curvePoint[4]"));
  tavLUT table{};
  ASSERT_TRUE(store.GetLUT(B + ".curve", &table));
  const std::unique_ptr<void, decltype(&std::free)> owned(table.elements, &std::free);  // the caller's copy
  EXPECT_EQ(2048, table.count);
  EXPECT_EQ(8, table.elementSize);
  // The table is the control's own sampling, and its range the stored ymin and ymax.
  std::vector<double> expected(2048);
  double lo = 0, hi = 0;
  // Sampled again with the same channel and the same 2048 steps, which is why the doubles can be
  // compared exactly at the first, an inner and the last index.
  control->SampleChannel(1, 2048, expected.data(), &lo, &hi);
  const double* samples = static_cast<const double*>(table.elements);
  EXPECT_EQ(expected[0], samples[0]);
  EXPECT_EQ(expected[1000], samples[1000]);
  EXPECT_EQ(expected[2047], samples[2047]);
  EXPECT_EQ(lo, store.GetDoubleValue(B + ".ymin"));
  EXPECT_EQ(hi, store.GetDoubleValue(B + ".ymax"));
  // Other channels stay as they were, and no bound control heard anything.
  EXPECT_EQ(-7.0, store.GetDoubleValue(N + ".luminance.ymin"));
  EXPECT_FALSE(store.GetParam(N + ".green.curve"));
  EXPECT_EQ(0, listener.told);
}

TEST_F(CurveParams, AChannelNumberOutsideTheFourWritesOnlyTheChannel) {
  SplineControl* control = Make();
  const size_t before = store.GetCount();
  curveparams::StoreSplineCurves(&store, control, 7, N);
  EXPECT_EQ(7, store.GetIntValue(N + ".channel"));
  // Exactly one new key, the channel number itself, stored as 7 although no such channel exists; a
  // written curve would have added its table, range and points as well.
  EXPECT_EQ(before + 1, store.GetCount());
  EXPECT_EQ("", curveparams::ChannelSuffix(-1));
  EXPECT_EQ(".blue", curveparams::ChannelSuffix(3));
}

}  // namespace

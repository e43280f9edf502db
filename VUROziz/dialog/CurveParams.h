// Curve parameters: an edited channel of a curve control mirrored into the parameter store, as
// the filter reads it (a 2048-entry table and its range) and as the control is rebuilt later
// (its points and their count). For control name N and channel c (0 luminance, 1 red, 2 green,
// 3 blue), B = N + ".luminance" / ".red" / ".green" / ".blue":
//   B.ymin, B.ymax (Double), B.curve (table of 2048 doubles), B.curvePoint[1..k] (Point, each
//   coordinate truncated), B.curvePointCount (Int k), and N.channel (Int c) for any c.
// Nothing is stored with notification: no bound control hears of these writes.
#pragma once

#include <wx/string.h>

class DynamicParametersHostIPM;
class SplineControl;
class wxCommandEvent;

namespace curveparams {

constexpr int kCurveSamples = 2048;

// The channel's name part, or "" for a number outside 0 .. 3.
wxString ChannelSuffix(int channel);

// The curve control's change event (its object the control, its integer the channel).
void StoreSplineCurves(DynamicParametersHostIPM* store, const wxCommandEvent& event, const wxString& name);
void StoreSplineCurves(DynamicParametersHostIPM* store, SplineControl* control, int channel, const wxString& name);
void StoreCurvePoints(DynamicParametersHostIPM* store, const wxString& base, int channel, SplineControl* control);
void StoreCurve(DynamicParametersHostIPM* store, const wxString& base, int channel, SplineControl* control);

}  // namespace curveparams

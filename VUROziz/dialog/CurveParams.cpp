/*
 * Writes the curve of one spline channel into the parameter store, both as a sampled table and as
 * its editable points. A curve event is unpacked into control and channel, StoreCurve samples the
 * channel and stores range and table, and StoreCurvePoints adds the points under the same base
 * name.
 */
#include "CurveParams.h"

#include <vector>

#include <wx/event.h>

#include "ControlPoint.h"
#include "DynamicParametersHostIPM.h"
#include "SplineControl.h"

namespace curveparams {

wxString ChannelSuffix(int channel) {
  static const char* const kSuffix[] = {".luminance", ".red", ".green", ".blue"};
  return channel >= 0 && channel <= 3 ? wxString(kSuffix[channel]) : wxString();
}

void StoreSplineCurves(DynamicParametersHostIPM* store, const wxCommandEvent& event, const wxString& name) {
  // An event from another kind of object gives a null control; then only the channel number is
  // stored.
  StoreSplineCurves(store, dynamic_cast<SplineControl*>(event.GetEventObject()), event.GetInt(), name);
}

void StoreSplineCurves(DynamicParametersHostIPM* store, SplineControl* control, int channel, const wxString& name) {
  if (!store) return;
  if (control && channel >= 0 && channel <= 3) StoreCurve(store, name + ChannelSuffix(channel), channel, control);
  store->SetInt(name + ".channel", channel, false);
}

void StoreCurvePoints(DynamicParametersHostIPM* store, const wxString& base, int channel, SplineControl* control) {
  SplineCurve* curve = control ? control->GetChannel(channel) : nullptr;
  if (!store || !curve) return;
  const size_t count = curve->GetPointCount();
  // Stops at the first missing entry, so a count ahead of the list never reads past it.
  size_t written = 0;
  for (size_t i = 1; i <= count; ++i) {
    const SplinePoint* point = curve->GetPoint(i - 1);
    if (!point) break;
    // Stored names count from 1 while GetPoint counts from 0; coordinates lose their fraction.
    store->SetPoint(base + wxString::Format(".curvePoint[%d]", int(i)),
                    wxPoint(tav_params::TruncToInt32(point->x), tav_params::TruncToInt32(point->y)), false);
    written = i;
  }
  // Written after the points; entries left from a longer curve lie beyond this count.
  store->SetInt(base + ".curvePointCount", int(written), false);
}

void StoreCurve(DynamicParametersHostIPM* store, const wxString& base, int channel, SplineControl* control) {
  if (!store || !control || !control->GetChannel(channel)) return;
  std::vector<double> samples(kCurveSamples, 0.0);
  double ymin = 0.0, ymax = 0.0;
  control->SampleChannel(channel, kCurveSamples, samples.data(), &ymin, &ymax);
  store->SetDouble(base + ".ymin", ymin, false);
  store->SetDouble(base + ".ymax", ymax, false);
  // Refers to the local samples without owning them, so it is valid only within this call.
  const tavLUT table{kCurveSamples, int32_t(sizeof(double)), samples.data()};
  store->SetLUT(base + ".curve", table);
  StoreCurvePoints(store, base, channel, control);
}

}  // namespace curveparams

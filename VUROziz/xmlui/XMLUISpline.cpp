// The tone-curve element: four channel curves whose points, point counts, lookup tables and the
// edited channel live in parameters of the filter.
#include <algorithm>
#include <vector>

#include <wx/xml/xml.h>

#include "DynamicParametersHostIPM.h"
#include "SplineControl.h"
#include "SplineCurve.h"
#include "XMLUIElements.h"

// Builds a tone-curve control whose four channels are filled from and bound to a parameter store.
// Build creates the control and its channels, then BindChannel loads each one, seeding a missing
// table, base point or count. Without a store, each channel still gets a default line. Both
// methods work through the control's current channel, so a channel must be selected before its
// curve is touched.
void VUROzizXMLControlSplinecurve::BindChannel(const wxString& full, int index, const wxString& channel,
                                               DynamicParametersCommon* store, SplineControl* control) {
  const wxString base = full + "." + channel;
  if (store) {
    const ParamObject* table = store->GetParam(base + ".curve");
    auto* host = dynamic_cast<DynamicParametersHostIPM*>(store);
    // A table of type 13 is kept; a missing one, or one of another type, gives way to the identity
    // ramp. A store of another class casts to null and gets no ramp, but is still bound below.
    if (host && (!table || table->GetType() != 13)) {
      std::vector<double> ramp(2048);
      // Dividing by 2047 rather than 2048 makes the last entry exactly 1.0.
      for (int i = 0; i < 2048; ++i) ramp[size_t(i)] = i / 2047.0;
      const tavLUT identity{2048, int32_t(sizeof(double)), ramp.data()};
      host->SetLUT(base + ".curve", identity);
    }
    store->Bind(base + ".curve", control, false);
  }
  wxPoint previous(0, 0);
  long count = 0;
  if (store) {
    if (!store->GetPoint(base, &previous)) {
      previous = wxPoint(0, 0);
      store->SetPoint(base, previous, false);
    }
    store->Bind(base, control, false);
    if (!store->GetInt(base + ".curvePointCount", &count)) {
      count = 0;
      store->SetInt(base + ".curvePointCount", 0, false);
    }
    store->Bind(base + ".curvePointCount", control, false);
  }
  control->SetCurrentChannel(index);
  if (SplineCurve* curve = control->GetCurrentChannel()) curve->Clear();
  // The count comes from a script or a stored handle: the editor holds at most 20 points, so no
  // more are read.
  count = std::min(count, SplineControl::kStoredPointLimit);
  // Zero, a negative count and an absent store all end here, with a line between opposite corners
  // of a 160 x 160 square.
  if (count < 1) {
    control->AddPoint(wxPoint(0, 160), 1);
    control->AddPoint(wxPoint(160, 0), 1);
  } else {
    for (long i = 1; i <= count; ++i) {
      wxPoint p;
      // Stored points are numbered from 1. A missing one repeats the point before it, or the base
      // point if it is the first.
      if (store && store->GetPoint(base + wxString::Format(".curvePoint[%ld]", i), &p)) previous = p;
      control->AddPoint(previous, 1);
    }
  }
  if (SplineCurve* curve = control->GetCurrentChannel()) curve->ComputeCoefficients();
}

XMLUIItem* VUROzizXMLControlSplinecurve::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  const wxString name = xmlui::Attribute(node, "name", "splinecontrol");
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* control = new SplineControl(context.parent, id, wxDefaultPosition, wxSize(160, 160), 0, wxDefaultValidator, 10,
                                    10);
  control->SetMaxPoints(20);
  control->SetName(name);
  control->SetTypeName("splinecurve");
  static const char* const kChannels[4] = {"luminance", "red", "green", "blue"};
  for (const char* channel : kChannels) control->AddChannel(channel);
  for (int i = 0; i < 4; ++i) {
    control->SetCurrentChannel(i);
    SplineCurve* curve = control->GetCurrentChannel();
    control->SetMinPoints(curve ? curve->GetPointCount() : 0);
    control->SetMaxPoints(20);
  }
  control->SetCurrentChannel(0);
  const wxString full = GetFullParameterName(context, name);
  SetParameterName(context, id, full);
  DynamicParametersCommon* store = GetParameters(context);
  if (store) {
    // Overwrites any stored choice, so the parameter agrees with the channel selected above.
    store->SetInt(full + ".channel", 0, false);
    store->Bind(full + ".channel", control, false);
  }
  for (int i = 0; i < 4; ++i) BindChannel(full, i, kChannels[i], store, control);
  // BindChannel leaves the last channel, blue, selected.
  control->SetCurrentChannel(0);
  control->Refresh();
  ConnectControl(context, id, wxEVT_COMMAND_ENTER);
  auto* item = new XMLUIItem;
  item->window = control;
  return item;
}

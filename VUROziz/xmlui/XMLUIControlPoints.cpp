// Control-point description elements: "cpdescription" hands its children on, each "cptype"
// becomes a ControlPointType in the filter's table.
#include <cmath>

#include <wx/image.h>
#include <wx/xml/xml.h>

#include "XMLUIElements.h"

namespace {

// Sliders whose ends lie beyond this are refused: the control-point sliders work in integers.
constexpr double kLargestEnd = 1e9;

struct CPSlider {
  wxString name, text, image, tooltip, unit, minDescription, maxDescription;
  bool integerValues = true;
  bool hasMin = false, hasMax = false, hasMinP = false, hasMaxP = false;
  double min = 0, max = 0, minP = 0, maxP = 0, increment = 0;
};

void ReadContentValue(wxXmlNode* child, bool* has, double* value) {
  wxString text;
  if (!xmlui::FirstChildText(child, &text)) return;
  double v = 0;
  // A later child replaces what an earlier one set; one that is not a number counts as absent.
  *has = xmlui::ParseDecimal(text, &v);
  if (*has) *value = v;
}

CPSlider ReadSlider(wxXmlNode* node) {
  CPSlider s;
  s.tooltip = xmlui::Attribute(node, "tooltip");
  s.integerValues = xmlui::Attribute(node, "integervalues", "true") == "true";
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (!xmlui::IsElementNode(c)) continue;
    const wxString n = c->GetName();
    if (n == "textitem") {
      s.name = xmlui::Attribute(c, "name");
      s.text = xmlui::Attribute(c, "text");
    } else if (n == "imageitem") {
      s.name = xmlui::Attribute(c, "name");
      s.image = xmlui::Attribute(c, "image");
    } else if (n == "unit") {
      s.unit = xmlui::Attribute(c, "text");
    } else if (n == "minvalue") {
      ReadContentValue(c, &s.hasMin, &s.min);
    } else if (n == "maxvalue") {
      ReadContentValue(c, &s.hasMax, &s.max);
    } else if (n == "minproposed") {
      ReadContentValue(c, &s.hasMinP, &s.minP);
    } else if (n == "maxproposed") {
      ReadContentValue(c, &s.hasMaxP, &s.maxP);
    } else if (n == "mindescription") {
      s.minDescription = xmlui::Attribute(c, "text");
    } else if (n == "maxdescription") {
      s.maxDescription = xmlui::Attribute(c, "text");
    } else if (n == "increment") {
      wxString text;
      if (xmlui::FirstChildText(c, &text)) s.increment = xmlui::LeadingDecimal(text);
    }
  }
  return s;
}

void AddSlider(wxXmlNode* node, ControlPointType* type, const XMLUIControlPointContext& context) {
  CPSlider s = ReadSlider(node);
  double min = s.min, max = s.max;
  if (!s.hasMin && !s.hasMax) {
    min = 0;
    max = 100;
  } else if (!s.hasMin) {
    min = max > 0 ? 0 : max + max;
  } else if (!s.hasMax) {
    max = min >= 100 ? min + min : 100;
  }
  auto refuse = [&](const wxString& why) {
    if (context.builder)
      context.builder->ReportProblem("<cpslider> \"" + s.name + "\" of <cptype> \"" + type->GetName() + "\": " + why);
  };
  if (!(std::fabs(min) <= kLargestEnd && std::fabs(max) <= kLargestEnd)) {
    refuse("its range must lie within -1e9 .. 1e9");
    return;
  }
  if (min > max) {
    refuse("its minimum lies above its maximum");
    return;
  }
  bool proposed = s.hasMinP || s.hasMaxP;
  double minP = s.hasMinP ? s.minP : min;
  double maxP = s.hasMaxP ? s.maxP : max;
  if (proposed) {
    // The proposed range is a part of the range: its ends only place the marks on the value
    // track, and an end outside the range would draw the marks and the red band off the track.
    minP = std::min(std::max(minP, min), max);
    maxP = std::min(std::max(maxP, min), max);
    if (minP > maxP) {
      refuse("its proposed range is empty; it is left out");
      proposed = false;
    }
  }
  // The overlay snaps a dragged value to the step after bringing it into the range, so a step of 0
  // or less, or one wider than the range, would snap it out of the range (a negative step away
  // from the nearest multiple): such a step means no snapping.
  const double increment = s.increment > 0 && s.increment <= max - min ? s.increment : 0.0;
  if (!s.text.empty()) {
    if (proposed)
      type->AddTextSliderWithProposedRange(s.name, s.text, s.tooltip, s.unit, s.minDescription, min, max, minP, maxP,
                                           increment, s.maxDescription, s.integerValues);
    else
      type->AddTextSlider(s.name, s.text, s.tooltip, s.unit, s.minDescription, min, max, increment, s.maxDescription,
                          s.integerValues);
    return;
  }
  const wxBitmap picture = VUROzizXMLBase::GetBitmap(context, s.image);
  if (proposed)
    type->AddImageSliderWithProposedRange(s.name, picture, s.tooltip, s.unit, s.minDescription, min, max, minP, maxP,
                                          increment, s.maxDescription, s.integerValues);
  else
    type->AddImageSlider(s.name, picture, s.tooltip, s.unit, s.minDescription, min, max, increment, s.maxDescription,
                         s.integerValues);
}

}  // namespace

void VUROzizXMLCPDescription::CollectControlPointTypes(wxXmlNode* node, const XMLUIControlPointContext& context) {
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) CollectChild(context, c, context);
}

void VUROzizXMLCPType::CollectControlPointTypes(wxXmlNode* node, const XMLUIControlPointContext& context) {
  if (!context.types) return;
  const wxString name = xmlui::Attribute(node, "name");
  auto* type = new ControlPointType(name, xmlui::Attribute(node, "tooltip"));
  for (wxXmlNode* c = node->GetChildren(); c;) {
    if (!xmlui::IsElementNode(c)) {
      c = c->GetNext();
      continue;
    }
    if (c->GetName() == "cpslider") {
      AddSlider(c, type, context);
      c = c->GetNext();
    } else if (c->GetName() == "cpadvanced") {
      // The advanced sliders end the type: what follows the "cpadvanced" is not read.
      type->BeginAdvancedSliders();
      c = c->GetChildren();
    } else {
      c = c->GetNext();
    }
  }
  ControlPointTypeMap& types = *context.types;
  auto it = types.find(name);
  if (it != types.end() && it->second != ControlPointType::GetSelectionType()) delete it->second;
  types[name] = type;
}

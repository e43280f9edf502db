// The slider element: a plain slider, one with an icon, or a picture slider over a gradient, the
// hue spectrum or a bitmap parameter; bound to an integer parameter.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include <wx/image.h>
#include <wx/xml/xml.h>

#include "DynamicParametersCommon.h"
#include "Gradient.h"
#include "ImageSlider.h"
#include "Slider.h"
#include "XMLUIElements.h"

namespace {

// Ends beyond this are refused: the slider's arithmetic works in 32 bits, and no panel needs more.
constexpr long kLargestEnd = 1000000000;

// A whole base-10 integer after optional leading blanks, within 32 bits.
bool SliderInteger(const wxString& text, long* out) {
  return xmlui::ParseInteger(xmlui::StripLeading(text), INT32_MIN, INT32_MAX, out);
}

// Reads the child's first text node as an integer into value; leaves it when there is none.
bool ReadChildInteger(wxXmlNode* child, long* value) {
  wxString text;
  long v = 0;
  if (!xmlui::FirstChildText(child, &text) || !SliderInteger(text, &v)) return false;
  *value = v;
  return true;
}

}  // namespace

namespace xmlui {

wxBitmap HueSpectrumPicture() {
  // 361 x 5: column c at full saturation and brightness, hue c degrees; the lowest rows a little
  // lighter, as the strip under the shaft reads best with a soft lower edge.
  wxImage image(361, 5);
  for (int c = 0; c <= 360; ++c) {
    const double h = (c % 360) / 60.0;
    const int sector = int(h);
    const double f = h - sector;
    double r = 0, g = 0, b = 0;
    switch (sector) {
      case 0: r = 1; g = f; break;
      case 1: r = 1 - f; g = 1; break;
      case 2: g = 1; b = f; break;
      case 3: g = 1 - f; b = 1; break;
      case 4: r = f; b = 1; break;
      default: r = 1; b = 1 - f; break;
    }
    for (int y = 0; y < 5; ++y) {
      const double lift = y >= 3 ? (y - 2) * 0.06 : 0.0;
      auto channel = [&](double v) { return (unsigned char)std::lround(255.0 * (v + (1 - v) * lift)); };
      image.SetRGB(c, y, channel(r), channel(g), channel(b));
    }
  }
  return wxBitmap(image);
}

}  // namespace xmlui

Gradient* VUROzizXMLControlSlider::ParseGradient(wxXmlNode* gradient) {
  bool hasStart = false, hasEnd = false;
  wxColour start, end;
  for (wxXmlNode* c = gradient ? gradient->GetChildren() : nullptr; c; c = c->GetNext()) {
    if (!xmlui::IsElementNode(c)) continue;
    wxString text;
    if (!xmlui::FirstChildText(c, &text)) continue;
    if (c->GetName() == "start") {
      hasStart = true;
      start = wxColour("#" + text);
    } else if (c->GetName() == "end") {
      hasEnd = true;
      end = wxColour("#" + text);
    }
  }
  // A colour text that is no colour gives no gradient: the toolkit cannot draw an unset colour.
  if (!hasStart || !hasEnd || !start.IsOk() || !end.IsOk()) return nullptr;
  return new Gradient(start, end, wxRect(0, 0, 256, 4));
}

XMLUIItem* VUROzizXMLControlSlider::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  const wxString unit = xmlui::Attribute(node, "unit");
  long thumbHeight = 7;
  const wxString thumbText = xmlui::Attribute(node, "thumbheight");
  if (!thumbText.empty()) {
    long t = 0;
    if (SliderInteger(thumbText, &t) && t >= 1 && t <= 64) thumbHeight = t;
    else ReportProblem(context, "<slider> \"thumbheight\" must be a whole number from 1 to 64; 7 is used");
  }

  wxString name, label, icon;
  bool leftStyle = false;
  long minValue = 0, maxValue = 0, defaultValue = 0, minProposed = 0, maxProposed = 0;
  bool hasMin = false, hasMax = false, hasDefault = false;
  wxString minDescription, maxDescription;
  wxBitmap picture;
  bool hasPicture = false;
  bool gradientAsked = false;
  std::unique_ptr<Gradient> gradient;
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (!xmlui::IsElementNode(c)) continue;
    const wxString n = c->GetName();
    if (n == "textitem") {
      if (c->HasAttribute("name")) name = c->GetAttribute("name");
      if (c->HasAttribute("text")) label = Translate(c->GetAttribute("text"));
      icon = xmlui::Attribute(c, "image");
      leftStyle = xmlui::Attribute(c, "style") == "left";
    } else if (n == "minvalue") {
      hasMin = ReadChildInteger(c, &minValue) || hasMin;
    } else if (n == "maxvalue") {
      hasMax = ReadChildInteger(c, &maxValue) || hasMax;
    } else if (n == "default") {
      hasDefault = ReadChildInteger(c, &defaultValue) || hasDefault;
    } else if (n == "minproposed") {
      ReadChildInteger(c, &minProposed);
    } else if (n == "maxproposed") {
      ReadChildInteger(c, &maxProposed);
    } else if (n == "mindescription") {
      minDescription = xmlui::Attribute(c, "text");
    } else if (n == "maxdescription") {
      maxDescription = xmlui::Attribute(c, "text");
    } else if (n == "shaftBackground" && c->HasAttribute("image")) {
      picture = GetBitmap(context, c->GetAttribute("image"));
      hasPicture = true;
      gradientAsked = false;
      gradient.reset();
    } else if (n == "spectrum") {
      wxString text;
      if (xmlui::FirstChildText(c, &text) && text == "true") {
        picture = xmlui::HueSpectrumPicture();
        hasPicture = true;
        gradientAsked = false;
        gradient.reset();
      }
    } else if (n == "gradient") {
      gradient.reset(ParseGradient(c));
      gradientAsked = true;
      hasPicture = false;
      if (gradient) picture = *gradient->GetBitmap();
    }
  }

  // The range is what keeps the control and the filter's arithmetic safe: without a whole one
  // the slider is left out.
  if (!hasMin || !hasMax) {
    ReportProblem(context, "<slider> \"" + name + "\" needs whole numbers in <minvalue> and <maxvalue>");
    return nullptr;
  }
  if (minValue > maxValue || minValue < -kLargestEnd || maxValue > kLargestEnd) {
    ReportProblem(context, wxString::Format("<slider> \"%s\": the range %ld .. %ld is not a usable range", name,
                                            minValue, maxValue));
    return nullptr;
  }
  if (gradientAsked && !gradient) {
    ReportProblem(context, "<slider> \"" + name + "\": <gradient> needs a colour in <start> and <end>; a plain slider is shown");
  }
  const bool pictureSlider = hasPicture || (gradientAsked && gradient);
  const bool describedRange = !minDescription.empty() && !maxDescription.empty();

  const int id = VUROzizXMLBuilder::NewControlId();
  Slider* slider = nullptr;
  if (pictureSlider) {
    slider = new ImageSlider(context.parent, id, picture, int(minValue), int(minValue), int(maxValue),
                             wxDefaultPosition, wxDefaultSize, label, wxNullBitmap, unit, false, int(thumbHeight));
  } else if (!icon.empty()) {
    slider = new Slider(context.parent, id, int(minValue), int(minValue), int(maxValue), wxDefaultPosition,
                        wxDefaultSize, label, GetBitmap(context, icon), unit, false, int(thumbHeight),
                        leftStyle ? 5 : 4);
  } else {
    slider = new Slider(context.parent, id, int(minValue), int(minValue), int(maxValue), wxDefaultPosition,
                        wxDefaultSize, label, unit, 0, false, int(thumbHeight), 1);
  }
  gradient.reset();
  if (!pictureSlider && maxProposed > minProposed) slider->SetProposedRange(false, int(minProposed), int(maxProposed));
  if (hasDefault) {
    slider->SetValue(int(defaultValue), true, true);
    slider->SetDefaultText(wxString::Format("%d", int(defaultValue)));
  }
  slider->SetName(name);
  if (describedRange) slider->SetRangeDescriptions(true, minDescription, maxDescription);
  if (minValue < 0) slider->SetSigned(true);
  int leading = 0, trailing = 0;
  slider->GetLayoutSpan(&leading, &trailing);

  const wxString full = GetFullParameterName(context, name);
  SetParameterName(context, id, full);
  if (DynamicParametersCommon* store = GetParameters(context)) {
    long stored = 0;
    // A stored value from a script or an old handle may lie anywhere: the slider shows it
    // brought into its range.
    if (store->GetInt(full, &stored)) slider->SetValue(int(std::clamp(stored, minValue, maxValue)), true, true);
    else store->SetInt(full, slider->GetValue(), false);
    store->Bind(full, slider, false);
  }
  ConnectControl(context, id, wxEVT_COMMAND_SLIDER_UPDATED);

  auto* item = new XMLUIItem;
  item->leadingWidth = leading;
  item->trailingWidth = trailing;
  item->window = slider;
  item->growth = wxHORIZONTAL;
  return item;
}

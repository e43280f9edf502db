// Protection sliders, protection curve and panel, thumbnail names of the point filters.
#include "PointFilter.h"

#include <cstdio>

namespace tav::point {

// Builds the XML panel descriptions of the point filters from string fragments and routes changes
// of the protection sliders. The helpers nest: a slider or label goes through RowXml into a row,
// and DescriptionXml wraps the joined rows into the complete document. Each protection value has
// two controls, a small one and a full-size twin, so an update first passes through
// MirrorParameter for both pairs and then reaches the base class. The builders keep no state
// between calls.
int UpdateProtectedParameter(ipmLUFilter& filter, IPM_CALL_UPDATEPARAMETER* call) {
  filter.MirrorParameter(call, kProtectShadows, kProtectShadowsTwin);
  filter.MirrorParameter(call, kProtectHighlights, kProtectHighlightsTwin);
  // The qualified name bypasses virtual dispatch; a plain call would re-enter a filter's own
  // UpdateParameter override when that override forwards here.
  filter.ipmLUFilter::UpdateParameter(call);
  return 0;
}

namespace {

// The protection sliders carry an icon; the small ones draw it at the left end of the shaft.
std::string Slider(const char* name, const char* text, const char* image, int def, bool small) {
  std::string s = "<slider unit=\"%\"";
  if (small) s += " thumbheight=\"5\"";
  s += "><textitem name=\"" + std::string(name) + "\" text=\"" + text + "\"";
  // An empty string means no icon and drops the attribute; the pointer itself is dereferenced, so
  // it must not be null.
  if (*image != '\0') s += " image=\"" + std::string(image) + "\"";
  if (small) s += " style=\"left\"";
  s += "/><minvalue>0</minvalue><maxvalue>100</maxvalue><default>" + std::to_string(def) + "</default></slider>";
  return s;
}

}  // namespace

std::string ProtectionPanelXml(int shadowsDefault, int highlightsDefault, bool twinImages) {
  std::string x;
  x += "<row><tab name=\"LUPTab\">";
  x += "<twirlercontrol name=\"LUPTabControl\" title=\"@tavLU.AdvancedTab.ShadowsHilights.Label\">";
  x += "<textitem name=\"BasicTab\" text=\"@tavLU.Tab.Basic\"/>";
  x += "<textitem name=\"AdvancedTab\" text=\"@tavLU.Tab.Advanced\"/>";
  x += "</twirlercontrol>";
  // Advanced page: the histogram and the twins at full size.
  x += "<tabpage>";
  x += "<row factor=\"40\"><control><histogram name=\"AdvancedHistogram\" view=\"luAdvanced\" "
       "backgroundColor=\"FFFFFF\"/></control></row>";
  // The twin takes the same default as its small counterpart below, so both start at one value.
  // twinImages affects only these full-size sliders; the small ones carry their icons regardless.
  x += "<row factor=\"10\"><control>" +
       Slider(kProtectShadowsTwin, "@tavLU.AdvancedTab.SliderProtectShadows", twinImages ? "shadows_small" : "",
              shadowsDefault, false) +
       "</control></row>";
  x += "<row factor=\"10\"><control>" +
       Slider(kProtectHighlightsTwin, "@tavLU.AdvancedTab.SliderProtectHighlights",
              twinImages ? "hilights_small" : "", highlightsDefault, false) +
       "</control></row>";
  x += "</tabpage>";
  // Folded page: the two small sliders side by side.
  x += "<tabpage><row>";
  x += "<col factor=\"50\"><control>" + Slider(kProtectShadows, "", "shadows_small", shadowsDefault, true) +
       "</control></col>";
  x += "<col factor=\"50\"><control>" + Slider(kProtectHighlights, "", "hilights_small", highlightsDefault, true) +
       "</control></col>";
  x += "</row></tabpage>";
  x += "</tab></row>";
  return x;
}

std::string SliderXml(const SliderItem& item) {
  std::string s = "<slider unit=\"" + std::string(item.unit) + "\"><textitem name=\"" + item.name + "\" text=\"" +
                  item.text + "\"/>";
  s += "<minvalue>" + std::to_string(item.minValue) + "</minvalue><maxvalue>" + std::to_string(item.maxValue) +
       "</maxvalue><default>" + std::to_string(item.defaultValue) + "</default>";
  // The proposed range is optional: equal bounds, such as 0 and 0, leave both elements out.
  if (item.maxProposed > item.minProposed) {
    s += "<minproposed>" + std::to_string(item.minProposed) + "</minproposed><maxproposed>" +
         std::to_string(item.maxProposed) + "</maxproposed>";
  }
  if (item.spectrum) s += "<spectrum>true</spectrum>";
  return s + "</slider>";
}

std::string RowXml(const std::string& control) { return "<row><control>" + control + "</control></row>"; }

std::string LabelXml(const char* name, const char* text) {
  return "<label><textitem name=\"" + std::string(name) + "\" text=\"" + text + "\"/></label>";
}

// Rows are inserted verbatim, without escaping, so they must already be well-formed XML.
std::string DescriptionXml(const char* name, const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipm><uidescription name=\"" + std::string(name) +
         "\" helpurl=\"tavlu/index.htm\">" + rows + "</uidescription></ipm>";
}

std::string ThumbnailParameterName(int number, int count) {
  char name[24];
  // The total count, not the number, decides the padding, so all names of one set match: number 3
  // gives popupa3 of 9 but popupa03 of 12.
  std::snprintf(name, sizeof name, count <= 9 ? "popupa%d" : "popupa%02d", number);
  return name;
}

}  // namespace tav::point

// Dezoro Rivari's panel: the method list with its four thumbnails ("popupa1".."popupa4", which
// the class stores), the Enhance Foliage slider and a spacer; no protection panel.
#include "IndianSummerPanel.h"

#include <string>

#include "PanelRows.h"

const char* IndianSummerPanelXml() {
  static const std::string xml = [] {
    using namespace tav::point;
    return DescriptionXml("Dezoro Rivari",
                          ThumbnailListRow("@tavLU.IndianSummer.slider2", "popup", "popupa", 4) +
                              PercentSliderRow("slider1val", "@tavLU.IndianSummer.slider1", 0, 100, 30, 70, 50) +
                              SpacerRow());
  }();
  return xml.c_str();
}

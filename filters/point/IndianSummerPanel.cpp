// Dezoro Rivari's panel: the method list with its four thumbnails ("popupa1".."popupa4", which
// the class stores), the Enhance Foliage slider and a spacer; no protection panel.
#include "IndianSummerPanel.h"

#include <string>

#include "PanelRows.h"

const char* IndianSummerPanelXml() {
  static const std::string xml = [] {
    using namespace tav::point;
    return DescriptionXml("Dezoro Rivari",
                          ThumbnailListRow("@tavLU.IndianSummer.slider2", kIndianSummerParams[1].name, "popupa", 4) +
                              RowXml(SliderXml(kIndianSummerParams[0])) + SpacerRow());
  }();
  return xml.c_str();
}

// Panel pieces the positional filters share: the image combo box, sliders with a black-to-white
// shaft, and the row that places the centre on the preview.
#ifndef TAV_POSITIONAL_PANEL_H
#define TAV_POSITIONAL_PANEL_H

#include <string>
#include <vector>

#include "PointFilter.h"

namespace tav::position {

// A label and a combo box of image items, all named item, in one row of two columns; items with
// a group name are listed under that group's heading.
inline std::string ImageComboRowXml(const char* labelName, const char* labelKey, const char* item,
                                    const std::vector<std::string>& images, const std::vector<std::string>& texts,
                                    const std::vector<std::string>& groups = {}) {
  std::string x = "<row><col><control>" + tav::point::LabelXml(labelName, labelKey) +
                  "</control></col><col><control><combobox title=\"Select Value\">";
  for (size_t i = 0; i < images.size(); ++i) {
    x += "<imageitem name=\"" + std::string(item) + "\" image=\"" + images[i] + "\"";
    if (i < texts.size()) x += " text=\"" + texts[i] + "\"";
    if (i < groups.size()) x += " groupname=\"" + groups[i] + "\"";
    x += "/>";
  }
  return x + "</combobox></control></col></row>";
}

// A slider marked disabled in the description (the panel builder shows it all the same).
inline std::string DisabledSliderXml(const tav::point::SliderItem& item) {
  std::string s = tav::point::SliderXml(item);
  return s.insert(std::string("<slider").size(), " enabled=\"false\"");
}

// A slider whose shaft shows a gradient from black to white.
inline std::string GreySliderXml(const tav::point::SliderItem& item) {
  std::string s = tav::point::SliderXml(item);
  return s.insert(s.size() - std::string("</slider>").size(),
                  "<gradient><start>000000</start><end>ffffff</end></gradient>");
}

// The label and the eyedropper that place the centre ("positionPicker") on the preview, then the
// spacing row that ends the panel.
inline std::string PlaceCentreRowsXml(const char* labelKey) {
  return "<row><col><control><label alignment=\"right\"><textitem name=\"Position\" text=\"" + std::string(labelKey) +
         "\"/></label></control></col><col><control><eyedropper mode=\"viewCoordinates\" caption=\"" + labelKey +
         "\"><textitem name=\"positionPicker\" tooltip=\"@tavLU.DarkenLightenCenter.Position.Tooltip\"/>"
         "</eyedropper></control></col></row>" +
         tav::point::RowXml(tav::point::LabelXml("leer", ""));
}

}  // namespace tav::position

#endif  // TAV_POSITIONAL_PANEL_H

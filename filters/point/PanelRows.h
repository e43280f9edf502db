// Panel rows the point filters build their descriptions from: percent sliders, thumbnail lists,
// style tabs and spacers, over the single controls of PointFilter.h.
#ifndef TAV_POINT_PANEL_ROWS_H
#define TAV_POINT_PANEL_ROWS_H

#include <cstddef>
#include <string>
#include <vector>

#include "PointFilter.h"

namespace tav::point {

// A percent slider with its proposed range, in a row of its own.
inline std::string PercentSliderRow(const char* name, const char* text, int minValue, int maxValue, int minProposed,
                                    int maxProposed, int defaultValue) {
  return RowXml(SliderXml({name, text, minValue, maxValue, defaultValue, "%", minProposed, maxProposed}));
}

// The slider of a parameter-table entry, by name, in a row of its own.
template <size_t N>
std::string SliderRow(const tav::params::IntParam (&table)[N], const char* name) {
  return RowXml(SliderXml(tav::params::Find(table, name)));
}

// A slider row whose shaft is a colour gradient from start to end (RRGGBB).
inline std::string GradientSliderRow(const SliderItem& item, const char* start, const char* end) {
  std::string s = SliderXml(item);
  s.insert(s.size() - std::string("</slider>").size(),
           std::string("<gradient><start>") + start + "</start><end>" + end + "</end></gradient>");
  return RowXml(s);
}

// A label beside a list of numbered thumbnails: items "1".."count", each named `name` and
// showing the image parameter imageBase + its number (ThumbnailParameterName for "popupa").
inline std::string ThumbnailListRow(const char* label, const char* name, const std::string& imageBase, int count) {
  std::string items;
  for (int i = 1; i <= count; ++i) {
    const std::string image = imageBase == "popupa" ? ThumbnailParameterName(i, count) : imageBase + std::to_string(i);
    items +=
        "<imageitem name=\"" + std::string(name) + "\" image=\"" + image + "\" text=\"" + std::to_string(i) + "\"/>";
  }
  return "<row><col><control>" + LabelXml("popupLabel", label) +
         "</control></col><col><control><combobox title=\"Select Value\">" + items +
         "</combobox></control></col></row>";
}

// A style tab: "LUPTab" holds the index of the shown page, picked from a centred list whose
// labels name the pages in order.
inline std::string StyleTabRow(const std::vector<std::string>& labels, const std::vector<std::string>& pages) {
  std::string x = "<row><tab name=\"LUPTab\"><control><combobox title=\"Select Style\" alignment=\"center\">";
  for (const std::string& l : labels) x += "<textitem name=\"stylepopup\" text=\"" + l + "\"/>";
  x += "</combobox></control>";
  for (const std::string& p : pages) x += "<tabpage>" + p + "</tabpage>";
  return x + "</tab></row>";
}

// The empty label row under a panel's controls.
inline std::string SpacerRow() { return RowXml(LabelXml("leer", "")); }

// One slider row for each named entry of a parameter table, in the order named.
template <size_t N>
std::string SliderRows(const tav::params::IntParam (&table)[N], std::initializer_list<const char*> names) {
  std::string rows;
  for (const char* name : names) rows += RowXml(SliderXml(tav::params::Find(table, name)));
  return rows;
}

}  // namespace tav::point

#endif  // TAV_POINT_PANEL_ROWS_H

// The panel description of IndianSummer (Dezoro Rivari), which its GetUIDescriptionXML hands out.
#ifndef TAV_INDIAN_SUMMER_PANEL_H
#define TAV_INDIAN_SUMMER_PANEL_H

#include "ParamTable.h"

// In the order the defaults are written. A method outside the list is taken as it is: it leaves
// the pixels unchanged.
inline constexpr tav::params::IntParam kIndianSummerParams[] = {
    {"slider1val", "@tavLU.IndianSummer.slider1", 0, 100, 50, "%", 30, 70},  // Enhance Foliage
    tav::params::Choice("popup", 4),                                          // thumbnail items 1..4
};

// UTF-8 XML, root "ipm"; built once and kept for the life of the program.
const char* IndianSummerPanelXml();

#endif  // TAV_INDIAN_SUMMER_PANEL_H

// The panel description of IndianSummer (Dezoro Rivari), which its GetUIDescriptionXML hands out.
#ifndef TAV_INDIAN_SUMMER_PANEL_H
#define TAV_INDIAN_SUMMER_PANEL_H

// UTF-8 XML, root "ipm"; built once and kept for the life of the program.
const char* IndianSummerPanelXml();

#endif  // TAV_INDIAN_SUMMER_PANEL_H

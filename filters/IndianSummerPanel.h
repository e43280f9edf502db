// The panel description of IndianSummer (Dezoro Rivari), which its GetUIDescriptionXML hands out.
#ifndef TAV_INDIAN_SUMMER_PANEL_H
#define TAV_INDIAN_SUMMER_PANEL_H

// Static UTF-8 XML, root "ipm"; lives as long as the program.
extern const char kIndianSummerPanel[];

#endif  // TAV_INDIAN_SUMMER_PANEL_H

// What the second group of point filters share beyond the frame: the host's cancel query as the
// frame asks it, and the pieces of their panel descriptions.
#ifndef TAV_POINT2_SHARED_H
#define TAV_POINT2_SHARED_H

#include "tavHost.h"

namespace tav::point {

// The host's cancel query, asked by the frame once before each output row.
struct HostCancel {
  _tavHost* host;
  bool operator()() const { return host != nullptr && host->cancel != nullptr && host->cancel(host); }
};

}  // namespace tav::point

// A panel description's frame: root "ipm", one "uidescription" of the given name.
#define TAV_PANEL_BEGIN(NAME) \
  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ipm><uidescription name=\"" NAME "\" helpurl=\"tavlu/index.htm\">"
#define TAV_PANEL_END "</uidescription></ipm>"

// An empty label row: a spacer.
#define TAV_SPACER_ROW "<row><control><label><textitem name=\"leer\" text=\"\"/></label></control></row>"

// A row with a percent slider: name, label key, range, proposed range, default (all literals).
#define TAV_SLIDER_ROW(NAME, LABEL, MIN, MAX, PMIN, PMAX, DEF)                                           \
  "<row><control><slider unit=\"%\"><textitem name=\"" NAME "\" text=\"" LABEL "\"/><minvalue>" MIN      \
  "</minvalue><maxvalue>" MAX "</maxvalue><minproposed>" PMIN "</minproposed><maxproposed>" PMAX         \
  "</maxproposed><default>" DEF "</default></slider></control></row>"

// A label in the first column, a list of image items in the second (items given as XML).
#define TAV_LIST_ROW(LABEL, ITEMS)                                                                   \
  "<row><col><control><label><textitem name=\"popupLabel\" text=\"" LABEL "\"/></label></control></col>" \
  "<col><control><combobox title=\"Select Value\">" ITEMS "</combobox></control></col></row>"

#define TAV_IMAGE_ITEM(NAME, IMAGE, TEXT) "<imageitem name=\"" NAME "\" image=\"" IMAGE "\" text=\"" TEXT "\"/>"

// The protection panel: the last row of the panels with protection sliders. A twirler tab named
// "LUPTab": its open state lives in "LUPTab.open", so it never writes the int "LUPTab" that a
// style tab of the same panel holds. DEF is the class default of both sliders and their twins.
#define TAV_PROTECTION_SLIDER(NAME, LABEL, IMAGE, DEF, EXTRA, STYLE)                                  \
  "<slider unit=\"%\"" EXTRA "><textitem name=\"" NAME "\" text=\"" LABEL "\" image=\"" IMAGE "\"" STYLE \
  "/><minvalue>0</minvalue><maxvalue>100</maxvalue><default>" DEF "</default></slider>"
#define TAV_PROTECTION_ROW(DEF)                                                                          \
  "<row><tab name=\"LUPTab\"><twirlercontrol name=\"LUPTabControl\""                                     \
  " title=\"@tavLU.AdvancedTab.ShadowsHilights.Label\">"                                                 \
  "<textitem name=\"BasicTab\" text=\"@tavLU.Tab.Basic\"/>"                                              \
  "<textitem name=\"AdvancedTab\" text=\"@tavLU.Tab.Advanced\"/></twirlercontrol>"                       \
  "<tabpage>"                                                                                            \
  "<row factor=\"40\"><control><histogram name=\"AdvancedHistogram\" view=\"luAdvanced\""                \
  " backgroundColor=\"FFFFFF\"/></control></row>"                                                        \
  "<row factor=\"10\"><control>" TAV_PROTECTION_SLIDER("slider1adv_2",                                   \
      "@tavLU.AdvancedTab.SliderProtectShadows", "shadows_small", DEF, "", "") "</control></row>"        \
  "<row factor=\"10\"><control>" TAV_PROTECTION_SLIDER("slider2adv_2",                                   \
      "@tavLU.AdvancedTab.SliderProtectHighlights", "hilights_small", DEF, "", "") "</control></row>"    \
  "</tabpage><tabpage><row>"                                                                             \
  "<col factor=\"50\"><control>" TAV_PROTECTION_SLIDER("slider1adv", "", "shadows_small", DEF,           \
      " thumbheight=\"5\"", " style=\"left\"") "</control></col>"                                        \
  "<col factor=\"50\"><control>" TAV_PROTECTION_SLIDER("slider2adv", "", "hilights_small", DEF,          \
      " thumbheight=\"5\"", " style=\"left\"") "</control></col>"                                        \
  "</row></tabpage></tab></row>"

#endif  // TAV_POINT2_SHARED_H

// Dezoro Rivari's panel: the method list with its four thumbnails ("popupa1".."popupa4", which
// the class stores), the Enhance Foliage slider and a spacer; no protection panel.
#include "IndianSummerPanel.h"

#include "Point2Shared.h"

const char kIndianSummerPanel[] =
    TAV_PANEL_BEGIN("Dezoro Rivari")
    TAV_LIST_ROW("@tavLU.IndianSummer.slider2",
                 TAV_IMAGE_ITEM("popup", "popupa1", "1") TAV_IMAGE_ITEM("popup", "popupa2", "2")
                 TAV_IMAGE_ITEM("popup", "popupa3", "3") TAV_IMAGE_ITEM("popup", "popupa4", "4"))
    TAV_SLIDER_ROW("slider1val", "@tavLU.IndianSummer.slider1", "0", "100", "30", "70", "50")
    TAV_SPACER_ROW
    TAV_PANEL_END;

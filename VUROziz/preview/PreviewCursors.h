// The Preview's cursor pictures of kinds 1-6: open hand, closed hand, the two diagonal double
// arrows, magnifier with plus and with minus; 16 x 16 with a mask and the hot spot in the image
// options "HotSpotX" and "HotSpotY". The null image for any other kind.
#ifndef TAV_PREVIEW_CURSORS_H
#define TAV_PREVIEW_CURSORS_H

#include <wx/image.h>

wxImage PreviewCursorPicture(int kind);

#endif  // TAV_PREVIEW_CURSORS_H

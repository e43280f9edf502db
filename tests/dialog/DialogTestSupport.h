// Helpers of the dialog's suites: painting a window's own paint work into pixels, ending a modal
// loop from inside it, and a private folder standing in for the user's home.
#pragma once

#include <functional>
#include <string>

#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/image.h>

namespace dialogtest {

// The pixels of whatever paint(dc) draws over a canvas of the given size.
inline wxImage PaintInto(const wxSize& size, const std::function<void(wxDC&)>& paint) {
  wxBitmap canvas(size.x, size.y, 24);
  {
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    paint(dc);
  }
  return canvas.ConvertToImage();
}

inline int Grey(const wxImage& img, int x, int y) {
  return img.GetRed(x, y) == img.GetGreen(x, y) && img.GetGreen(x, y) == img.GetBlue(x, y) ? img.GetRed(x, y) : -1;
}

// Shows the dialog modally and runs act once it is inside its loop; answers the modal result.
// A dialog still open after act is cancelled, so a test never hangs.
inline int RunModal(wxDialog* dialog, const std::function<void()>& act) {
  dialog->CallAfter([dialog, act] {
    act();
    if (dialog->IsModal()) dialog->CallAfter([dialog] {
        if (dialog->IsModal()) dialog->EndModal(-1);
      });
  });
  return dialog->ShowModal();
}

}  // namespace dialogtest

// Painting the Preview: image areas, overlays, the gap of the separate view, the divider marks,
// the loupe cross, the zoom label and the working indicator.
#include "Preview.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "Localizer/Localizer.h"
#include "PreviewInternal.h"
#include "PreviewSeparator.h"

using preview_internal::SaturatingInt;

void Preview::OnPaint(wxPaintEvent&) {
  // Created before the lock test because constructing a wxPaintDC marks the damaged area as
  // handled; returning without one would make some platforms send paint events again and again.
  wxPaintDC dc(this);
  // A paint that starts inside another paint of this window (a nested event loop) draws nothing.
  if (m_paintMutex.TryLock() != wxMUTEX_NO_ERROR) return;
  PaintAll(dc, GetUpdateRegion());
  m_paintMutex.Unlock();
}

// Runs the same PaintAll as the screen does, with the whole client area as the region to update,
// so the bitmap matches what a full repaint shows.
wxBitmap Preview::RenderToBitmap() {
  const wxSize size = GetClientSize();
  // Each side is at least 1, since a bitmap with a zero side is not valid.
  wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y));
  wxMemoryDC dc(bitmap);
  PaintAll(dc, wxRegion(0, 0, size.x, size.y));
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// For each damaged rectangle it draws from back to front: frame, divider marks, gap, second image,
// first image. The image areas are composed off screen and copied in one step, so half-drawn tiles
// and overlays never reach the window.
void Preview::PaintAll(wxDC& dc, const wxRegion& update) {
  // Overlays keep their hover look while a drag leaves the window.
  const wxPoint mouse = IsShownOnScreen() ? ScreenToClient(wxGetMousePosition()) : wxPoint(-1, -1);
  const wxSize client = GetClientSize();
  const bool pointerActive = wxRect(0, 0, client.x, client.y).Contains(mouse) || m_dragging;
  const wxRect D = m_geometry.GetDecorationRect();
  // With no valid image there is no image area to use, so the working indicator is centred in the
  // whole client area instead.
  if (!m_geometry.IsImageValid()) {
    for (wxRegionIterator it(update); it; ++it) {
      DrawFrameAndBackground(dc, D, it.GetRect());
      if (m_workingShown) DrawWorkingIndicator(dc, client);
    }
    return;
  }
  const PreviewViewInfo info = GetViewInfo();
  const wxRect first = m_geometry.GetImageArea();
  const wxRect second = m_geometry.GetSecondImageArea();
  const bool two = m_geometry.IsTwoImages();
  for (wxRegionIterator it(update); it; ++it) {
    const wxRect R = it.GetRect();
    DrawFrameAndBackground(dc, D, R);
    DrawDividerMarks(dc);
    // Composed here but copied to the window last, after the gap, so that it covers the parts of
    // the gap caps and the divider line that reach over the image.
    wxBitmap area1;
    const bool hasFirst = first.width > 0 && first.height > 0 && R.Intersects(first);
    if (hasFirst) {
      area1 = wxBitmap(first.width, first.height);
      wxMemoryDC mdc(area1);
      DrawImageArea(mdc, first, true, info, pointerActive);
      // The bitmap must be released from its memory DC before another DC may draw it.
      mdc.SelectObject(wxNullBitmap);
    }
    if (two) {
      DrawGap(dc, R);
      if (second.width > 0 && second.height > 0 && R.Intersects(second)) {
        wxBitmap area2(second.width, second.height);
        wxMemoryDC mdc(area2);
        DrawImageArea(mdc, second, false, info, pointerActive);
        mdc.SelectObject(wxNullBitmap);
        dc.DrawBitmap(area2, second.GetTopLeft(), false);
      }
    }
    if (hasFirst) dc.DrawBitmap(area1, first.GetTopLeft(), false);
  }
  // Comes after the image copies because the marker may straddle the image edge and has to lie on
  // top of it.
  DrawHandleMarker(dc);
}

// Draws one image area in its own coordinates, with 0,0 at the area's top left corner. The second
// area gets only filtered tiles, overlays and the rubber band; the divider, zoom label, loupe
// cross and indicator belong to the first.
void Preview::DrawImageArea(wxDC& mdc, const wxRect& area, bool first, const PreviewViewInfo& info,
                            bool pointerActive) {
  const int layout = m_geometry.GetViewLayout();
  mdc.SetPen(*wxTRANSPARENT_PEN);
  if (m_transparencyBrush) {
    mdc.SetBrush(*m_transparencyBrush);
  } else {
    // Only where no tile is drawn yet; the fresh bitmap is not cleared by the toolkit.
    mdc.SetBrush(wxBrush(GetInheritedBackgroundColour()));
  }
  mdc.DrawRectangle(0, 0, area.width, area.height);
  if (first) {
    // Layouts 5 to 8 split one area between both versions. Otherwise the first area is unfiltered
    // in layout 0 or beside a second image, and filtered in layout 1 except while panning.
    if (layout >= 5 && layout <= 8)
      DrawSplitTiles(mdc);
    else if (layout == 0 || m_geometry.IsTwoImages() || (m_leftButton && !m_hotObject && m_effectiveTool == 1))
      DrawTiles(mdc, false);  // panning in layout 1 shows the unfiltered image
    else
      DrawTiles(mdc, true);
    DrawZoomLabel(mdc, area.width);
  } else {
    DrawTiles(mdc, true);
  }
  DrawOverlays(mdc, area, info, pointerActive);
  if (first && m_separatorShown && m_separator)
    m_separator->Draw(mdc, wxRect(0, 0, area.width, area.height), info, IsHotSelected(m_separator),
                      m_hotObject == m_separator, pointerActive);
  // The rubber band appears only in the area where the press began, and its rectangle is already
  // relative to that area.
  if (m_rubberBand && m_pressInFirst == first) {
    mdc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_DOT));
    mdc.SetBrush(*wxTRANSPARENT_BRUSH);
    mdc.DrawRectangle(m_rubberRect);
  }
  if (!first) return;
  if (m_tool == 5 && m_geometry.GetScaleNum() == 1 && m_geometry.GetScaleDenom() == 1 &&
      m_loupePoint != wxPoint(-1, -1))
    DrawLoupeCross(mdc);
  if (m_workingShown) DrawWorkingIndicator(mdc, area.GetSize());
}

// Draws list by list in order, so later lists and later objects end up over earlier ones. Empty
// entries are skipped, as are objects that are out of view or not visible.
void Preview::DrawOverlays(wxDC& dc, const wxRect& area, const PreviewViewInfo& info, bool pointerActive) {
  const wxRect local(0, 0, area.width, area.height);
  PreviewViewInfo view = info;
  for (PreviewChildObjectList* list : m_lists) {
    // One list at a time under its own lock; a list this thread already holds is skipped.
    if (!list->Lock()) continue;
    for (PreviewChildObject* object : *list)
      if (object && object->IsInView(view) && object->IsVisible())
        object->Draw(dc, local, view, IsHotSelected(object), object == m_hotObject, pointerActive);
    list->Unlock();
  }
}

// Fills the strip between the two images. Layouts 2 and 3 use a plain strip, upright and level;
// layout 4 picks the direction from the arrangement and adds the skin's caps and the icon.
void Preview::DrawGap(wxDC& dc, const wxRect& R) {
  const wxRect a = m_geometry.GetImageArea();
  const int layout = m_geometry.GetViewLayout(), arrangement = m_geometry.GetArrangement();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetInheritedBackgroundColour()));
  if (layout == 2 || layout == 3) {
    const wxRect gap = layout == 2 ? wxRect(a.x + a.width, a.y, kPreviewImageGap, a.height)
                                   : wxRect(a.x, a.y + a.height, a.width, kPreviewImageGap);
    if (gap.Intersects(R)) dc.DrawRectangle(gap);
    return;
  }
  if (layout != 4) return;
  if (arrangement == 2) {
    wxRect gap(a.x + a.width, a.y, kPreviewImageGap, a.height);
    // Caps are used only if there is a frame above the image. With the image at y 10 and 100 high,
    // the caps start at y 0 and 100, and the strip shrinks to y 20 up to 99, so that it does not
    // paint over them.
    if (a.y > 0) {
      if (m_gapCaps[0].IsOk()) dc.DrawBitmap(m_gapCaps[0], gap.x - 10, a.y - 10, true);
      if (m_gapCaps[1].IsOk()) dc.DrawBitmap(m_gapCaps[1], gap.x - 10, a.y + a.height - 10, true);
      gap.y += 10;
      gap.height -= 20;
    }
    // Without a skin (an unframed Preview) the gap is plain background.
    if (gap.Intersects(R) && !m_gapStrips[0].IsOk()) dc.DrawRectangle(gap);
    if (gap.Intersects(R) && m_gapStrips[0].IsOk())
      for (int j = 0; j < kPreviewImageGap && j < m_gapStrips[0].GetWidth(); ++j) {
        // Only the first row of the strip picture is read: each of its pixels gives the colour of
        // one column, stretched over the full height of the gap.
        const wxImage& s = m_gapStrips[0];
        dc.SetBrush(wxBrush(wxColour(s.GetRed(j, 0), s.GetGreen(j, 0), s.GetBlue(j, 0))));
        dc.DrawRectangle(gap.x + j, gap.y, 1, gap.height);
      }
  } else {
    wxRect gap(a.x, a.y + a.height, a.width, kPreviewImageGap);
    // The same scheme with the axes swapped: caps at the left and right ends, and one colour per
    // row.
    if (a.x > 0) {
      if (m_gapCaps[2].IsOk()) dc.DrawBitmap(m_gapCaps[2], a.x - 10, gap.y - 10, true);
      if (m_gapCaps[3].IsOk()) dc.DrawBitmap(m_gapCaps[3], a.x + a.width - 10, gap.y - 10, true);
      gap.x += 10;
      gap.width -= 20;
    }
    if (gap.Intersects(R) && !m_gapStrips[1].IsOk()) dc.DrawRectangle(gap);
    if (gap.Intersects(R) && m_gapStrips[1].IsOk())
      for (int i = 0; i < kPreviewImageGap && i < m_gapStrips[1].GetHeight(); ++i) {
        const wxImage& s = m_gapStrips[1];
        dc.SetBrush(wxBrush(wxColour(s.GetRed(0, i), s.GetGreen(0, i), s.GetBlue(0, i))));
        dc.DrawRectangle(gap.x, gap.y + i, gap.width, 1);
      }
  }
  const wxBitmap& icon = m_arrangementIcons[m_iconHover ? 1 : 0];
  if (icon.IsOk()) dc.DrawBitmap(icon, m_geometry.GetIconRect().GetTopLeft(), false);
}

// Indexes 0 and 1 are the top marker, normal and highlighted; 2 and 3 are the right one. The
// result is null for an index outside 0 to 3 or a picture that is not loaded, and otherwise points
// to a member that the Preview keeps.
const wxBitmap* Preview::HandlePicture(int index) const {
  // The framed Preview's skin and the built markers share one art.
  return index >= 0 && index < 4 && m_handleMarkers[index].IsOk() ? &m_handleMarkers[index] : nullptr;
}

void Preview::DrawDividerMarks(wxDC& dc) {
  const int layout = m_geometry.GetViewLayout();
  if (!m_separatorShown || !m_separator || layout < 5 || layout > 8) return;
  const bool hot = m_separator->IsHandleHighlighted();
  const wxBitmap* top = HandlePicture(hot ? 1 : 0);
  const wxBitmap* right = HandlePicture(hot ? 3 : 2);
  const wxRect a = m_geometry.GetImageArea();
  if (top && right && m_hasDividerButton) {
    wxPoint h;
    m_separator->GetHandlePosition(&h);
    // A handle position of -1,-1 means there is none. Only layout 8 draws its handle here, beneath
    // the image; DrawHandleMarker adds the one on top.
    if (h != wxPoint(-1, -1) && layout == 8) {
      if (h.y == 0) {
        if (a.y != 0) dc.DrawBitmap(*top, h.x, 0, false);
      } else if (h.y != a.y && h.x + right->GetWidth() != a.x + a.width) {
        dc.DrawBitmap(*right, h.x, h.y, false);
      }
    }
  }
  // The line is in window coordinates, and the image copied later hides it inside the first area,
  // so it stays visible only outside.
  wxPoint start, end;
  m_separator->GetLineEnds(&start, &end);
  if (start == wxPoint(-1, -1) || end == wxPoint(-1, -1)) return;
  dc.SetPen(*wxRED_PEN);
  dc.DrawLine(start, end);
}

void Preview::DrawHandleMarker(wxDC& dc) {
  if (!m_separatorShown || !m_separator || !m_hasDividerButton || !HandlePicture(0) || !HandlePicture(2)) return;
  wxPoint h;
  m_separator->GetHandlePosition(&h);
  if (h == wxPoint(-1, -1)) return;
  const bool hot = m_separator->IsHandleHighlighted();
  const wxSize size = HandlePicture(2)->GetSize();
  const wxRect a = m_geometry.GetImageArea();
  const int T = a.y, Rt = a.x + a.width - 1;
  // The top picture is drawn when the handle spans the image's top edge. With the edge at y 10 and
  // a picture 12 high, a handle at y 0 qualifies and one at y 11 does not.
  if (h.y <= T && h.y + size.y > T) dc.DrawBitmap(*HandlePicture(hot ? 1 : 0), h.x, h.y, false);
  // Near the corner both tests can pass, and then the right picture lies over the top one.
  if (h.x + size.x > Rt && Rt > h.x) dc.DrawBitmap(*HandlePicture(hot ? 3 : 2), h.x, h.y, false);
}

void Preview::DrawLoupeCross(wxDC& dc) {
  const wxRect v = m_geometry.GetVisibleRect();
  // Subtracting the visible origin is enough because the cross is drawn only at 1:1, where an
  // image pixel is a screen pixel.
  const int px = m_loupePoint.x - v.x, py = m_loupePoint.y - v.y;
  dc.SetPen(*wxWHITE_PEN);
  // DrawLine leaves out its end point, so for px 100 the arms cover 95 to 98 and 105 down to 102.
  // The 3 by 3 pixels at the centre stay free, and the white lines flank the black ones drawn
  // afterwards.
  dc.DrawLine(px - 5, py - 1, px - 1, py - 1);
  dc.DrawLine(px - 5, py + 1, px - 1, py + 1);
  dc.DrawLine(px + 5, py - 1, px + 1, py - 1);
  dc.DrawLine(px + 5, py + 1, px + 1, py + 1);
  dc.DrawLine(px - 1, py - 5, px - 1, py - 1);
  dc.DrawLine(px + 1, py - 5, px + 1, py - 1);
  dc.DrawLine(px - 1, py + 5, px - 1, py + 1);
  dc.DrawLine(px + 1, py + 5, px + 1, py + 1);
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(px - 5, py, px - 1, py);
  dc.DrawLine(px + 5, py, px + 1, py);
  dc.DrawLine(px, py - 5, px, py - 1);
  dc.DrawLine(px, py + 5, px, py + 1);
}

void Preview::DrawZoomLabel(wxDC& dc, int A) {
  // A label appears only for whole multiples in zoom mode 0; a scale of 2 to 1 reads 200%.
  if (m_geometry.GetZoomMode() != 0 || m_geometry.GetScaleDenom() != 1 || m_tool == 0 || m_tool == 5) return;
  const wxString text = wxString::Format("%d%%", m_geometry.GetScaleNum() * 100);
  dc.SetFont(GetFont());
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(text, &tw, &th);
  const int capWidth = m_zoomLabelCap.IsOk() ? m_zoomLabelCap.GetWidth() : 0;
  const int capHeight = m_zoomLabelCap.IsOk() ? m_zoomLabelCap.GetHeight() : th;
  if (m_zoomLabelCap.IsOk()) dc.DrawBitmap(m_zoomLabelCap, A - tw - 4 - capWidth, 0, true);
  // The background is built from the right edge one column at a time. With A 300 and a text 40
  // wide, it fills x 299 down to 256, the text starts at 256 and the cap ends just before it.
  if (m_zoomLabelMiddle.IsOk())
    for (int i = 1; i <= tw + 4; ++i) dc.DrawBitmap(m_zoomLabelMiddle, A - i, 0, true);
  dc.SetTextForeground(*wxWHITE);
  dc.DrawText(text, A - tw - 4, (capHeight - th) / 2);
}

// Used both for measuring the backdrop and for drawing, so the label fits. A custom text gets the
// smaller size, 16 pixels instead of 19.
wxFont Preview::IndicatorFont() const {
  wxFont font = GetFont();
  font.SetFaceName("Arial");
  font.SetWeight(wxFONTWEIGHT_BOLD);
  font.SetPixelSize(wxSize(0, m_workingText.empty() ? 19 : 16));
  return font;
}

wxString Preview::IndicatorLabel() const {
  return m_workingText.empty() ? Localizer::Translate("@CommonCtrl.Preview.WorkingIndicator.Label") : m_workingText;
}

// Measures the label on a throwaway bitmap and keeps a backdrop sized for it. The backdrop does
// not follow later changes of text or language, so it has to be built again after them.
void Preview::BuildWorkingBackdrop() {
  wxBitmap probe(1, 1, 32);
  wxMemoryDC dc(probe);
  dc.SetFont(IndicatorFont());
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(IndicatorLabel(), &tw, &th);
  dc.SelectObject(wxNullBitmap);
  m_workingBackdrop = BuildPreviewWorkingBackdrop(tw + 30);
}

void Preview::DrawWorkingIndicator(wxDC& dc, const wxSize& size) {
  if (!m_workingBackdrop.IsOk()) return;
  const int bw = m_workingBackdrop.GetWidth(), bh = m_workingBackdrop.GetHeight();
  const int x0 = (size.x - bw) / 2, y0 = (size.y - bh) / 2;
  dc.DrawBitmap(m_workingBackdrop, x0, y0, true);
  dc.SetFont(IndicatorFont());
  dc.SetTextForeground(wxColour(233, 233, 233));
  const wxString label = IndicatorLabel();
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(label, &tw, &th);
  // A negative progress means no bar; otherwise the label moves up 2 pixels to make room for it.
  const int ty = (bh - th) / 2 - (m_workingProgress >= 0 ? 2 : 0);
  dc.DrawText(label, x0 + (bw - tw) / 2, y0 + ty);
  if (m_workingProgress >= 0) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(255, 168, 29)));
    // Progress is a fraction: on a backdrop 130 wide, 0.5 gives a bar of 60 pixels, and 1 gives
    // 120, leaving 10 free on each side.
    const double width = (bw - 20) * m_workingProgress;
    dc.DrawRectangle(x0 + 10, y0 + bh - 6, SaturatingInt(width), 1);
  }
}

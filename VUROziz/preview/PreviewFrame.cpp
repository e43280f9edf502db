// The Preview's frame, border and background, and its caption and working text.
#include "Preview.h"

#include <algorithm>
#include <vector>

#include <wx/dcmemory.h>

// Paints the surroundings of the preview image: plain bars when unframed, otherwise a border at
// the window edge, a frame if there is room, background between them and a caption at the lower
// right. SetAppearance prepares the pieces and the caption for one look, and
// DrawFrameAndBackground places them around the current image rectangle. The caption is drawn last
// as one prepared picture, whose area is first cut out of the clip. That picture is cached by
// size, so a change of caption or look has to drop it.
void Preview::SetAppearance(int appearance, bool force) {
  if (appearance == m_appearance && !force) return;
  m_appearance = appearance;
  // Any value but 1 or 2 falls back to 0, which keeps the index into the three-entry colour tables
  // below in range.
  const int a = appearance == 1 || appearance == 2 ? appearance : 0;
  BuildPreviewFramePieces(a, m_corners, m_strips, &m_background, m_cornerShapes);
  BuildPreviewGapPieces(a, m_gapCaps, m_gapStrips, m_arrangementIcons);
  // The framed window's own background: the frame is drawn around it.
  SetBackgroundColour(m_background);
  static const unsigned char kText[3] = {42, 42, 198}, kShadow[3] = {208, 157, 0};
  BuildCaptionBitmap(wxColour(kText[a], kText[a], kText[a]), wxColour(kShadow[a], kShadow[a], kShadow[a]));
  Refresh(true);
}

void Preview::SetCaptionImage(const wxBitmap& caption) {
  m_caption = caption;
  // The cached backdrop has the old caption drawn into it and is compared by size alone, so a new
  // caption of equal size would otherwise not appear.
  m_captionBackdrop = wxNullBitmap;
  Refresh(false);
}

// Renders title and info right-aligned into m_caption. An info text without a title gives no
// caption, nor does an unframed preview.
void Preview::BuildCaptionBitmap(const wxColour& text, const wxColour& shadow) {
  const bool hasTitle = m_geometry.IsFramed() && !m_title.empty();
  const bool hasInfo = hasTitle && !m_info.empty();
  m_captionBackdrop = wxNullBitmap;
  if (!hasTitle) {
    m_caption = wxNullBitmap;
    return;
  }
  wxFont font1 = GetFont(), font2 = GetFont();
  font1.SetFaceName("Arial");
  font1.SetWeight(wxFONTWEIGHT_BOLD);
  font1.SetPixelSize(wxSize(0, 14));
  font2.SetFaceName("Arial");
  font2.SetWeight(wxFONTWEIGHT_NORMAL);
  font2.SetPixelSize(wxSize(0, 13));
  wxCoord w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  {
    wxBitmap probe(1, 1, 24);
    wxMemoryDC dc(probe);
    dc.SetFont(font1);
    dc.GetTextExtent(m_title, &w1, &h1);
    if (hasInfo) {
      dc.SetFont(font2);
      dc.GetTextExtent(m_info, &w2, &h2);
    }
    dc.SelectObject(wxNullBitmap);
  }
  const int W = std::max(1, hasInfo ? std::max(w1, w2) : w1);
  // With text heights 16 and 15 this is 40: the title starts at row 5, the info at 22 and ends at
  // 36, leaving 3 rows below. The title alone gives 24.
  const int H = h1 + 8 + (hasInfo ? h2 + 1 : 0);
  // The text's coverage: white drawn on black, read back from the red channel. The toolkit keeps
  // no alpha while drawing text, so the alpha picture is composed from the coverage afterwards.
  wxBitmap coverage(W, H, 24);
  {
    wxMemoryDC dc(coverage);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(font1);
    dc.DrawText(m_title, W - w1, 5);
    if (hasInfo) {
      dc.SetFont(font2);
      dc.DrawText(m_info, W - w2, h1 + 6);
    }
    dc.SelectObject(wxNullBitmap);
  }
  const wxImage cov = coverage.ConvertToImage();
  m_caption = wxBitmap(ComposeCaptionShadow(cov, text, shadow), 32);
}

// Lays the text over a shadow of itself shifted one pixel down. E is the text's coverage at a
// pixel and G that of the pixel above. For E = G = 128, alpha is 192; text 42 over shadow 208
// gives 73 premultiplied and 97 stored.
wxImage ComposeCaptionShadow(const wxImage& coverage, const wxColour& text, const wxColour& shadow) {
  const int W = coverage.GetWidth(), H = coverage.GetHeight();
  wxImage out(W, H);
  out.InitAlpha();
  std::vector<int> above(size_t(std::max(0, W)), 0);
  const int tc[3] = {text.Red(), text.Green(), text.Blue()}, sc[3] = {shadow.Red(), shadow.Green(), shadow.Blue()};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int E = coverage.GetRed(x, y), G = above[size_t(x)];
      const int alpha = E + G - (E * G) / 255;
      int c[3];
      for (int k = 0; k < 3; ++k) {
        // Premultiplied, as composed; stored straight.
        const int pre = (E * tc[k] + ((255 - E) * G * sc[k]) / 255) / 255;
        c[k] = alpha > 0 ? std::min(255, (pre * 255 + alpha / 2) / alpha) : 0;
      }
      out.SetRGB(x, y, static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                 static_cast<unsigned char>(c[2]));
      out.SetAlpha(x, y, static_cast<unsigned char>(alpha));
      // Stored after use, so the next row finds this row's coverage as its shadow; the first row
      // finds 0.
      above[size_t(x)] = E;
    }
  return out;
}

void Preview::SetWorkingText(const wxString& text, double progress) {
  m_workingProgress = progress;
  m_workingText = text;
  BuildWorkingBackdrop();
  Refresh(true);
}

void Preview::DrawStrip(wxDC& dc, const wxImage& strip, const wxRect& r, bool frame) {
  if (!strip.IsOk()) return;
  const bool rows = r.width > 0;
  const int thickness = rows ? strip.GetHeight() : strip.GetWidth();
  const int lines = frame ? std::min(thickness, kPreviewStripThickness) : kPreviewStripThickness;
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int i = 0; i < lines; ++i) {
    const int px = rows ? 0 : std::min(i, strip.GetWidth() - 1), py = rows ? std::min(i, strip.GetHeight() - 1) : 0;
    dc.SetBrush(wxBrush(wxColour(strip.GetRed(px, py), strip.GetGreen(px, py), strip.GetBlue(px, py))));
    if (rows)
      dc.DrawRectangle(r.x, r.y + i, r.width, 1);
    else
      dc.DrawRectangle(r.x + i, r.y, 1, r.height);
  }
}

void Preview::DrawFrameAndBackground(wxDC& dc, const wxRect& D, const wxRect& R) {
  const wxColour background = GetInheritedBackgroundColour();
  const wxBrush brush(background);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(brush);
  const wxSize client = GetClientSize();
  const int cw = client.x, ch = client.y, X = D.x, Y = D.y, W = D.width, H = D.height;
  // Unframed, the bars above and below span the whole window and the side bars just the image's
  // height, so they don't overlap.
  if (!m_geometry.IsFramed()) {
    if (H < ch) {
      dc.DrawRectangle(0, 0, cw, Y);
      dc.DrawRectangle(0, Y + H, cw, ch - Y - H);
    }
    if (W < cw) {
      dc.DrawRectangle(0, Y, X, H);
      dc.DrawRectangle(X + W, Y, cw - X - W, H);
    }
    return;
  }
  const int hfree = cw - W, vfree = ch - H, rm = hfree - X, bm = vfree - Y;
  const bool fits = W != 0 && H != 0 && hfree >= 40 && vfree >= 40;
  if (!(hfree > 0 || vfree > 0)) return;
  wxRegion Q(R);
  wxPoint backdropAt;
  bool backdrop = false;
  if (m_geometry.HasTitle() && m_geometry.GetZoomMode() == 1) {
    // Has to run before the clip is cut, as it may replace the backdrop or remove it, and its size
    // decides the area taken out of Q.
    BuildCaptionBackdrop(W, bm);
    if (m_captionBackdrop.IsOk()) {
      backdrop = true;
      backdropAt = wxPoint(X + W - m_captionBackdrop.GetWidth(), Y + H);
      Q.Subtract(wxRect(backdropAt, m_captionBackdrop.GetSize()));
      dc.DestroyClippingRegion();
      dc.SetDeviceClippingRegion(Q);
    }
  }
  // Background widths between border and frame on each side, and the size of the middle cell. With
  // cw 400, X 50 and W 300, L and Rr are 30 and M is 320, which with two 10-pixel borders makes
  // 400. Without room for the frame, the middle cell is the image itself, cut to the area inside
  // the border.
  int T, L, B, Rr, M, N;
  if (fits) {
    T = Y - 20;
    L = X - 20;
    B = bm - 20;
    Rr = rm - 20;
    M = W + 20;
    N = H + 20;
  } else {
    T = std::max(0, Y - 10);
    L = std::max(0, X - 10);
    B = std::max(0, bm - 10);
    Rr = std::max(0, rm - 10);
    M = std::min(W, cw - 20);
    N = std::min(H, ch - 20);
  }
  if (fits) {
    // The middle cell is left to the frame and the image, but the frame's rounded outer corners
    // leave pixels of it uncovered: those get the background first.
    for (int i = 0; i < 4; ++i) dc.DrawRectangle(wxRect(m_frame.corners[i], wxSize(20, 20)));
    const bool clipped = backdrop;
    for (int i = 0; i < 4; ++i) {
      if (m_corners[i].IsOk()) {
        // A copy is moved into place, so the stored shape stays at the origin for the next paint.
        wxRegion shape(m_cornerShapes[i]);
        shape.Offset(m_frame.corners[i]);
        shape.Intersect(Q);
        if (!shape.IsEmpty()) {
          dc.DestroyClippingRegion();
          dc.SetDeviceClippingRegion(shape);
          dc.DrawBitmap(m_corners[i], m_frame.corners[i], false);
          dc.DestroyClippingRegion();
          if (clipped) dc.SetDeviceClippingRegion(Q);
        }
      }
      DrawStrip(dc, m_strips[i], m_frame.edges[i], true);
    }
  }
  // With less than 20 pixels free, the border reaches over the image: 12 split evenly leaves 6 a
  // side for a 10-pixel border. The image is therefore clipped out.
  if (hfree < 20 || vfree < 20) {
    wxRegion withoutImage(Q);
    withoutImage.Subtract(D);
    dc.DestroyClippingRegion();
    dc.SetDeviceClippingRegion(withoutImage);
  }
  for (int i = 4; i < 8; ++i) {
    if (m_corners[i].IsOk()) dc.DrawBitmap(m_corners[i], m_frame.corners[i], false);
    DrawStrip(dc, m_strips[i], m_frame.edges[i], false);
  }
  dc.DestroyClippingRegion();
  dc.SetDeviceClippingRegion(Q);
  dc.SetPen(*wxTRANSPARENT_PEN);
  // DrawStrip leaves its last strip colour in the brush, so the background brush is selected
  // again.
  dc.SetBrush(brush);
  // Fills a grid of three by three cells inside the border, leaving out the middle one; rows and
  // columns of zero size are skipped.
  if (T > 0) {
    if (L > 0) dc.DrawRectangle(10, 10, L, T);
    dc.DrawRectangle(L + 10, 10, M, T);
    if (Rr > 0) dc.DrawRectangle(L + M + 10, 10, Rr, T);
  }
  if (L > 0) dc.DrawRectangle(10, T + 10, L, N);
  if (Rr > 0) dc.DrawRectangle(L + M + 10, T + 10, Rr, N);
  if (B > 0) {
    if (L > 0) dc.DrawRectangle(10, T + 10 + N, L, B);
    dc.DrawRectangle(L + 10, T + 10 + N, M, B);
    if (Rr > 0) dc.DrawRectangle(L + M + 10, T + 10 + N, Rr, B);
  }
  dc.DestroyClippingRegion();
  if (backdrop) {
    // Q excludes the backdrop's area, so the clip goes back to R before it is drawn.
    dc.SetDeviceClippingRegion(wxRegion(R));
    dc.DrawBitmap(m_captionBackdrop, backdropAt, false);
    dc.DestroyClippingRegion();
  }
}

void Preview::BuildCaptionBackdrop(int wc, int hc) {
  if (!m_caption.IsOk()) {
    m_captionBackdrop = wxNullBitmap;
    return;
  }
  const CaptionBackdropLayout b = ComputeCaptionBackdrop(wc, hc, m_caption.GetSize());
  if (!b.valid) {
    m_captionBackdrop = wxNullBitmap;
    return;
  }
  // Reuses the picture while the computed size is unchanged; an invalid bitmap forces a rebuild.
  if (m_captionBackdrop.IsOk() && b.stored == m_captionBackdropSize) return;
  m_captionBackdropSize = b.stored;
  m_captionBackdrop = wxBitmap(b.size.x, b.size.y);
  wxMemoryDC dc(m_captionBackdrop);
  dc.SetPen(*wxTRANSPARENT_PEN);
  // The frame corners are drawn through their masks, as in the frame itself: their rounded outer
  // pixels show the background beneath, never the mask colour.
  const wxBrush background(GetInheritedBackgroundColour());
  dc.SetBrush(background);
  dc.DrawRectangle(0, 0, b.size.x, b.size.y);
  if (b.leftCorner && m_corners[3].IsOk()) dc.DrawBitmap(m_corners[3], b.leftCornerAt, true);
  if (m_corners[2].IsOk()) dc.DrawBitmap(m_corners[2], b.rightCornerAt, true);
  // The backdrop's top edge lies on the image's bottom edge, so its first 10 rows continue the
  // lower frame strip.
  const wxImage& strip = m_strips[2];
  for (int i = 0; i < 10 && strip.IsOk() && i < strip.GetHeight(); ++i) {
    dc.SetBrush(wxBrush(wxColour(strip.GetRed(0, i), strip.GetGreen(0, i), strip.GetBlue(0, i))));
    dc.DrawRectangle(b.stripRow.x, i, b.stripRow.width, 1);
  }
  const wxImage& border = m_strips[6];
  for (int j = 0; j < b.borderRows && border.IsOk() && j < border.GetHeight(); ++j) {
    dc.SetBrush(wxBrush(wxColour(border.GetRed(0, j), border.GetGreen(0, j), border.GetBlue(0, j))));
    dc.DrawRectangle(0, b.stored.y + j, b.size.x, 1);
  }
  dc.SetBrush(background);
  if (!b.topBackground.IsEmpty()) dc.DrawRectangle(b.topBackground);
  dc.DrawRectangle(b.background);
  dc.DrawBitmap(m_caption, b.captionAt, true);
  // Releases the bitmap from this context so that the caller can draw it with its own.
  dc.SelectObject(wxNullBitmap);
}

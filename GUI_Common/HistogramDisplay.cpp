/*
 * Counts pixels into four 256-bin arrays and paints them into a cached bitmap, which paint events
 * copy to the screen. Counts come from an image, from single pixels or bins, or from a record
 * passed to SetValue. Two numbers go with the bins: total, the divisor for the clipping
 * percentages, and scale, the count drawn at full plot height. The counting methods, SetImage
 * included, do not redraw, so new counts show only after the next Render or resize.
 */
#include "HistogramDisplay.h"
#include "KitEvents.h"

#include <algorithm>
#include <cstring>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include "CrispDrawing.h"
#include "HistogramMath.h"
#include "KitFont.h"
#include "ParamValueTypes.h"
#include "pl/crt_rand.h"

wxBEGIN_EVENT_TABLE(HistogramDisplay, wxControl)
  EVT_PAINT(HistogramDisplay::OnPaint)
  EVT_ERASE_BACKGROUND(HistogramDisplay::OnEraseBackground)
  EVT_KIT_MOUSE_GROUP(HistogramDisplay::OnMouse)
wxEND_EVENT_TABLE()

namespace {

// The position in this list is the read-out index. The arrays in SetValue and GetValue follow the
// same order, so all of them must change together.
const char* const kReadoutNames[4] = {"GreenIntegral", "OrangeIntegral", "RedIntegral", "BlueIntegral"};

wxString LastComponent(const wxString& name) {
  // The search runs from the right, so "a.b.RedIntegral" yields "RedIntegral"; a name without a
  // dot is used whole.
  const int dot = name.Find('.', true);
  return dot == wxNOT_FOUND ? name : name.Mid(size_t(dot) + 1);
}

void Point(wxDC& dc, const wxColour& c, int x, int y) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(c));
  dc.DrawRectangle(x, y, 1, 1);
}

void Line(wxDC& dc, const wxColour& c, int x0, int y0, int x1, int y1) {
  // Only slanted lines, such as the outline joins between columns of different height, need a pen.
  if (x0 == x1 || y0 == y1) {
    DrawSpan(dc, c, x0, y0, x1, y1);
    return;
  }
  dc.SetPen(wxPen(c, 1, wxPENSTYLE_SOLID));
  dc.DrawLine(x0, y0, x1, y1);
}

}  // namespace

HistogramDisplay::HistogramDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   int marginLeft_, int marginTop_, int marginRight_, int marginBottom_, long,
                                   const wxValidator& validator) {
  wxControl::Create(parent, id, pos, size, wxBORDER_NONE, validator, "HistogramDisplay");
  SetMinSize(size);
  // The wxAutoBufferedPaintDC in OnPaint requires this style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  marginLeft = marginLeft_;
  marginTop = marginTop_;
  marginRight = marginRight_;
  marginBottom = marginBottom_;
  UpdateClippingTexts();
  // The band for the read-outs is fixed here from the initial height, 30 pixels of 100. A later
  // resize changes the plot height and leaves the band as it is.
  labelBandHeight = int(size.y * 0.3);
  if (parent) SetBackgroundColour(parent->GetBackgroundColour());
  labelFont = KitArialFont(GetFont(), 11, false);
  // The trailing () zeroes the counts. The object owns all four arrays and frees them in its
  // destructor.
  luminanceBins = new uint64_t[size_t(binCount)]();
  redBins = new uint64_t[size_t(binCount)]();
  greenBins = new uint64_t[size_t(binCount)]();
  blueBins = new uint64_t[size_t(binCount)]();
}

HistogramDisplay::~HistogramDisplay() {
  delete[] luminanceBins;
  delete[] redBins;
  delete[] greenBins;
  delete[] blueBins;
}

// ---- values ----

wxString HistogramDisplay::FormatPercent(double value) { return wxString::FromUTF8(histomath::FormatPercent(value)); }

void HistogramDisplay::UpdateClippingTexts() {
  shadowClipText = FormatPercent(shadowClipPercent);
  nearShadowText = FormatPercent(nearShadowPercent);
  highlightClipText = FormatPercent(highlightClipPercent);
  nearHighlightText = FormatPercent(nearHighlightPercent);
}

void HistogramDisplay::UpdateClipping() {
  // The guard avoids a division by zero. With no counts the percentages keep their last values and
  // only the texts are made again.
  if (total != 0) {
    shadowClipPercent = histomath::PercentOf(luminanceBins, 0, 6, total);
    nearShadowPercent = histomath::PercentOf(luminanceBins, 7, 14, total);
    highlightClipPercent = histomath::PercentOf(luminanceBins, 249, 255, total);
    nearHighlightPercent = histomath::PercentOf(luminanceBins, 242, 248, total);
  }
  UpdateClippingTexts();
}

wxString HistogramDisplay::GetReadout(int k) const {
  switch (k) {
    case 0: return shadowClipText;
    case 1: return nearShadowText;
    case 2: return highlightClipText;
    case 3: return nearHighlightText;
    default: return wxString();
  }
}

void HistogramDisplay::Clear() {
  total = 0;
  scale = 0;
  for (uint64_t* a : {luminanceBins, redBins, greenBins, blueBins}) std::fill(a, a + binCount, 0);
}

void HistogramDisplay::SetImage(const wxImage& image) {
  Clear();
  if (image.IsOk()) {
    const unsigned char* p = image.GetData();
    const size_t n = size_t(image.GetWidth()) * size_t(image.GetHeight());
    // wxImage keeps its pixels as packed red, green and blue bytes, hence the step of 3.
    for (size_t i = 0; i < n; ++i, p += 3) AddPixel(p[0], p[1], p[2], 1);
  }
  UpdateClipping();
}

void HistogramDisplay::AddPixel(int r, int g, int b, int weight) {
  // Widening through int64_t keeps the sign, so a negative weight subtracts modulo 2^64: a bin of
  // 5 with weight -2 becomes 3. The scale follows increases only and does not come down with it.
  const uint64_t w = uint64_t(int64_t(weight));
  auto add = [&](uint64_t* bins, int index) {
    if (!InRange(index)) return false;
    bins[index] += w;
    scale = std::max(scale, bins[index]);
    return true;
  };
  // Luminance is the plain average, truncated: 10, 20, 31 goes to bin 20. Only this bin feeds
  // total, so a pixel counts once there, while a channel value outside the bins is dropped on its
  // own.
  if (add(luminanceBins, (r + g + b) / 3)) total += w;
  add(redBins, r);
  add(greenBins, g);
  add(blueBins, b);
}

void HistogramDisplay::AddToBin(int index, int weight) {
  if (!InRange(index)) return;
  const uint64_t w = uint64_t(int64_t(weight));
  total += w;
  for (uint64_t* a : {luminanceBins, redBins, greenBins, blueBins}) a[index] += w;
  scale = std::max(scale, luminanceBins[index]);
}

// Overwrites the four counts and leaves total and scale untouched; UpdateScale must run before the
// plot height fits the new values.
void HistogramDisplay::SetBin(int index, int luminance, int red, int green, int blue) {
  if (!InRange(index)) return;
  luminanceBins[index] = uint64_t(int64_t(luminance));
  redBins[index] = uint64_t(int64_t(red));
  greenBins[index] = uint64_t(int64_t(green));
  blueBins[index] = uint64_t(int64_t(blue));
}

void HistogramDisplay::SetBinScaled(int index, int factor, double luminance, double red, double green, double blue) {
  if (!InRange(index)) return;
  auto conv = [factor](double v) {
    const double s = v * factor;
    // Written as a negated test so that NaN also ends up as 0. The next line saturates just below
    // 2^64, because converting a larger double to uint64_t is undefined.
    if (!(s >= 0.0)) return uint64_t(0);
    return s >= 1.8e19 ? ~uint64_t(0) : uint64_t(s);
  };
  luminanceBins[index] = conv(luminance);
  redBins[index] = conv(red);
  greenBins[index] = conv(green);
  blueBins[index] = conv(blue);
}

void HistogramDisplay::ClearBin(int index) {
  if (!InRange(index)) return;
  // The luminance count must be read before the loop zeroes it: total sums luminance only, and the
  // scale is worked out again only if this bin had set it.
  const uint64_t cleared = luminanceBins[index];
  total -= cleared;
  for (uint64_t* a : {luminanceBins, redBins, greenBins, blueBins}) a[index] = 0;
  if (cleared == scale) UpdateScale();
}

// Replaces the running maximum kept by AddPixel and AddToBin with a percentile over all four
// arrays, so a few tall spikes do not flatten the rest.
void HistogramDisplay::UpdateScale() {
  scale = histomath::PercentileScale(luminanceBins, redBins, greenBins, blueBins, binCount);
}

void HistogramDisplay::FillTestPattern() {
  Clear();
  // Sums of draws wrap as unsigned 32-bit numbers; a zero divisor makes its term 0.
  auto r = [] { return uint32_t(pl_rand()); };
  auto mod = [](uint32_t a, uint32_t b) { return b == 0 ? 0u : a % b; };
  for (int i = 0; i < binCount; ++i) {
    // The rising part covers bins 0 to 84. Its divisor grows from 1 at bin 0, which therefore
    // stays empty, to 25 at bin 84, giving counts of 0 to 24.
    if (i < binCount / 3) {
      // Separate declarators fix the order of the four draws; as operands of one sum their order
      // would be unspecified.
      const uint32_t a = r(), b = r(), c = r(), d = r();
      const uint32_t w = mod(a + b + mod(c, d), uint32_t(int(75.0 * i / binCount + 1)));
      if (w != 0) AddPixel(i, i, i, int(w));
    } else {
      const uint32_t a = r(), b = r(), c = r(), d = r();
      // The falling part: the divisor is 26 at bin 85, 19 at bin 128 and 1 at bin 255, so the last
      // bin stays empty.
      const uint32_t f = mod(a + b + c + d, uint32_t(int((1.5 - 1.5 * i / binCount) * 25 + 1)));
      if (f != 0) {
        total += f;
        for (uint64_t* arr : {luminanceBins, redBins, greenBins, blueBins}) arr[i] += f;
        scale = std::max(scale, luminanceBins[i]);
      }
    }
  }
}

wxColour HistogramDisplay::GetBinColour(int bin, bool red, bool green, bool blue, uint8_t level) const {
  // The zone edges equal the ranges counted in UpdateClipping and must stay in step with them.
  // Inside a marked zone the channel flags and the level have no effect.
  if (showHighlightClipping && bin > 241) return bin <= 248 ? wxColour(0, 255, 0) : wxColour(255, 0, 0);
  if (showShadowClipping && bin <= 14) return bin >= 7 ? wxColour(0, 255, 0) : wxColour(255, 0, 0);
  return wxColour(red ? level : 0, green ? level : 0, blue ? level : 0, 255);
}

// ---- parameter exchange ----

int HistogramDisplay::ReadoutIndex(const wxString& name, bool lastComponent) {
  const wxString key = lastComponent ? LastComponent(name) : name;
  for (int k = 0; k < 4; ++k)
    if (key.IsSameAs(kReadoutNames[k], false)) return k;
  return -1;
}

void HistogramDisplay::SetValue(const wxString& name, int type, const void* value) {
  if (!value) return;
  // The type code tells what value points to: 3 a double percentage, 8 a UTF-8 text, 12 a
  // HistogramRecord. Other codes are ignored.
  if (type == 3 || type == 8) {
    const int k = ReadoutIndex(name, true);
    if (k < 0) return;
    if (type == 3) {
      double* percents[4] = {&shadowClipPercent, &nearShadowPercent, &highlightClipPercent, &nearHighlightPercent};
      *percents[k] = *static_cast<const double*>(value);
      UpdateClippingTexts();
    } else {
      // Sets the text alone. The stored percentage stays, and the next UpdateClippingTexts writes
      // over this text.
      wxString* texts[4] = {&shadowClipText, &nearShadowText, &highlightClipText, &nearHighlightText};
      *texts[k] = wxString::FromUTF8(static_cast<const char*>(value));
    }
    Render();
    return;
  }
  if (type == 12) {
    const auto* rec = static_cast<const HistogramRecord*>(value);
    // A record without bins leaves the current histogram standing, which is why this test comes
    // before Clear.
    if (rec->bins <= 0) return;
    Clear();
    uint64_t* arrays[4] = {luminanceBins, redBins, greenBins, blueBins};
    // Channels arrive in the order luminance, red, green, blue. Those the record lacks stay at the
    // zeros left by Clear.
    const int channels = std::clamp(int(rec->channels), 0, 4);
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < 256; ++i) arrays[c][i] = histomath::FoldedBin(rec->channel[c], rec->bins, i);
    // The total has to be summed before UpdateClipping, which divides by it.
    for (int i = 0; i < binCount; ++i) total += luminanceBins[i];
    UpdateScale();
    UpdateClipping();
    Render();
  }
}

bool HistogramDisplay::GetValue(const wxString& name, int type, void* out) {
  if (type != 3 || !out) return false;
  // The bound names carry the element's prefix; the read-out is the last component, as in SetValue.
  const int k = ReadoutIndex(name, true);
  if (k < 0) return false;
  const double percents[4] = {shadowClipPercent, nearShadowPercent, highlightClipPercent, nearHighlightPercent};
  *static_cast<double*>(out) = percents[k];
  return true;
}

// ---- drawing ----

void HistogramDisplay::Render() {
  // Without a bitmap there is nothing to draw into yet; the paint event creates one and renders
  // it.
  if (!bitmap.IsOk()) {
    Refresh(true, nullptr);
    return;
  }
  {
    // The inner block releases the bitmap from the memory context before a paint event draws from
    // it.
    wxMemoryDC dc(bitmap);
    if (!dc.IsOk()) return;
    RenderInto(dc, bitmap.GetSize());
  }
  Refresh(true, nullptr);
}

void HistogramDisplay::RenderInto(wxDC& dc, const wxSize& size) {
  UseCrispDrawing(dc);
  const int width = size.x, height = size.y;
  // For a height of 100, a band of 30 and margins of 5, the baseline lies at 65 and the plot is 60
  // high.
  const int baseY = height - marginBottom - labelBandHeight;
  const int plotWidth = width - marginLeft - marginRight;
  const int plotHeight = baseY - marginTop;
  const double binWidth = double(plotWidth) / binCount;

  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(0, 0, width + 1, height);
  Line(dc, baselineColour, marginLeft, baseY, width - marginRight, baseY);

  const bool luminanceView = displayMode == 3;
  // ColumnTop divides by scale, so an empty histogram shows only background, baseline and
  // read-outs.
  if (scale != 0 && plotWidth > 0) {
    int prev[3] = {0, 0, 0};
    for (int i = 0; i < plotWidth; ++i) {
      const int x = marginLeft + i;
      // Columns brighten from left to right: halfway across, 24 + 231 * 0.5 gives level 139.
      const int K = int(fillStart + (fillEnd - fillStart) * double(i) / plotWidth);
      if (luminanceView) {
        const int y = histomath::ColumnTop(histomath::ColumnValue(luminanceBins, binCount, i, plotWidth), baseY,
                                           plotHeight, scale);
        Line(dc, wxColour(K, K, K), x, y, x, baseY);
        // The first column has no left neighbour to join its outline to.
        if (i > 0) {
          const wxColour o(outlineLevel, outlineLevel, outlineLevel);
          Line(dc, o, x - 1, prev[0], x, y);
          Point(dc, o, x, y);
        }
        prev[0] = y;
      } else {
        const int tr = histomath::ColumnTop(histomath::ColumnValue(redBins, binCount, i, plotWidth), baseY,
                                            plotHeight, scale);
        const int tg = histomath::ColumnTop(histomath::ColumnValue(greenBins, binCount, i, plotWidth), baseY,
                                            plotHeight, scale);
        const int tb = histomath::ColumnTop(histomath::ColumnValue(blueBins, binCount, i, plotWidth), baseY,
                                            plotHeight, scale);
        int t[3] = {tr, tg, tb};
        // y grows downwards, so after sorting t[0] is the tallest channel. The tops cut the column
        // into three segments, each coloured by the channels reaching it. With red at 10, blue at
        // 20 and green at 30, rows from 10 are red, from 20 magenta, from 30 grey.
        std::sort(t, t + 3);
        auto colour = [&](int end, int level) {
          const histomath::Cover c = histomath::Covering(tr, tg, tb, end);
          return wxColour(c.r ? level : 0, c.g ? level : 0, c.b ? level : 0);
        };
        Line(dc, colour(t[0], K), x, t[0], x, t[1]);
        Line(dc, colour(t[1], K), x, t[1], x, t[2]);
        Line(dc, colour(t[2], K), x, t[2], x, baseY);
        // Outlines join tops of equal rank, not of equal channel, since prev holds the sorted tops
        // of the previous column.
        if (i > 0)
          for (int k = 0; k < 3; ++k) Line(dc, colour(t[k], outlineLevel), x - 1, prev[k], x, t[k]);
        std::copy(t, t + 3, prev);
      }
    }
  }

  // A click into the overlay view turns both flags off, so that view then ends here, without
  // read-outs.
  if (!showShadowClipping && !showHighlightClipping) return;
  dc.SetFont(labelFont);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int y5 = baseY + 5, y15 = baseY + 15, y25 = baseY + 25;
  const int tick = int(width * 0.06);
  const double halfPoint = labelFont.GetFractionalPointSize() / 2.0;
  const wxColour red(255, 0, 0), green(0, 255, 0);
  auto textAt = [&](const wxString& s, const wxColour& c, int x, int y) {
    dc.SetTextForeground(c);
    // Raises the text by half the font size, to bring it about level with its tick line.
    dc.DrawText(s, x, int(y - halfPoint));
  };
  // A clipping bar of the luminance view; skipped without a scale (nothing to measure against).
  auto bar = [&](int k, const wxColour& c) {
    if (!luminanceView || scale == 0) return;
    // Bars are placed by bin, not by column. In a plot narrower than 256 pixels several bins share
    // an x, and the bar drawn last shows on top.
    const int x = int(marginLeft + k * binWidth);
    const int top = histomath::ColumnTop(double(luminanceBins[k]), baseY, plotHeight, scale);
    Line(dc, c, x, top, x, baseY);
    Point(dc, c, x, baseY);
  };
  if (showShadowClipping) {
    for (int k = 0; k <= 6; ++k) bar(k, red);
    // Bin 3 is the middle of the clipped range 0 to 6. The red leader drops to 25 below the
    // baseline and the green one to 15, which keeps the two texts on separate rows.
    const int xr = int(marginLeft + 3 * binWidth);
    Line(dc, red, xr, y5, xr, y25);
    Line(dc, red, xr, y25, xr + tick, y25);
    textAt(shadowClipText, red, xr + tick + 2, y25);
    const int xg = int(marginLeft + 13 * binWidth);
    Line(dc, green, xg, y5, xg, y15);
    Line(dc, green, xg, y15, xg + 2 * tick, y15);
    textAt(nearShadowText, green, xg + 2 * tick + 2, y15);
    for (int k = 7; k <= 14; ++k) bar(k, green);
  }
  if (showHighlightClipping) {
    const int xr = int(marginLeft + 252 * binWidth);
    Line(dc, red, xr, y5, xr, y25);
    Line(dc, red, xr, y25, xr - tick, y25);
    // The highlight leaders run to the left, so the text width is subtracted to end the text 2
    // pixels before the line. The measurement relies on the font selected above.
    textAt(highlightClipText, red, xr - tick - 2 - dc.GetTextExtent(highlightClipText).x, y25);
    for (int k = binCount - 1; k >= 249; --k) bar(k, red);
    const int xg = int(marginLeft + 245.5 * binWidth);
    Line(dc, green, xg, y5, xg, y15);
    Line(dc, green, xg, y15, xg - 2 * tick, y15);
    textAt(nearHighlightText, green, xg - 2 * tick - 2 - dc.GetTextExtent(nearHighlightText).x, y15);
    for (int k = 248; k >= 242; --k) bar(k, green);
  }
}

// Draws from the current counts at the present client size, without the cached bitmap.
void HistogramDisplay::PaintTo(wxDC& dc) { RenderInto(dc, GetClientSize()); }

void HistogramDisplay::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  const wxSize s = GetClientSize();
  // An empty client area cannot have a bitmap, so the former one is kept until there is a size
  // again.
  if (s.x > 0 && s.y > 0) bitmap = wxBitmap(s.x, s.y, 24);
  Render();
}

void HistogramDisplay::OnPaint(wxPaintEvent&) {
  // The paint context must be created before any return: on Windows a paint event left without one
  // keeps coming back.
  wxAutoBufferedPaintDC dc(this);
  if (!bitmap.IsOk()) {
    const wxSize s = GetClientSize();
    if (s.x <= 0 || s.y <= 0) return;
    bitmap = wxBitmap(s.x, s.y, 24);
    wxMemoryDC mdc(bitmap);
    RenderInto(mdc, s);
  }
  dc.DrawBitmap(bitmap, 0, 0, true);
}

void HistogramDisplay::OnMouse(wxMouseEvent& event) {
  if (event.GetEventType() == wxEVT_LEFT_DOWN) {
    // Only clicks at or above the baseline switch between view 3 (luminance) and 4 (overlay);
    // clicks in the read-out band just redraw. The clipping marks are switched along with the
    // view.
    if (event.GetY() <= GetClientSize().y - marginBottom - labelBandHeight) {
      const bool toOverlay = displayMode == 3;
      displayMode = toOverlay ? 4 : 3;
      showShadowClipping = showHighlightClipping = !toOverlay;
    }
    Render();
  }
  // Lets the default mouse handling run as well.
  event.Skip();
}

// The self-drawn histogram view of the filter panels: a luminance histogram (or an overlay of the
// red, green and blue histograms) as columns over a baseline, with the clipping read-outs under it.
// A left click into the histogram switches between the two views.
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>

#include "DynamicControlInterface.h"
#include "KitPaintable.h"

class HistogramDisplay : public wxControl, public DynamicControlInterface, public KitPaintable {
 public:
  HistogramDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int marginLeft,
                   int marginTop, int marginRight, int marginBottom, long style = 0,
                   const wxValidator& validator = wxDefaultValidator);
  ~HistogramDisplay() override;

  void UpdateClipping();
  void UpdateClippingTexts();
  static wxString FormatPercent(double value);

  void SetImage(const wxImage& image);
  void AddPixel(int r, int g, int b, int weight);
  void AddToBin(int index, int weight);
  void SetBin(int index, int luminance, int red, int green, int blue);
  void SetBinScaled(int index, int factor, double luminance, double red, double green, double blue);
  void Clear();
  void ClearBin(int index);
  void UpdateScale();
  void FillTestPattern();
  wxColour GetBinColour(int bin, bool red, bool green, bool blue, uint8_t level) const;
  void Render();

  // State, for the owner and for tests.
  int GetDisplayMode() const { return displayMode; }
  uint64_t GetScale() const { return scale; }
  uint64_t GetTotal() const { return total; }
  uint64_t GetLuminanceBin(int i) const { return InRange(i) ? luminanceBins[i] : 0; }
  uint64_t GetRedBin(int i) const { return InRange(i) ? redBins[i] : 0; }
  uint64_t GetGreenBin(int i) const { return InRange(i) ? greenBins[i] : 0; }
  uint64_t GetBlueBin(int i) const { return InRange(i) ? blueBins[i] : 0; }
  // Read-out texts in the order shadows clipped, near shadows, highlights clipped, near highlights.
  wxString GetReadout(int k) const;
  int GetLabelBandHeight() const { return labelBandHeight; }
  const wxBitmap& GetPicture() const { return bitmap; }

  bool AcceptsFocusFromKeyboard() const override { return false; }

  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override { Enable(enable); }

  void PaintTo(wxDC& dc) override;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  bool InRange(int i) const { return i >= 0 && i < binCount; }
  // Index 0..3 of a read-out name (last component, ignoring case), -1 for none.
  static int ReadoutIndex(const wxString& name, bool lastComponent);
  void RenderInto(wxDC& dc, const wxSize& size);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);

  int binCount = 256;
  uint64_t* luminanceBins = nullptr;
  uint64_t* redBins = nullptr;
  uint64_t* greenBins = nullptr;
  uint64_t* blueBins = nullptr;
  uint64_t total = 0;
  uint64_t scale = 0;
  uint8_t fillStart = 24, fillEnd = 255;
  uint8_t outlineLevel = 200;
  wxColour baselineColour{48, 48, 48};
  int displayMode = 3;
  bool showShadowClipping = true, showHighlightClipping = true;
  double shadowClipPercent = 0, nearShadowPercent = 0, highlightClipPercent = 0, nearHighlightPercent = 0;
  wxString shadowClipText, nearShadowText, highlightClipText, nearHighlightText;
  int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  int labelBandHeight = 0;
  wxFont labelFont;
  wxBitmap bitmap;

  wxDECLARE_EVENT_TABLE();
};

// The zoomable, tiled preview window: shows the host's filter rectangle as the original pixels,
// as the current filter's result, or both (side by side, one above the other, split), at n:1 or
// 1:n, chosen or fitted to the window. It keeps a grid of buffers and tiles for the visible part
// (PreviewTile), surrounds a framed image with a frame and the window border, and tells an
// attached Navigator where it looks.
//
// The geometry lives in PreviewGeometry; this class keeps it in step with the window and owns
// the buffers, tiles and drawing.
#ifndef TAV_PREVIEW_H
#define TAV_PREVIEW_H

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/control.h>
#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/region.h>
#include <wx/thread.h>

#include "PreviewBuffer.h"
#include "PreviewGeometry.h"
#include "PreviewTile.h"
#include "PreviewUpdateListener.h"
#include "pl/filter_abi.h"

class BitmapHelperPS;
class ColourConverter;
class FilterData;
class FilterObjectPreview;
class FilterThreadManager;
class Navigator;
class PreviewImageSource;

class Preview : public wxControl, public PreviewUpdateListener, public PreviewTileOwner {
 public:
  // Draws over an image area after the tiles, into a DC whose origin is the area's top-left
  // pixel; first is false for the second image of the two-image layouts.
  using OverlayPainter = std::function<void(wxDC& dc, const PreviewViewInfo& view, bool first)>;

  Preview(wxWindow* parent, wxWindowID id, int scaleNum, int scaleDenom, int viewLayout, FilterRecord* record,
          ColourConverter* converter, FilterObjectPreview* filterObject, PreviewImageSource* source,
          FilterThreadManager* manager, PreviewChildObjectList** lists, size_t listCount, const wxPoint& pos,
          const wxSize& size, bool framed, int zoomMode, bool hasDividerButton, int appearance,
          const std::vector<PreviewZoom>* zoomTable, const wxString& title, const wxString& info);
  ~Preview() override;

  // ---- image, pipeline and navigator ----
  void SetImageSource(FilterObjectPreview* filterObject, PreviewImageSource* source);
  void SetNavigator(Navigator* navigator) { m_navigator = navigator; }
  void DetachNavigator() { m_navigator = nullptr; }
  Navigator* GetNavigator() const { return m_navigator; }
  void OnImageAvailable();

  // ---- geometry ----
  wxRect GetImageRect() const { return m_geometry.GetImageRect(); }
  wxRect GetVisibleRect() const { return m_geometry.GetVisibleRect(); }
  void GetScale(int* num, int* denom) const;
  void GetViewCentre(double* x, double* y) const { m_geometry.GetViewCentre(x, y); }
  int GetFitDenominator() const { return m_geometry.GetFitDenominator(); }
  int GetZoomIndex() const { return m_geometry.GetZoomIndex(); }
  int GetZoomMode() const { return m_geometry.GetZoomMode(); }
  bool IsSideBySide() const { return m_geometry.IsSideBySide(); }
  bool IsOneAboveOther() const { return m_geometry.IsOneAboveOther(); }
  bool IsScrollable() const { return m_geometry.IsScrollable(); }
  bool AcceptsFocusFromKeyboard() const override;
  int HitTest(const wxPoint& p) const { return m_geometry.HitTest(p); }
  wxPoint ToImageAreaPoint(const wxPoint& p, bool* first) const;
  const PreviewGeometry& GetGeometry() const { return m_geometry; }
  wxRect GetImageArea() const { return m_geometry.GetImageArea(); }
  wxRect GetSecondImageArea() const { return m_geometry.GetSecondImageArea(); }
  PreviewViewInfo GetViewInfo(int64_t flags = 0) const;
  // The image point under a window point, (-1, -1) when the point is over no image.
  wxPoint WindowToImagePoint(const wxPoint& p) const;

  void SetScale(int num, int denom);
  void SetScaleAndUpdate(int num, int denom, double displayFactor);
  void SetZoomMode(int mode);
  void ScrollTo(double cx, double cy, int flags);
  void ScrollToPoint(int x, int y, int flags);
  void ScrollToAndRefresh(double cx, double cy, int flags);
  wxRect CentreOnRect(const wxRect& rect);
  void SetLoupePoint(const wxPoint& point, bool centre);
  wxPoint GetLoupePoint() const { return m_loupePoint; }
  void SetViewLayout(int layout);
  int GetViewLayout() const { return m_geometry.GetViewLayout(); }
  void ToggleSeparateArrangement();
  int GetArrangement() const { return m_geometry.GetArrangement(); }
  void ComputeViewSize();
  void LayoutImageAreas();
  void RefreshImageArea();
  wxColour GetInheritedBackgroundColour() const;

  // ---- tools (the mouse handling reads them) ----
  void SetTool(int tool) { m_tool = m_effectiveTool = tool; }
  int GetTool() const { return m_tool; }
  void UpdateEffectiveTool(int64_t) { m_effectiveTool = m_tool; }
  bool IsCustomToolActive() const { return m_tool == 4 || m_tool == 5; }
  bool IsZoomToolActive() const { return m_tool == 3; }

  // Cursor kinds: 0 the standard arrow, 1-6 the Preview's pictures (PreviewCursors.h), 7 and
  // 8 the custom tool's two cursors.
  void SetCursorKind(int kind);
  int GetCursorKind() const { return m_cursorKind; }
  void SetCustomCursor(int which, const wxCursor& cursor) {
    if (which == 0 || which == 1) m_customCursors[which] = cursor;
  }

  // ---- working indicator ----
  void ShowWorkingIndicator(bool show);
  void SetWorkingProgress(double fraction);

  // ---- buffers and tiles ----
  void RebuildTiles(bool full);
  void RequestVisibleTiles();
  int QueueBufferFill(PreviewBuffer* buffer) override;
  void InvalidateBuffers(bool repaint);
  void SetDisplayMode(int mode);
  int GetDisplayMode() const { return m_displayMode; }
  void ReleaseAll();
  void RefreshTileArea(const wxRect& imageRect) override;
  wxEvtHandler* GetTileEventHandler() override { return GetEventHandler(); }
  void DrawTiles(wxDC& dc, bool filtered);
  void DrawSplitTiles(wxDC& dc);
  bool GetColourAt(const wxPoint& point, int16_t values[4]) const;
  const TileList& GetTiles() const { return m_tiles; }
  const BufferList& GetSourceBuffers() const { return m_sourceBuffers; }
  const BufferList& GetFilteredBuffers() const { return m_filteredBuffers; }
  const BufferList& GetMaskBuffers() const { return m_maskBuffers; }
  int GetBufferScale() const { return m_bufferScale; }
  bool IsTileListBusy();

  // ---- frame and background ----
  void DrawFrameAndBackground(wxDC& dc, const wxRect& decoration, const wxRect& update);
  void BuildCaptionBackdrop(int width, int height);
  void SetAppearance(int appearance, bool force);
  int GetAppearance() const { return m_appearance; }
  const PreviewFrameLayout& GetFrameLayout() const { return m_frame; }
  // The caption picture (with alpha) under the fitted image; the null bitmap for none.
  void SetCaptionImage(const wxBitmap& caption);

  // Renders the whole client area into a bitmap (what a paint shows).
  wxBitmap RenderToBitmap();

  // ---- overlays ----
  void Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
              wxRect area) override;
  void SetOverlayPainter(OverlayPainter painter) { m_overlayPainter = std::move(painter); }
  // The image-area region of each side of the split view: 0 shows the filtered image, 1 the
  // original. Without a divider object the area is split at half its width.
  virtual wxRegion GetSplitSideRegion(int side) const;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnTileStep(wxCommandEvent& event);
  void OnMouseMotion(wxMouseEvent& event);
  void OnMouseLeave(wxMouseEvent& event);
  void PaintAll(wxDC& dc, const wxRegion& update);
  void DrawImageArea(wxDC& dc, const wxRect& area, bool first);
  void DrawStrip(wxDC& dc, const wxImage& strip, const wxRect& rect, bool frame);
  void ReadImageFromHost();
  void MakeTransparencyBrush();

  // Tile list lock: false when it could not be taken because this thread already holds it.
  bool LockTiles();
  void CreateImageBuffers(int block);
  void CreateMaskBuffers(int block);
  void CreateTiles(int tileSize);
  void DeleteTilesOutside(const wxRect& r);
  void DeleteAllTiles();
  bool ReleaseImageBuffers(bool all);
  void ReleaseMaskBuffers(bool all);
  bool ReleaseBuffer(PreviewBuffer* buffer);
  void ReleaseFilterData(bool deleteNow);
  static PreviewBuffer* CoveringBuffer(const BufferList& list, const wxRect& block);

  PreviewGeometry m_geometry;
  FilterObjectPreview* m_filterObject;
  FilterRecord* m_record;
  TileList m_tiles;
  BufferList m_sourceBuffers;
  BufferList m_filteredBuffers;
  BufferList m_maskBuffers;
  PreviewImageSource* m_source;
  FilterThreadManager* m_manager;
  FilterData* m_filterData = nullptr;
  wxSize m_imageSize;
  int m_maskScale = 1;
  int m_bufferScale = 1;
  int m_tool = 1, m_effectiveTool = 1;
  bool m_hasFilterObject = false;
  bool m_hasTransparency = false;
  bool m_hasDividerButton;
  wxBrush* m_transparencyBrush = nullptr;
  std::vector<PreviewChildObjectList*> m_lists;
  Navigator* m_navigator = nullptr;
  wxMutex m_paintMutex;
  wxMutex m_tileMutex;
  int m_dividerMargin = 3;
  int m_displayMode = 0;
  int m_appearance = 1;
  wxColour m_background;
  wxBitmap m_corners[8];
  wxRegion m_cornerShapes[4];
  wxImage m_strips[8];
  PreviewFrameLayout m_frame;
  wxBitmap m_caption;
  wxBitmap m_captionBackdrop;
  wxSize m_captionBackdropSize;
  wxPoint m_loupePoint;
  ColourConverter* m_converter;
  bool m_workingShown = false;
  double m_workingProgress = -1;
  BitmapHelperPS* m_bridge = nullptr;
  OverlayPainter m_overlayPainter;
  int m_cursorKind = -1;
  wxCursor m_customCursors[2];

  wxDECLARE_EVENT_TABLE();
};

// The frame and border pictures of an appearance (0 light, 1 medium, 2 dark): four 20 x 20
// frame corners with transparent outer pixels, four 10 x 10 border corners, and the eight edge
// strips (1 x 10 or 10 x 1), in the frame layout's order; and the background colour.
// cornerShapes (may be null) receives the opaque pixels of the four frame corners.
void BuildPreviewFramePieces(int appearance, wxBitmap corners[8], wxImage strips[8], wxColour* background,
                             wxRegion cornerShapes[4]);

#endif  // TAV_PREVIEW_H

// The zoomable, tiled preview window: shows the host's filter rectangle as the original pixels,
// as the current filter's result, or both (side by side, one above the other, split), at n:1 or
// 1:n, chosen or fitted to the window. It keeps a grid of buffers and tiles for the visible part
// (PreviewTile), surrounds a framed image with a frame and the window border, and tells an
// attached Navigator where it looks. Overlay objects (the split-view divider in its own list, the
// caller's objects in theirs) are drawn over the image and take the pointer before the tools do:
// hand (pan), arrow (select, rubber band), zoom, and a custom pick-and-place tool. What the user
// does is told to the parent as wxEVT_COMMAND_ENTER notifications (PreviewNotification).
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

#include "HoverAfterModal.h"
#include "PreviewBuffer.h"
#include "PreviewGeometry.h"
#include "PreviewPanelTarget.h"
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
class PreviewSeparator;

// The command int of the Preview's wxEVT_COMMAND_ENTER notifications (its own window id, the
// client data living only during the call).
enum PreviewNotification {
  kPreviewZoomChanged = 1,      // extra long: zoom mode; client data int32[2] ScaleNum, ScaleDenom
  kPreviewArrowClick = 2,       // arrow tool released on no object without a rubber band
  kPreviewSelectRect = 3,       // extra long: 1 Alt, 2 Shift at the press; client data wxRect (image)
  kPreviewCustomPress = 4,      // extra long: 1 over an image; string: tool name; int32[2] image point
  kPreviewCustomDrag = 5,       // as 4
  kPreviewCustomRelease = 6,    // as 4
  kPreviewDuplicate = 7,        // client data PreviewChildObject**: the receiver may put a copy there
  kPreviewMoveObjects = 8,      // client data int32[2]: offset from the press in image pixels
  kPreviewContextPress = 9,     // extra long: 1 over an image; int32[2] image point
  kPreviewHandRelease = 10,
};

// Modifier flags of the pointer handling.
enum PreviewModifier : int64_t {
  kPreviewAlt = 1,
  kPreviewShift = 2,
  kPreviewCommand = 4,
  kPreviewSpace = 8,
};

class Preview : public wxControl,
                public PreviewUpdateListener,
                public PreviewTileOwner,
                public PreviewPanelTarget {
 public:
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
  void SetViewLayout(int layout) override;
  int GetViewLayout() const { return m_geometry.GetViewLayout(); }
  void ToggleSeparateArrangement();
  int GetArrangement() const { return m_geometry.GetArrangement(); }
  void ComputeViewSize();
  void LayoutImageAreas();
  void RefreshImageArea();
  wxColour GetInheritedBackgroundColour() const;

  // ---- tools, pointer and keys ----
  // Base tools: 0 plain (the navigator's), 1 hand, 2 arrow, 3 zoom, 4 custom, 5 custom on a plain
  // Preview (the loupe). Effective tools: 1 hand, 2 arrow, 3 zoom, 4 custom.
  void SetTool(int tool) override;
  int GetTool() const { return m_tool; }
  int GetEffectiveTool() const { return m_effectiveTool; }
  void SetEffectiveTool(int tool);
  void UpdateEffectiveTool(int64_t flags);
  // The application's key filter passes the modifiers held (PreviewModifier bits).
  void SetModifierKeys(int64_t flags);
  bool IsSpaceHeld() const { return m_spaceHeld; }
  bool IsCustomToolActive() const { return m_tool == 4 || m_tool == 5; }
  bool IsZoomToolActive() const { return m_tool == 3; }
  // Cursor pictures with their hot spots (a negative first hot spot becomes 6; a negative
  // coordinate of the second takes the first's); without a second picture the standard arrow.
  void SetCustomTool(const wxString& name, const wxImage& picture1, const wxImage* picture2, wxPoint hotSpot1,
                     wxPoint hotSpot2);
  void SetCustomToolData(const wxString& name, const wxCursor& cursor1, const wxCursor& cursor2);
  const wxString& GetCustomToolName() const { return m_customToolName; }
  // Zoom commands; each ends with notification 1. centre is an image point.
  void ZoomStep(bool zoomIn, const double centre[2]);
  void ZoomTo100(const double centre[2]);
  void ZoomToFit();
  bool IsDragging() const { return m_dragging; }
  bool IsLeftButtonHeld() const { return m_leftButton; }
  bool IsRubberBandActive() const { return m_rubberBand; }
  wxRect GetRubberBand() const { return m_rubberRect; }
  bool IsIconHovered() const { return m_iconHover; }

  // Cursor kinds: 0 the standard arrow, 1-6 the Preview's pictures (PreviewCursors.h), 7 and
  // 8 the custom tool's two cursors.
  void SetCursorKind(int kind);
  int GetCursorKind() const { return m_cursorKind; }
  void SetCustomCursor(int which, const wxCursor& cursor) {
    if (which == 0 || which == 1) m_customCursors[which] = cursor;
  }

  // ---- working indicator ----
  void ShowWorkingIndicator(bool show);
  bool IsWorkingIndicatorShown() const { return m_workingShown; }
  void SetWorkingProgress(double fraction);
  // An empty text shows the default label; a progress below 0 shows no bar.
  void SetWorkingText(const wxString& text, double progress);
  const wxBitmap& GetWorkingBackdrop() const { return m_workingBackdrop; }

  // ---- buffers and tiles ----
  void RebuildTiles(bool full);
  void RequestVisibleTiles();
  int QueueBufferFill(PreviewBuffer* buffer) override;
  void InvalidateBuffers(bool repaint);
  void SetDisplayMode(int mode) override;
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
  void SetAppearance(int appearance, bool force) override;
  int GetAppearance() const { return m_appearance; }
  const PreviewFrameLayout& GetFrameLayout() const { return m_frame; }
  // The caption picture (with alpha) under the fitted image; the null bitmap for none.
  void SetCaptionImage(const wxBitmap& caption);
  const wxBitmap& GetCaptionImage() const { return m_caption; }
  // The title and info lines drawn right-aligned in the text colour over a one-pixel shadow.
  void BuildCaptionBitmap(const wxColour& text, const wxColour& shadow);

  // Renders the whole client area into a bitmap (what a paint shows).
  wxBitmap RenderToBitmap();

  // ---- overlays ----
  void Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
              wxRect area) override;
  // 4 when the divider is shown and hit at window point p (it becomes the hot object), else 0.
  int HitTestSeparator(const wxPoint& p, const PreviewViewInfo& view);
  // 3 when a visible object of the overlay lists is hit at window point p (the last one hit
  // becomes the hot object), else 0.
  int HitTestOverlays(const wxPoint& p, const PreviewViewInfo& view);
  PreviewChildObject* GetHotObject() const { return m_hotObject; }
  PreviewChildObject* GetHotSelectedObject() const { return m_hotSelected; }
  PreviewSeparator* GetSeparator() const { return m_separator; }
  bool IsSeparatorShown() const { return m_separatorShown; }
  PreviewChildObjectList* GetOwnList() const { return m_ownList; }

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnTileStep(wxCommandEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnMouseHandTool(wxEventType type, const wxPoint& p, int64_t flags);
  void OnMouseArrowTool(wxEventType type, const wxPoint& p, int64_t flags);
  void OnMouseZoomTool(wxEventType type, const wxPoint& p, int64_t flags);
  void OnMouseCustomTool(wxEventType type, const wxPoint& p, int64_t flags);
  void OnDoubleClick(const wxPoint& p, int64_t flags);
  void UpdateRubberBand(const wxPoint& p);
  void DispatchToTool(wxEventType type, const wxPoint& p, int64_t flags);
  void ObjectPress(const wxPoint& p, const PreviewViewInfo& info);
  void ObjectDrag(const wxPoint& p, const PreviewViewInfo& info);
  void Hover(const wxPoint& p, const PreviewViewInfo& info, bool hand);
  bool PressOnSeparatorOrObject(const wxPoint& p, const PreviewViewInfo& info, int* code);
  void SetIconHover(bool hover);
  // After a modal window: with the pointer elsewhere no object and no icon looks hovered.
  void HoverFromPointer(bool inside, const wxPoint& p);
  void StartRubberBand(const wxPoint& p);
  wxPoint AreaPoint(const wxPoint& p) const;
  wxPoint ImagePointOf(const wxPoint& p) const;
  void PreciseImagePointOf(const wxPoint& p, double out[2]) const;
  void Notify(int code, long extra, void* data, const wxString& text = wxString());
  bool IsHotSelected(const PreviewChildObject* object) const { return object && object == m_hotSelected; }
  void SetupSeparator();
  void PlaceSeparator();
  void PaintAll(wxDC& dc, const wxRegion& update);
  void DrawImageArea(wxDC& dc, const wxRect& area, bool first, const PreviewViewInfo& info, bool pointerActive);
  void DrawOverlays(wxDC& dc, const wxRect& area, const PreviewViewInfo& info, bool pointerActive);
  void DrawGap(wxDC& dc, const wxRect& R);
  void DrawDividerMarks(wxDC& dc);
  void DrawHandleMarker(wxDC& dc);
  void DrawLoupeCross(wxDC& dc);
  void DrawZoomLabel(wxDC& dc, int areaWidth);
  void DrawWorkingIndicator(wxDC& dc, const wxSize& size);
  void BuildWorkingBackdrop();
  wxFont IndicatorFont() const;
  // The divider handle picture: 0 top, 1 top highlighted, 2 right, 3 right highlighted.
  const wxBitmap* HandlePicture(int index) const;
  wxString IndicatorLabel() const;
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
  // Pointer state.
  bool m_dragging = false, m_leftButton = false;
  PreviewChildObject* m_hotObject = nullptr;
  PreviewChildObject* m_hotSelected = nullptr;
  wxPoint m_pressPosition;
  bool m_pressInFirst = true;
  double m_pressCentre[2] = {0, 0};
  wxString m_customToolName;
  bool m_altAtPress = false, m_shiftAtPress = false;
  bool m_rubberBand = false;
  wxRect m_rubberRect;
  bool m_duplicatePending = false;
  int m_wheelRemainder = 0;
  bool m_spaceHeld = false;
  bool m_iconHover = false;
  HoverAfterModal m_hoverAfterModal{this, [this](bool inside, const wxPoint& p) { HoverFromPointer(inside, p); }};
  // The divider of the split layouts lives in the own list.
  PreviewChildObjectList* m_ownList = nullptr;
  PreviewSeparator* m_separator = nullptr;
  bool m_separatorShown = false;
  wxString m_title, m_info;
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
  int m_appearance = -1;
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
  wxString m_workingText;
  wxBitmap m_workingBackdrop;
  // Skin pictures beyond the frame: gap caps (top, bottom, left, right), gap strips (horizontal,
  // vertical), divider handle markers (top, top highlighted, right, right highlighted) and the
  // arrangement icon (normal, highlighted); the zoom label's cap and middle column.
  wxBitmap m_gapCaps[4];
  wxImage m_gapStrips[2];
  wxBitmap m_handleMarkers[4];
  wxBitmap m_arrangementIcons[2];
  wxBitmap m_zoomLabelCap, m_zoomLabelMiddle;
  BitmapHelperPS* m_bridge = nullptr;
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
// The caption picture from the text's coverage (its red channel): the text colour over a copy of
// the text one pixel lower in the shadow colour, with alpha.
wxImage ComposeCaptionShadow(const wxImage& coverage, const wxColour& text, const wxColour& shadow);
// The working indicator's backdrop: a dark rounded bar 33 pixels high of the given width.
wxBitmap BuildPreviewWorkingBackdrop(int width);
// The rest of an appearance's skin: gap caps, gap strips and the arrangement icon.
void BuildPreviewGapPieces(int appearance, wxBitmap caps[4], wxImage strips[2], wxBitmap icons[2]);
// The appearance-independent pictures: the divider handle markers (17 x 14: top, top highlighted,
// right, right highlighted) and the zoom label's cap (18 x 15) and middle column (1 x 15).
void BuildPreviewMarkers(wxBitmap handles[4], wxBitmap* labelCap, wxBitmap* labelMiddle);

#endif  // TAV_PREVIEW_H

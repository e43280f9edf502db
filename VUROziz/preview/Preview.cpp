// The Preview's construction, its image and pipeline, and its geometry. The rest of the class:
// overlays, pointer, keys and tools in PreviewInput.cpp; buffers and tiles in PreviewTiles.cpp;
// frame, border and caption in PreviewFrame.cpp; painting in PreviewPaint.cpp; the skin
// pictures in PreviewPictures.cpp.
#include "Preview.h"

#include "FilterGeometry.h"
#include "FilterObject.h"
#include "HostBitmaps.h"
#include "Navigator.h"
#include "PreviewCursors.h"
#include "PreviewInternal.h"
#include "PreviewSeparator.h"

wxBEGIN_EVENT_TABLE(Preview, wxControl)
  EVT_PAINT(Preview::OnPaint)
  EVT_ERASE_BACKGROUND(Preview::OnEraseBackground)
  EVT_COMMAND(kPreviewTileStepId, wxEVT_COMMAND_ENTER, Preview::OnTileStep)
  EVT_MOUSE_EVENTS(Preview::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(Preview::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

using preview_internal::kCentred;
using preview_internal::ToWx;

namespace {

// Size of the arrangement icon in the gap of the separate view.
const wxSize kIconSize(19, 16);

}  // namespace

// The steps depend on each other: the image is read before the arrangement and scale are chosen,
// the filter data come after the scale they are made for, and the own list exists before the
// divider is set up. The overlay lists, record, source and manager stay the caller's; only what is
// made here is deleted in the destructor.
Preview::Preview(wxWindow* parent, wxWindowID id, int scaleNum, int scaleDenom, int viewLayout, FilterRecord* record,
                 ColourConverter* converter, FilterObjectPreview* filterObject, PreviewImageSource* source,
                 FilterThreadManager* manager, PreviewChildObjectList** lists, size_t listCount, const wxPoint& pos,
                 const wxSize& size, bool framed, int zoomMode, bool hasDividerButton, int appearance,
                 const std::vector<PreviewZoom>* zoomTable, const wxString& title, const wxString& info)
    : m_filterObject(nullptr),
      m_record(record),
      m_source(source),
      m_manager(manager),
      m_hasDividerButton(hasDividerButton),
      m_converter(converter) {
  m_title = title;
  m_info = info;
  // 1. The control; its paint handler draws every pixel.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The window is made here and not in the initialiser list, so the background style is set before
  // it exists. A virtual call from within Create already reaches this class's overrides, DoSetSize
  // among them, so whatever those read needs a usable value by now.
  Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "preview");
  // 2. The host's image.
  ReadImageFromHost();
  m_bridge = new BitmapHelperPS(record);
  // 3. Frame, captions, zoom mode, appearance.
  m_geometry.SetFramed(framed);
  m_geometry.SetCaptions(!title.empty(), !info.empty());
  m_geometry.SetZoomMode(zoomMode);
  // An unframed Preview keeps the medium pieces for its background cells.
  BuildPreviewFramePieces(1, m_corners, m_strips, &m_background, m_cornerShapes);
  // An appearance outside 0 to 2, such as the Navigator's -1, keeps the pieces built just above.
  if (framed && appearance >= 0 && appearance <= 2) SetAppearance(appearance, true);
  // 4. Layout and arrangement.
  m_geometry.SetViewLayout(viewLayout);
  // An image wider than high gets 3, a square or higher one gets 2; OnImageAvailable repeats this
  // choice for an image that arrives later.
  m_geometry.SetArrangement(m_imageSize.x > m_imageSize.y ? 3 : 2);
  m_geometry.SetIconSize(kIconSize);
  // 5. Zoom.
  m_geometry.SetClientSize(GetClientSize());
  // View size first, scale second, the same order as in DoSetSize and SetViewLayout.
  ComputeViewSize();
  if (zoomTable) m_geometry.SetZoomTable(zoomTable->data(), zoomTable->size());
  m_geometry.SetScale(scaleNum, scaleDenom);
  m_bufferScale = m_maskScale = m_geometry.GetScaleDenom();
  m_filterObject = filterObject;
  // 6. The zoom label's pieces and the handle markers; the view starts at the image's top-left.
  BuildPreviewMarkers(m_handleMarkers, &m_zoomLabelCap, &m_zoomLabelMiddle);
  ScrollTo(0, 0, 0);
  // 7. Transparency.
  m_hasFilterObject = m_filterObject != nullptr;
  m_hasTransparency = record && (record->haveMask || record->filterCase == 4);
  // 8-9. Filter data and the grid.
  if (m_filterObject && m_geometry.IsImageValid()) {
    // The filter object may answer with another scale than the displayed one; the filter data are
    // made for its answer, while m_maskScale keeps the displayed denominator.
    m_bufferScale = m_filterObject->AdjustScale(m_geometry.GetScaleDenom());
    m_filterData = m_filterObject->CreateFilterData(m_bufferScale);
  }
  RebuildTiles(false);
  // 10. The checkerboard.
  if (m_hasTransparency) MakeTransparencyBrush();
  // 11. The overlay lists, and the own list for the divider.
  if (lists)
    for (size_t i = 0; i < listCount; ++i)
      if (lists[i]) {
        // Null entries are skipped, so m_lists holds only lists this object listens to, and the
        // destructor can remove itself from each without a test.
        m_lists.push_back(lists[i]);
        lists[i]->AddListener(this);
      }
  m_ownList = new PreviewChildObjectList(0, wxString());
  m_ownList->AddListener(this);
  // 12. The divider.
  SetupSeparator();
  // 13. The working indicator, hidden.
  BuildWorkingBackdrop();
}

// Listeners are removed before the objects they hear about are deleted, so no change is reported
// to a half-destroyed Preview.
Preview::~Preview() {
  // wxWidgets expects a window to give up the mouse capture before it is destroyed.
  if (HasCapture()) ReleaseMouse();
  // A parent being deleted may already have deleted the lists and the manager it gave us.
  if (GetParent() && GetParent()->IsBeingDeleted()) {
    // With the pointer cleared, ReleaseAll below finds no manager through this member. The
    // Navigator deletes its inner Preview before the list it handed over, so the other branch
    // still finds that list alive.
    m_manager = nullptr;
  } else {
    for (PreviewChildObjectList* list : m_lists) list->RemoveListener(this);
  }
  m_lists.clear();
  m_hotObject = m_hotSelected = nullptr;
  m_ownList->RemoveListener(this);
  // The divider lives in the own list and must go while that list still exists.
  delete m_separator;
  m_separator = nullptr;
  delete m_ownList;
  m_ownList = nullptr;
  ReleaseAll();
  delete m_transparencyBrush;
  delete m_bridge;
}

// The image rectangle comes from the host's filter rectangle, while m_imageSize is the size of the
// host's image. Without a record, or with a size of 0 or less, the geometry gets an empty
// rectangle.
void Preview::ReadImageFromHost() {
  wxRect image;
  if (m_record) {
    image = ToWx(GetHostFilterRect(m_record));
    const tavSize s = GetHostImageSize(m_record);
    m_imageSize = wxSize(s.width, s.height);
  }
  // An image is shown only when the host has one.
  if (m_imageSize.x <= 0 || m_imageSize.y <= 0) image = wxRect();
  m_geometry.SetImage(image);
}

// Made once; later calls return at once, so OnImageAvailable may call it again.
void Preview::MakeTransparencyBrush() {
  if (m_transparencyBrush) return;
  wxImage pattern(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Cells are 8 pixels wide: (0, 0) gives 0 and grey, (8, 0) gives 1 and white, (8, 8) gives 2
      // and grey again. Two cells each way make the 16 x 16 pattern repeat without a seam.
      const unsigned char v = ((x / 8) + (y / 8)) % 2 ? 0xFF : 0xC0;
      pattern.SetRGB(x, y, v, v, v);
    }
  m_transparencyBrush = new wxBrush(wxBitmap(pattern));
}

// ---------------------------------------------------------------------------------------------
// Image, pipeline

void Preview::SetImageSource(FilterObjectPreview* filterObject, PreviewImageSource* source) {
  m_filterObject = filterObject;
  m_source = source;
  m_hasFilterObject = filterObject != nullptr;
  // Data made for another filter object does not serve this one.
  ReleaseAll();
  // The new source and filter object are already stored, so the rebuild works with them and not
  // with the old pair.
  RebuildTiles(true);
  Refresh(false);
}

// For a Preview made before the host had an image. It does nothing once an image is valid or while
// there is still none; otherwise it redoes the constructor's steps that depend on the image:
// transparency, arrangement, scale, position, tiles and divider.
void Preview::OnImageAvailable() {
  if (m_geometry.IsImageValid()) return;
  ReadImageFromHost();
  if (!m_geometry.IsImageValid()) return;
  m_hasTransparency = m_record && (m_record->haveMask || m_record->filterCase == 4);
  if (m_hasTransparency) MakeTransparencyBrush();
  m_geometry.SetArrangement(m_imageSize.x > m_imageSize.y ? 3 : 2);
  // Only zoom mode 1 takes its scale anew from the image; in the other modes the scale set earlier
  // stays. The view size is computed again below because the scale may have changed.
  if (m_geometry.GetZoomMode() == 1) {
    ComputeViewSize();
    m_geometry.SetScale(0, 0);
  }
  ComputeViewSize();
  const wxRect image = m_geometry.GetImageRect();
  // The half moves the point from a pixel's corner to its middle: a width of 101 at x = 0 gives
  // 50.5, the exact centre.
  ScrollTo(image.x + image.width / 2 + 0.5, image.y + image.height / 2 + 0.5, kCentred);
  RebuildTiles(true);
  SetupSeparator();
  Refresh(true);
}

// ---------------------------------------------------------------------------------------------
// Geometry

void Preview::GetScale(int* num, int* denom) const {
  if (num) *num = m_geometry.GetScaleNum();
  if (denom) *denom = m_geometry.GetScaleDenom();
}

// Tab stops at the Preview only when there is something to scroll; the Navigator answers the same
// question through its inner Preview.
bool Preview::AcceptsFocusFromKeyboard() const { return AcceptsFocus() && IsScrollable(); }

wxPoint Preview::ToImageAreaPoint(const wxPoint& p, bool* first) const {
  return m_geometry.ToImageAreaPoint(p, m_dragging, m_pressInFirst, first);
}

// A snapshot by value: whoever needs the current view asks again after a scroll or zoom. The
// braces fill by position, so the order here must follow the fields of PreviewViewInfo.
PreviewViewInfo Preview::GetViewInfo(int64_t flags) const {
  const wxRect i = m_geometry.GetImageRect(), v = m_geometry.GetVisibleRect();
  const wxPoint o = m_geometry.GetDisplayOffset();
  return PreviewViewInfo{i.x,
                         i.y,
                         i.width,
                         i.height,
                         v.x,
                         v.y,
                         v.width,
                         v.height,
                         o.x,
                         o.y,
                         m_geometry.GetScaleNum(),
                         m_geometry.GetScaleDenom(),
                         m_geometry.GetDisplayFactor(),
                         flags};
}

// Answers (-1, -1) for a point off the image areas or off the image. It passes fixed drag values
// to the geometry, unlike ToImageAreaPoint, so a drag in progress does not affect the answer.
wxPoint Preview::WindowToImagePoint(const wxPoint& p) const {
  if (m_geometry.HitTest(p) != 2) return wxPoint(-1, -1);
  bool first = true;
  const wxPoint a = m_geometry.ToImageAreaPoint(p, false, true, &first);
  const wxRect v = m_geometry.GetVisibleRect();
  const wxPoint o = m_geometry.GetDisplayOffset();
  const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  // With the visible part at x = 100 and offset 0, area point 10 gives 100 + 10 x 4 = 140 at 1:4,
  // and area point 5 gives 100 + 5 / 2 = 102 at 2:1. Rounding down matters left of the image,
  // where plain division would turn -1 / 2 into 0, a pixel inside it.
  const wxPoint q(v.x + PreviewGrid::FloorDiv(a.x + o.x, num) * denom,
                  v.y + PreviewGrid::FloorDiv(a.y + o.y, num) * denom);
  return m_geometry.GetImageRect().Contains(q) ? q : wxPoint(-1, -1);
}

// Changes the geometry only: the caller has to scroll, rebuild the tiles and repaint, or use
// SetScaleAndUpdate.
void Preview::SetScale(int num, int denom) { m_geometry.SetScale(num, denom); }

// Keeps the image point in the middle of the view: the centre is read before the scale changes and
// scrolled back to afterwards.
void Preview::SetScaleAndUpdate(int num, int denom, double displayFactor) {
  double cx = 0, cy = 0;
  GetViewCentre(&cx, &cy);
  const int oldNum = m_geometry.GetScaleNum(), oldDenom = m_geometry.GetScaleDenom();
  const double oldFactor = m_geometry.GetDisplayFactor();
  m_geometry.SetScale(num, denom);
  // The fractional fit mode's factor is not used by this system: it stays 1.0.
  (void)displayFactor;
  m_geometry.SetDisplayFactor(1.0);
  // The comparison uses the scale the geometry settled on, not the arguments: the Navigator passes
  // 0, 0 at each resize in fitted mode, and when that gives the old scale, nothing is rebuilt.
  if (m_geometry.GetScaleNum() == oldNum && m_geometry.GetScaleDenom() == oldDenom &&
      m_geometry.GetDisplayFactor() == oldFactor)
    return;
  ScrollTo(cx, cy, kCentred);
  RebuildTiles(true);
  Refresh(false);
}

// Recomputes the view size but neither the scale nor the scroll position, and repaints nothing;
// the Navigator pairs it with SetScaleAndUpdate.
void Preview::SetZoomMode(int mode) {
  if (mode == m_geometry.GetZoomMode()) return;
  m_geometry.SetZoomMode(mode);
  ComputeViewSize();
}

void Preview::ComputeViewSize() {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.ComputeViewSize();
}

// Moves the view without rebuilding tiles or repainting. ScrollToAndRefresh and CentreOnRect add
// both; other callers must do so themselves.
void Preview::ScrollTo(double cx, double cy, int flags) {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.ScrollTo(cx, cy, flags);
  LayoutImageAreas();
}

void Preview::ScrollToPoint(int x, int y, int flags) {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.ScrollToPoint(x, y, flags);
  LayoutImageAreas();
}

// Both scroll methods end here, so this is where whatever depends on the image areas catches up:
// the divider's bounds, the Navigator's frame and the decoration layout.
void Preview::LayoutImageAreas() {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.LayoutImageAreas();
  if (m_separator && m_separatorShown) m_separator->SetBounds(m_geometry.GetImageArea(), m_geometry.GetClientSize());
  // The Navigator moves its frame with its syncing flag set, so the change is not sent back as
  // another scroll of this Preview.
  if (m_navigator) m_navigator->OnMainPreviewScrolled(this, m_geometry.GetVisibleRect());
  if (m_geometry.IsFramed()) m_frame = ComputeFrameLayout(m_geometry.GetDecorationRect(), m_geometry.GetClientSize());
}

void Preview::ScrollToAndRefresh(double cx, double cy, int flags) {
  ScrollTo(cx, cy, flags);
  RebuildTiles(false);
  RefreshImageArea();
}

// Returns the rectangle really shown after the scroll, which may differ from r. A rectangle at
// (10, 20) of 100 x 50 is centred on (60, 45).
wxRect Preview::CentreOnRect(const wxRect& r) {
  ScrollTo(r.x + r.width * 0.5, r.y + r.height * 0.5, kCentred);
  RebuildTiles(false);
  RefreshImageArea();
  return m_geometry.GetVisibleRect();
}

void Preview::SetLoupePoint(const wxPoint& point, bool centre) {
  // An unchanged point does not scroll, even with centre set. To force centring, the Navigator
  // first sets (-1, -1), which stands for no point and is never scrolled to.
  if (point == m_loupePoint) return;
  m_loupePoint = point;
  if (centre && point != wxPoint(-1, -1)) {
    ScrollTo(point.x, point.y, kCentred);
    RebuildTiles(false);
  }
  RefreshImageArea();
}

// Layouts 2 to 4 show two images. Entering or leaving them changes the room for each image, so the
// view is measured, scaled and centred anew; other changes keep the scroll position.
void Preview::SetViewLayout(int layout) {
  const int old = m_geometry.GetViewLayout();
  if (layout == old) return;
  m_geometry.SetViewLayout(layout);
  const bool twoNow = m_geometry.IsTwoImages(), twoBefore = old >= 2 && old <= 4;
  if (twoNow || twoBefore) {
    double cx = 0, cy = 0;
    GetViewCentre(&cx, &cy);
    const int oldDenom = m_geometry.GetScaleDenom();
    ComputeViewSize();
    // In zoom mode 1 the scale follows the new view size. The tiles are told of a changed scale
    // only if the denominator differs: from 1:2 to 1:4 passes true.
    if (m_geometry.GetZoomMode() == 1) m_geometry.SetScale(0, 0);
    ScrollTo(cx, cy, kCentred);
    RebuildTiles(m_geometry.GetScaleDenom() != oldDenom);
  }
  // The divider is placed after the image areas have settled, and tiles are requested even when
  // none of the above ran, since the new layout may show others.
  PlaceSeparator();
  RequestVisibleTiles();
  if (twoNow || twoBefore || (old >= 5 && old <= 8))
    Refresh(false);
  else
    RefreshImageArea();
}

void Preview::ToggleSeparateArrangement() {
  const int arrangement = m_geometry.GetArrangement() == 2 ? 3 : 2;
  m_geometry.SetArrangement(arrangement);
  // Passing through the arrangement's own layout recomputes the two-image geometry.
  SetViewLayout(arrangement);
  // Set on the geometry directly, as going through SetViewLayout would rebuild the tiles and place
  // the divider a second time. The view size and the areas are then brought in line with layout 4.
  m_geometry.SetViewLayout(4);
  ComputeViewSize();
  LayoutImageAreas();
  Refresh(false);
}

void Preview::RefreshImageArea() {
  wxRect r = m_geometry.GetImageArea();
  // One rectangle covers both images and the gap: two areas 200 wide give 400 plus the gap.
  if (m_geometry.IsSideBySide()) r.width += m_geometry.GetSecondImageArea().width + kPreviewImageGap;
  if (m_geometry.IsOneAboveOther()) r.height += m_geometry.GetSecondImageArea().height + kPreviewImageGap;
  // Two empty image areas still span the gap between them, which shows nothing to repaint.
  if (m_geometry.GetImageArea().IsEmpty()) return;
  RefreshRect(r, false);
}

// Takes the colour of the nearest window, starting with this one, that has a background colour set
// on it, and falls back to its own when none has.
wxColour Preview::GetInheritedBackgroundColour() const {
  for (const wxWindow* w = this; w; w = w->GetParent())
    if (w->UseBgCol()) return w->GetBackgroundColour();
  return GetBackgroundColour();
}

// The centre is read before the base class applies the new size, so the same image point stays in
// the middle. A mere move leaves the client size alone and returns early, with no tiles rebuilt.
void Preview::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  double cx = 0, cy = 0;
  GetViewCentre(&cx, &cy);
  const wxSize before = GetClientSize();
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  if (GetClientSize() == before) return;
  ComputeViewSize();
  const int oldDenom = m_geometry.GetScaleDenom();
  if (m_geometry.GetZoomMode() == 1) m_geometry.SetScale(0, 0);
  ScrollTo(cx, cy, kCentred);
  RebuildTiles(m_geometry.GetScaleDenom() != oldDenom);
  Refresh(false);
}

// Kind 0 is the arrow, 1 to 6 are built-in pictures, and 7 and 8 are the custom cursors 0 and 1. A
// kind outside 0 to 8 is remembered but leaves the cursor as it was.
void Preview::SetCursorKind(int kind) {
  if (kind == m_cursorKind) return;
  m_cursorKind = kind;
  if (kind < 0 || kind > 8) return;
  wxCursor cursor;
  if (kind == 0)
    cursor = wxCursor(wxCURSOR_ARROW);
  else if (kind <= 6)
    cursor = wxCursor(PreviewCursorPicture(kind));
  else
    cursor = m_customCursors[kind - 7];
  SetCursor(cursor);
  RefreshRect(wxRect(0, 0, 16, 16), false);
}

void Preview::ShowWorkingIndicator(bool show) {
  if (show == m_workingShown) return;
  m_workingShown = show;
  Refresh(true);
}

// Repaints the whole control at each call, even for an unchanged fraction, unlike
// ShowWorkingIndicator, which returns early when nothing changes.
void Preview::SetWorkingProgress(double fraction) {
  m_workingProgress = fraction;
  Refresh(true);
}

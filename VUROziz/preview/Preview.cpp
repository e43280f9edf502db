#include "Preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "FilterGeometry.h"
#include "FilterObject.h"
#include "FilterThreadManager.h"
#include "HostBitmaps.h"
#include "Navigator.h"
#include "PreviewBufferPS.h"
#include "PreviewCursors.h"
#include "PreviewImageSource.h"

wxBEGIN_EVENT_TABLE(Preview, wxControl)
  EVT_PAINT(Preview::OnPaint)
  EVT_ERASE_BACKGROUND(Preview::OnEraseBackground)
  EVT_COMMAND(kPreviewTileStepId, wxEVT_COMMAND_ENTER, Preview::OnTileStep)
  EVT_MOTION(Preview::OnMouseMotion)
  EVT_LEAVE_WINDOW(Preview::OnMouseLeave)
wxEND_EVENT_TABLE()

namespace {

constexpr int kCentred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
// Size of the arrangement icon in the gap of the separate view.
const wxSize kIconSize(19, 16);

wxRect ToWx(const tavRect& r) { return wxRect(r.x, r.y, r.w, r.h); }
tavRect ToTav(const wxRect& r) { return tavRect{r.x, r.y, r.width, r.height}; }

bool Meets(const wxRect& a, const wxRect& b) { return a.Intersects(b); }

}  // namespace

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
  // 1. The control; its paint handler draws every pixel.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "preview");
  // 2. The host's image.
  ReadImageFromHost();
  m_bridge = new BitmapHelperPS(record);
  // 3. Frame, captions, zoom mode, appearance.
  m_geometry.SetFramed(framed);
  m_geometry.SetCaptions(!title.empty(), !info.empty());
  m_geometry.SetZoomMode(zoomMode);
  BuildPreviewFramePieces(m_appearance, m_corners, m_strips, &m_background, m_cornerShapes);
  if (framed && appearance >= 0 && appearance <= 2) SetAppearance(appearance, true);
  // 4. Layout and arrangement.
  m_geometry.SetViewLayout(viewLayout);
  m_geometry.SetArrangement(m_imageSize.x > m_imageSize.y ? 3 : 2);
  m_geometry.SetIconSize(kIconSize);
  // 5. Zoom.
  m_geometry.SetClientSize(GetClientSize());
  ComputeViewSize();
  if (zoomTable) m_geometry.SetZoomTable(zoomTable->data(), zoomTable->size());
  m_geometry.SetScale(scaleNum, scaleDenom);
  m_bufferScale = m_maskScale = m_geometry.GetScaleDenom();
  m_filterObject = filterObject;
  // 6. The view starts at the image's top-left corner.
  ScrollTo(0, 0, 0);
  // 7. Transparency.
  m_hasFilterObject = m_filterObject != nullptr;
  m_hasTransparency = record && (record->haveMask || record->filterCase == 4);
  // 8-9. Filter data and the grid.
  if (m_filterObject && m_geometry.IsImageValid()) {
    m_bufferScale = m_filterObject->AdjustScale(m_geometry.GetScaleDenom());
    m_filterData = m_filterObject->CreateFilterData(m_bufferScale);
  }
  RebuildTiles(false);
  // 10. The checkerboard.
  if (m_hasTransparency) MakeTransparencyBrush();
  // 11. The overlay lists; registering with them is the overlay lists' part.
  if (lists)
    for (size_t i = 0; i < listCount; ++i)
      if (lists[i]) m_lists.push_back(lists[i]);
}

Preview::~Preview() {
  if (HasCapture()) ReleaseMouse();
  ReleaseAll();
  delete m_transparencyBrush;
  delete m_bridge;
}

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

void Preview::MakeTransparencyBrush() {
  if (m_transparencyBrush) return;
  wxImage pattern(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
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
  RebuildTiles(true);
  Refresh(false);
}

void Preview::OnImageAvailable() {
  if (m_geometry.IsImageValid()) return;
  ReadImageFromHost();
  if (!m_geometry.IsImageValid()) return;
  m_hasTransparency = m_record && (m_record->haveMask || m_record->filterCase == 4);
  if (m_hasTransparency) MakeTransparencyBrush();
  m_geometry.SetArrangement(m_imageSize.x > m_imageSize.y ? 3 : 2);
  if (m_geometry.GetZoomMode() == 1) {
    ComputeViewSize();
    m_geometry.SetScale(0, 0);
  }
  ComputeViewSize();
  const wxRect image = m_geometry.GetImageRect();
  ScrollTo(image.x + image.width / 2 + 0.5, image.y + image.height / 2 + 0.5, kCentred);
  RebuildTiles(true);
  Refresh(false);
}

// ---------------------------------------------------------------------------------------------
// Geometry

void Preview::GetScale(int* num, int* denom) const {
  if (num) *num = m_geometry.GetScaleNum();
  if (denom) *denom = m_geometry.GetScaleDenom();
}

bool Preview::AcceptsFocusFromKeyboard() const { return AcceptsFocus() && IsScrollable(); }

wxPoint Preview::ToImageAreaPoint(const wxPoint& p, bool* first) const {
  return m_geometry.ToImageAreaPoint(p, false, true, first);
}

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

wxPoint Preview::WindowToImagePoint(const wxPoint& p) const {
  if (m_geometry.HitTest(p) != 2) return wxPoint(-1, -1);
  bool first = true;
  const wxPoint a = m_geometry.ToImageAreaPoint(p, false, true, &first);
  const wxRect v = m_geometry.GetVisibleRect();
  const wxPoint o = m_geometry.GetDisplayOffset();
  const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  const wxPoint q(v.x + PreviewGrid::FloorDiv(a.x + o.x, num) * denom,
                  v.y + PreviewGrid::FloorDiv(a.y + o.y, num) * denom);
  return m_geometry.GetImageRect().Contains(q) ? q : wxPoint(-1, -1);
}

void Preview::SetScale(int num, int denom) { m_geometry.SetScale(num, denom); }

void Preview::SetScaleAndUpdate(int num, int denom, double displayFactor) {
  double cx = 0, cy = 0;
  GetViewCentre(&cx, &cy);
  const int oldNum = m_geometry.GetScaleNum(), oldDenom = m_geometry.GetScaleDenom();
  const double oldFactor = m_geometry.GetDisplayFactor();
  m_geometry.SetScale(num, denom);
  // The fractional fit mode's factor is not used by this system: it stays 1.0.
  (void)displayFactor;
  m_geometry.SetDisplayFactor(1.0);
  if (m_geometry.GetScaleNum() == oldNum && m_geometry.GetScaleDenom() == oldDenom &&
      m_geometry.GetDisplayFactor() == oldFactor)
    return;
  ScrollTo(cx, cy, kCentred);
  RebuildTiles(true);
  Refresh(false);
}

void Preview::SetZoomMode(int mode) {
  if (mode == m_geometry.GetZoomMode()) return;
  m_geometry.SetZoomMode(mode);
  ComputeViewSize();
}

void Preview::ComputeViewSize() {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.ComputeViewSize();
}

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

void Preview::LayoutImageAreas() {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.LayoutImageAreas();
  if (m_navigator) m_navigator->OnMainPreviewScrolled(this, m_geometry.GetVisibleRect());
  if (m_geometry.IsFramed()) m_frame = ComputeFrameLayout(m_geometry.GetDecorationRect(), m_geometry.GetClientSize());
}

void Preview::ScrollToAndRefresh(double cx, double cy, int flags) {
  ScrollTo(cx, cy, flags);
  RebuildTiles(false);
  RefreshImageArea();
}

wxRect Preview::CentreOnRect(const wxRect& r) {
  ScrollTo(r.x + r.width * 0.5, r.y + r.height * 0.5, kCentred);
  RebuildTiles(false);
  RefreshImageArea();
  return m_geometry.GetVisibleRect();
}

void Preview::SetLoupePoint(const wxPoint& point, bool centre) {
  if (point == m_loupePoint) return;
  m_loupePoint = point;
  if (centre && point != wxPoint(-1, -1)) {
    ScrollTo(point.x, point.y, kCentred);
    RebuildTiles(false);
  }
  RefreshImageArea();
}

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
    if (m_geometry.GetZoomMode() == 1) m_geometry.SetScale(0, 0);
    ScrollTo(cx, cy, kCentred);
    RebuildTiles(m_geometry.GetScaleDenom() != oldDenom);
  }
  // Placing the divider object on layouts 5-8 is the divider's part.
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
  m_geometry.SetViewLayout(4);
  ComputeViewSize();
  LayoutImageAreas();
  Refresh(false);
}

void Preview::RefreshImageArea() {
  wxRect r = m_geometry.GetImageArea();
  if (m_geometry.IsSideBySide()) r.width += m_geometry.GetSecondImageArea().width + kPreviewImageGap;
  if (m_geometry.IsOneAboveOther()) r.height += m_geometry.GetSecondImageArea().height + kPreviewImageGap;
  RefreshRect(r, false);
}

wxColour Preview::GetInheritedBackgroundColour() const {
  for (const wxWindow* w = this; w; w = w->GetParent())
    if (w->UseBgCol()) return w->GetBackgroundColour();
  return GetBackgroundColour();
}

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
  Refresh(false);
}

void Preview::SetWorkingProgress(double fraction) {
  m_workingProgress = fraction;
  Refresh(false);
}

// ---------------------------------------------------------------------------------------------
// Overlays

void Preview::Update(PreviewChildObjectList*, PreviewChildEvent*, PreviewChildObject*, wxRect) {
  // The hot-object bookkeeping belongs to the pointer handling; the repaint is this window's.
  RefreshImageArea();
}

wxRegion Preview::GetSplitSideRegion(int side) const {
  const wxRect a = m_geometry.GetImageArea();
  const int half = a.width / 2;
  return side == 0 ? wxRegion(0, 0, half, a.height) : wxRegion(half, 0, a.width - half, a.height);
}

// ---------------------------------------------------------------------------------------------
// The pointer: the loupe follows it over the image.

void Preview::OnMouseMotion(wxMouseEvent& event) {
  if (m_navigator) m_navigator->TrackMainPreviewPoint(this, WindowToImagePoint(event.GetPosition()));
  event.Skip();
}

void Preview::OnMouseLeave(wxMouseEvent& event) {
  if (m_navigator) m_navigator->TrackMainPreviewPoint(this, wxPoint(-1, -1));
  event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Buffers and tiles

bool Preview::LockTiles() { return m_tileMutex.Lock() == wxMUTEX_NO_ERROR; }

bool Preview::IsTileListBusy() {
  if (m_tileMutex.TryLock() != wxMUTEX_NO_ERROR) return true;
  m_tileMutex.Unlock();
  return false;
}

void Preview::RebuildTiles(bool full) {
  if (!m_geometry.IsImageValid()) return;
  const int denom = m_geometry.GetScaleDenom();
  const int oldBufferScale = m_bufferScale;
  m_bufferScale = m_filterObject ? std::max(1, int(m_filterObject->AdjustScale(denom))) : denom;
  const int block = 256 * m_bufferScale;
  int tile = std::min(256 * denom, block);
  int maskBlock = 0;
  const int oldMaskScale = m_maskScale;
  if (m_hasTransparency) {
    m_maskScale = denom;
    maskBlock = 256 * m_maskScale;
    tile = std::min(tile, maskBlock);
  }
  if (full) {
    DeleteAllTiles();
    const bool ok = ReleaseImageBuffers(true);
    if (m_hasTransparency && m_maskScale != oldMaskScale) ReleaseMaskBuffers(true);
    if (m_filterObject) {
      if (m_filterData && m_filterData->GetScale() != m_bufferScale) ReleaseFilterData(ok);
      if (!m_filterData) m_filterData = m_filterObject->CreateFilterData(m_bufferScale);
    }
  } else {
    const wxRect v = m_geometry.GetVisibleRect();
    const wxRect r = wxRect(v.x - tile, v.y - tile, v.width + 2 * tile, v.height + 2 * tile)
                         .Intersect(m_geometry.GetImageRect());
    DeleteTilesOutside(r);
    ReleaseImageBuffers(false);
    ReleaseMaskBuffers(false);
  }
  CreateImageBuffers(block);
  if (m_hasTransparency) CreateMaskBuffers(maskBlock);
  CreateTiles(tile);
  if (full) {
    if (m_bufferScale == oldBufferScale) ReleaseImageBuffers(false);
    if (m_hasTransparency && m_maskScale == oldMaskScale) ReleaseMaskBuffers(false);
  }
  RequestVisibleTiles();
}

PreviewBuffer* Preview::CoveringBuffer(const BufferList& list, const wxRect& block) {
  for (PreviewBuffer* b : list) {
    const wxRect r = b->GetRect();
    if (r.Contains(block.GetTopLeft()) && r.Contains(block.GetBottomRight())) return b;
  }
  return nullptr;
}

namespace {

// Marks the blocks of the visible range that an existing buffer covers whole.
std::vector<char> MarkCoveredBlocks(const BufferList& list, const wxRect& image, const PreviewGrid::BlockRange& range,
                                    int block) {
  const int across = range.lastColumn - range.firstColumn + 1, down = range.lastRow - range.firstRow + 1;
  std::vector<char> marks(size_t(std::max(0, across * down)), 0);
  for (const PreviewBuffer* b : list) {
    const wxRect r = b->GetRect();
    // The block holding the buffer's last pixel.
    const int c = (r.GetRight() - image.x) / block, row = (r.GetBottom() - image.y) / block;
    if (c < range.firstColumn || c > range.lastColumn || row < range.firstRow || row > range.lastRow) continue;
    const wxRect k = PreviewGrid::BlockRect(image, c, row, block);
    if (r.x <= k.x && r.y <= k.y && r.GetRight() >= k.GetRight() && r.GetBottom() >= k.GetBottom())
      marks[size_t((row - range.firstRow) * across + (c - range.firstColumn))] = 1;
  }
  return marks;
}

}  // namespace

void Preview::CreateImageBuffers(int block) {
  const wxRect image = m_geometry.GetImageRect();
  const PreviewGrid::BlockRange range = PreviewGrid::VisibleBlocks(image, m_geometry.GetVisibleRect(), block);
  if (range.Empty()) return;
  const std::vector<char> marks =
      MarkCoveredBlocks(m_filterObject ? m_filteredBuffers : m_sourceBuffers, image, range, block);
  const int across = range.lastColumn - range.firstColumn + 1;
  const int hostMode = m_record ? m_record->imageMode : 0;
  for (int row = range.firstRow; row <= range.lastRow; ++row)
    for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
      if (marks[size_t((row - range.firstRow) * across + (c - range.firstColumn))]) continue;
      const wxRect k = PreviewGrid::BlockRect(image, c, row, block);
      if (m_filterObject) {
        const tavRect kt = ToTav(k);
        const tavRect st = m_filterObject->GetSourceRect(&kt, m_bufferScale);
        auto* source = new PreviewBufferPS(ToWx(st), m_bufferScale, m_filterObject->ChoosePlaneLayout(0), hostMode,
                                           m_record, true);
        if (!m_filterObject->SupportsImageMode(hostMode))
          source->SetConversionMode(m_filterObject->GetImageMode(), m_converter);
        m_sourceBuffers.Append(source);
        PreviewBufferFiltered* filtered = m_filterObject->CreatePreviewBuffer(&kt, m_bufferScale, hostMode, &st,
                                                                              source, m_filterData, m_converter);
        if (filtered) m_filteredBuffers.Append(filtered);
        if (m_converter) {
          source->EnableDisplayCopy(m_converter);
          if (filtered) filtered->EnableDisplayCopy(m_converter);
        }
      } else {
        auto* source = new PreviewBufferPS(k, m_bufferScale, 0, hostMode, m_record, false);
        m_sourceBuffers.Append(source);
        if (m_converter) source->EnableDisplayCopy(m_converter);
      }
    }
}

void Preview::CreateMaskBuffers(int block) {
  const wxRect image = m_geometry.GetImageRect();
  const PreviewGrid::BlockRange range = PreviewGrid::VisibleBlocks(image, m_geometry.GetVisibleRect(), block);
  if (range.Empty()) return;
  const std::vector<char> marks = MarkCoveredBlocks(m_maskBuffers, image, range, block);
  const int across = range.lastColumn - range.firstColumn + 1;
  for (int row = range.firstRow; row <= range.lastRow; ++row)
    for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
      if (marks[size_t((row - range.firstRow) * across + (c - range.firstColumn))]) continue;
      m_maskBuffers.Append(new PreviewBufferPS(PreviewGrid::BlockRect(image, c, row, block), m_maskScale, m_record,
                                               false));
    }
}

void Preview::CreateTiles(int tileSize) {
  const bool locked = LockTiles();
  const wxRect image = m_geometry.GetImageRect(), visible = m_geometry.GetVisibleRect();
  const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  const PreviewGrid::BlockRange range = PreviewGrid::VisibleBlocks(image, visible, tileSize);
  if (!range.Empty()) {
    const int across = range.lastColumn - range.firstColumn + 1, down = range.lastRow - range.firstRow + 1;
    // One mark per tile place: num x num places per block.
    std::vector<char> marks(size_t(across) * size_t(down) * size_t(num) * size_t(num), 0);
    auto place = [&](int c, int row, int i, int j) {
      return ((size_t(row - range.firstRow) * size_t(across) + size_t(c - range.firstColumn)) * size_t(num) +
              size_t(j)) * size_t(num) + size_t(i);
    };
    for (PreviewTile* t : m_tiles) {
      const wxRect r = t->GetRect();
      const int c = (r.GetRight() - image.x) / tileSize, row = (r.GetBottom() - image.y) / tileSize;
      if (c < range.firstColumn || c > range.lastColumn || row < range.firstRow || row > range.lastRow) continue;
      const wxRect k = PreviewGrid::BlockRect(image, c, row, tileSize);
      if (!k.Contains(r)) continue;
      const std::vector<wxRect> pieces = PreviewGrid::TilePieces(k, num, tileSize);
      const int n = std::min(num, PreviewGrid::CeilDiv(num * k.width, tileSize));
      for (size_t p = 0; p < pieces.size(); ++p)
        if (pieces[p] == r) marks[place(c, row, int(p) % n, int(p) / n)] = 1;
    }
    for (int row = range.firstRow; row <= range.lastRow; ++row)
      for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
        const wxRect k = PreviewGrid::BlockRect(image, c, row, tileSize);
        PreviewBuffer* source = CoveringBuffer(m_sourceBuffers, k);
        PreviewBuffer* filtered = CoveringBuffer(m_filteredBuffers, k);
        PreviewBuffer* mask = m_hasTransparency ? CoveringBuffer(m_maskBuffers, k) : nullptr;
        const std::vector<wxRect> pieces = PreviewGrid::TilePieces(k, num, tileSize);
        const int n = std::min(num, PreviewGrid::CeilDiv(num * k.width, tileSize));
        for (size_t p = 0; p < pieces.size(); ++p) {
          if (marks[place(c, row, int(p) % n, int(p) / n)] || !Meets(pieces[p], visible)) continue;
          m_tiles.Append(new PreviewTile(this, pieces[p], num, denom, source, m_geometry.GetDisplayFactor(), filtered,
                                         mask, m_source, m_bridge, m_displayMode));
        }
      }
  }
  if (locked) m_tileMutex.Unlock();
}

void Preview::DeleteTilesOutside(const wxRect& r) {
  const bool locked = LockTiles();
  TileList::compatibility_iterator node = m_tiles.GetFirst();
  while (node) {
    TileList::compatibility_iterator next = node->GetNext();
    PreviewTile* t = node->GetData();
    if (!Meets(t->GetRect(), r)) {
      m_tiles.Erase(node);
      delete t;
    }
    node = next;
  }
  if (locked) m_tileMutex.Unlock();
}

void Preview::DeleteAllTiles() {
  const bool locked = LockTiles();
  for (PreviewTile* t : m_tiles) delete t;
  m_tiles.Clear();
  if (locked) m_tileMutex.Unlock();
}

bool Preview::ReleaseBuffer(PreviewBuffer* buffer) {
  if (!m_manager || m_manager->ReleaseBuffer(buffer)) {
    delete buffer;
    return true;
  }
  return false;
}

bool Preview::ReleaseImageBuffers(bool all) {
  bool ok = true;
  if (all) {
    for (PreviewBuffer* b : m_filteredBuffers) ok = ReleaseBuffer(b) && ok;
    m_filteredBuffers.Clear();
    for (PreviewBuffer* b : m_sourceBuffers) ok = ReleaseBuffer(b) && ok;
    m_sourceBuffers.Clear();
    return ok;
  }
  auto releaseUnused = [this](BufferList& list) {
    bool allDeleted = true;
    BufferList::compatibility_iterator node = list.GetFirst();
    while (node) {
      BufferList::compatibility_iterator next = node->GetNext();
      PreviewBuffer* b = node->GetData();
      if (!b->IsInUse()) {
        list.Erase(node);
        allDeleted = ReleaseBuffer(b) && allDeleted;
      }
      node = next;
    }
    return allDeleted;
  };
  // A filtered buffer handed to the manager may still read its source: the sources wait.
  if (!releaseUnused(m_filteredBuffers)) return false;
  return releaseUnused(m_sourceBuffers);
}

void Preview::ReleaseMaskBuffers(bool all) {
  BufferList::compatibility_iterator node = m_maskBuffers.GetFirst();
  while (node) {
    BufferList::compatibility_iterator next = node->GetNext();
    PreviewBuffer* b = node->GetData();
    if (all || !b->IsInUse()) {
      m_maskBuffers.Erase(node);
      ReleaseBuffer(b);
    }
    node = next;
  }
}

void Preview::ReleaseFilterData(bool deleteNow) {
  if (!m_filterData) return;
  if (deleteNow || !m_manager)
    delete m_filterData;
  else
    m_manager->DeleteAfterJob(m_filterData);
  m_filterData = nullptr;
}

void Preview::ReleaseAll() {
  DeleteAllTiles();
  const bool ok = ReleaseImageBuffers(true);
  ReleaseMaskBuffers(true);
  ReleaseFilterData(ok);
}

void Preview::RequestVisibleTiles() {
  const wxRect visible = m_geometry.GetVisibleRect();
  const int layout = m_geometry.GetViewLayout();
  for (PreviewTile* t : m_tiles) {
    if (!Meets(t->GetRect(), visible)) continue;
    if (layout >= 0 && layout <= 8) t->UpdateUnfiltered();
    if (layout >= 1 && layout <= 8) t->UpdateFiltered(false);
  }
}

int Preview::QueueBufferFill(PreviewBuffer* buffer) {
  if (!m_manager) return 0;
  const int wait = m_manager->Enqueue(buffer);
  m_manager->StartNextJob();
  return wait;
}

void Preview::InvalidateBuffers(bool repaint) {
  for (PreviewBuffer* b : m_filteredBuffers) b->Update(false);
  RequestVisibleTiles();
  if (repaint) RefreshImageArea();
}

void Preview::SetDisplayMode(int mode) {
  if (mode == m_displayMode) return;
  m_displayMode = mode;
  for (PreviewTile* t : m_tiles) t->SetDisplayMode(mode);
  RequestVisibleTiles();
  RefreshImageArea();
}

void Preview::OnTileStep(wxCommandEvent& event) {
  wxObject* object = event.GetEventObject();
  if (!object) return;
  // Found by address first: a deleted tile's pointer is never followed.
  for (PreviewTile* t : m_tiles)
    if (static_cast<wxObject*>(t) == object) {
      t->Step();
      return;
    }
}

void Preview::RefreshTileArea(const wxRect& imageRect) {
  for (const wxRect& r : m_geometry.WindowRectsOf(imageRect)) RefreshRect(r, true);
}

void Preview::DrawTiles(wxDC& dc, bool filtered) {
  if (m_tileMutex.TryLock() != wxMUTEX_NO_ERROR) return;
  const wxRect visible = m_geometry.GetVisibleRect();
  for (PreviewTile* t : m_tiles) {
    if (!Meets(t->GetRect(), visible)) continue;
    wxBitmap* b = filtered ? t->GetFilteredDisplayBitmap() : t->GetUnfilteredDisplayBitmap();
    if (!b || !b->IsOk()) continue;
    dc.DrawBitmap(*b, m_geometry.TilePosition(t->GetRect()), true);
  }
  m_tileMutex.Unlock();
}

void Preview::DrawSplitTiles(wxDC& dc) {
  if (m_tileMutex.TryLock() != wxMUTEX_NO_ERROR) return;
  const double f = m_geometry.GetDisplayFactor();
  const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  for (int side = 0; side < 2; ++side) {
    const wxRegion region = GetSplitSideRegion(side);
    dc.DestroyClippingRegion();
    dc.SetDeviceClippingRegion(region);
    for (PreviewTile* t : m_tiles) {
      const wxPoint at = m_geometry.TilePosition(t->GetRect());
      const wxRect shown(int(at.x * f + 0.5), int(at.y * f + 0.5),
                         int(double(t->GetRect().width) * f / denom * num + 0.5),
                         int(double(t->GetRect().height) * f / denom * num + 0.5));
      if (region.Contains(shown) == wxOutRegion) continue;
      wxBitmap* b = side == 0 ? t->GetFilteredDisplayBitmap() : t->GetUnfilteredDisplayBitmap();
      if (!b || !b->IsOk()) continue;
      dc.DrawBitmap(*b, at, true);
    }
  }
  dc.DestroyClippingRegion();
  m_tileMutex.Unlock();
}

bool Preview::GetColourAt(const wxPoint& point, int16_t values[4]) const {
  if (!m_geometry.GetVisibleRect().Contains(point)) return false;
  for (const PreviewTile* t : m_tiles)
    if (t->GetRect().Contains(point)) return t->GetHostPixel(point, values);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Frame, border and background

void Preview::SetAppearance(int appearance, bool force) {
  if (appearance == m_appearance && !force) return;
  m_appearance = appearance;
  BuildPreviewFramePieces(appearance, m_corners, m_strips, &m_background, m_cornerShapes);
  // The framed window's own background: the frame is drawn around it.
  SetBackgroundColour(m_background);
  m_captionBackdrop = wxNullBitmap;
  Refresh(false);
}

void Preview::SetCaptionImage(const wxBitmap& caption) {
  m_caption = caption;
  m_captionBackdrop = wxNullBitmap;
  Refresh(false);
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
    BuildCaptionBackdrop(W, bm);
    if (m_captionBackdrop.IsOk()) {
      backdrop = true;
      backdropAt = wxPoint(X + W - m_captionBackdrop.GetWidth(), Y + H);
      Q.Subtract(wxRect(backdropAt, m_captionBackdrop.GetSize()));
      dc.DestroyClippingRegion();
      dc.SetDeviceClippingRegion(Q);
    }
  }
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
  dc.SetBrush(brush);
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
  if (m_captionBackdrop.IsOk() && b.stored == m_captionBackdropSize) return;
  m_captionBackdropSize = b.stored;
  m_captionBackdrop = wxBitmap(b.size.x, b.size.y);
  wxMemoryDC dc(m_captionBackdrop);
  dc.SetPen(*wxTRANSPARENT_PEN);
  if (b.leftCorner && m_corners[3].IsOk()) dc.DrawBitmap(m_corners[3], b.leftCornerAt, false);
  if (m_corners[2].IsOk()) dc.DrawBitmap(m_corners[2], b.rightCornerAt, false);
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
  dc.SetBrush(wxBrush(GetInheritedBackgroundColour()));
  if (!b.topBackground.IsEmpty()) dc.DrawRectangle(b.topBackground);
  dc.DrawRectangle(b.background);
  dc.DrawBitmap(m_caption, b.captionAt, true);
  dc.SelectObject(wxNullBitmap);
}

// ---------------------------------------------------------------------------------------------
// Painting

void Preview::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (m_paintMutex.TryLock() != wxMUTEX_NO_ERROR) return;
  PaintAll(dc, GetUpdateRegion());
  m_paintMutex.Unlock();
}

wxBitmap Preview::RenderToBitmap() {
  const wxSize size = GetClientSize();
  wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y));
  wxMemoryDC dc(bitmap);
  PaintAll(dc, wxRegion(0, 0, size.x, size.y));
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

void Preview::PaintAll(wxDC& dc, const wxRegion& update) {
  const wxRect D = m_geometry.GetDecorationRect();
  for (wxRegionIterator it(update); it; ++it) DrawFrameAndBackground(dc, D, it.GetRect());
  const wxRect first = m_geometry.GetImageArea();
  if (first.width > 0 && first.height > 0) DrawImageArea(dc, first, true);
  const wxRect second = m_geometry.GetSecondImageArea();
  if (m_geometry.IsTwoImages() && second.width > 0 && second.height > 0) {
    // The gap between the images.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetInheritedBackgroundColour()));
    if (m_geometry.IsSideBySide())
      dc.DrawRectangle(first.GetRight() + 1, first.y, kPreviewImageGap, first.height);
    else
      dc.DrawRectangle(first.x, first.GetBottom() + 1, first.width, kPreviewImageGap);
    DrawImageArea(dc, second, false);
  }
}

void Preview::DrawImageArea(wxDC& dc, const wxRect& area, bool first) {
  wxBitmap off(area.width, area.height);
  wxMemoryDC mdc(off);
  mdc.SetPen(*wxTRANSPARENT_PEN);
  mdc.SetBrush(m_transparencyBrush ? *m_transparencyBrush : wxBrush(GetInheritedBackgroundColour()));
  mdc.DrawRectangle(0, 0, area.width, area.height);
  const int layout = m_geometry.GetViewLayout();
  if (layout >= 5 && layout <= 8)
    DrawSplitTiles(mdc);
  else if (m_geometry.IsTwoImages())
    DrawTiles(mdc, !first);
  else
    DrawTiles(mdc, layout == 1);
  if (m_overlayPainter) m_overlayPainter(mdc, GetViewInfo(), first);
  mdc.SelectObject(wxNullBitmap);
  dc.DrawBitmap(off, area.GetTopLeft(), false);
}

// ---------------------------------------------------------------------------------------------
// The frame pictures: a recessed frame that darkens toward the image, a border that darkens
// toward the window edge, rounded at the frame's outer corners.

namespace {

wxColour Mix(const wxColour& a, const wxColour& b, double t) {
  auto m = [t](int x, int y) { return static_cast<unsigned char>(std::lround(x + (y - x) * t)); };
  return wxColour(m(a.Red(), b.Red()), m(a.Green(), b.Green()), m(a.Blue(), b.Blue()));
}

// Shade of the frame at distance d (1 next to the image .. 10 outermost) from the image.
wxColour FrameShade(const wxColour& bg, double d) {
  const double t = std::max(0.0, (10.5 - d) / 10.0);
  return Mix(bg, wxColour(0, 0, 0), 0.55 * t * t);
}

// Shade of the border at distance d (0 at the window edge .. 9) from the edge.
wxColour BorderShade(const wxColour& bg, int d) {
  const double t = (9 - d) / 9.0;
  return Mix(bg, wxColour(0, 0, 0), 0.28 * t * t);
}

}  // namespace

void BuildPreviewFramePieces(int appearance, wxBitmap corners[8], wxImage strips[8], wxColour* background,
                             wxRegion cornerShapes[4]) {
  wxColour bg;
  switch (appearance) {
    case 0:
      bg = wxColour(177, 177, 177);
      break;
    case 2:
      bg = wxColour(48, 46, 52);
      break;
    default:
      bg = wxColour(129, 129, 129);
      break;
  }
  if (background) *background = bg;
  // Strips: top (rows, outer first), right (columns, inner first), bottom (rows, inner first),
  // left (columns, outer first).
  strips[0] = wxImage(1, 10);
  strips[1] = wxImage(10, 1);
  strips[2] = wxImage(1, 10);
  strips[3] = wxImage(10, 1);
  for (int i = 0; i < 10; ++i) {
    const wxColour outerFirst = FrameShade(bg, 10 - i), innerFirst = FrameShade(bg, i + 1);
    strips[0].SetRGB(0, i, outerFirst.Red(), outerFirst.Green(), outerFirst.Blue());
    strips[1].SetRGB(i, 0, innerFirst.Red(), innerFirst.Green(), innerFirst.Blue());
    strips[2].SetRGB(0, i, innerFirst.Red(), innerFirst.Green(), innerFirst.Blue());
    strips[3].SetRGB(i, 0, outerFirst.Red(), outerFirst.Green(), outerFirst.Blue());
  }
  // Border strips: top and left start at the window edge, right and bottom end there.
  strips[4] = wxImage(1, 10);
  strips[5] = wxImage(10, 1);
  strips[6] = wxImage(1, 10);
  strips[7] = wxImage(10, 1);
  for (int i = 0; i < 10; ++i) {
    const wxColour fromEdge = BorderShade(bg, i), toEdge = BorderShade(bg, 9 - i);
    strips[4].SetRGB(0, i, fromEdge.Red(), fromEdge.Green(), fromEdge.Blue());
    strips[5].SetRGB(i, 0, toEdge.Red(), toEdge.Green(), toEdge.Blue());
    strips[6].SetRGB(0, i, toEdge.Red(), toEdge.Green(), toEdge.Blue());
    strips[7].SetRGB(i, 0, fromEdge.Red(), fromEdge.Green(), fromEdge.Blue());
  }
  // Frame corners, 20 x 20: the image covers the inner quarter; outside, the shade follows the
  // distance to the image's corner, transparent beyond the frame's 10 pixels.
  // Corner order: top-left, top-right, bottom-right, bottom-left; (ix, iy) is the image side.
  const int innerX[4] = {10, 0, 0, 10}, innerY[4] = {10, 10, 0, 0};
  for (int c = 0; c < 4; ++c) {
    // The opaque pixels also as a region: the frame corner is drawn clipped to it.
    wxImage img(20, 20);
    if (cornerShapes) cornerShapes[c] = wxRegion();
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const int dx = innerX[c] == 10 ? std::max(0, 10 - x) : std::max(0, x - 9);
        const int dy = innerY[c] == 10 ? std::max(0, 10 - y) : std::max(0, y - 9);
        const double d = std::sqrt(double(dx * dx + dy * dy));
        const wxColour s = FrameShade(bg, std::max(1.0, d));
        if (d <= 10.0) {
          img.SetRGB(x, y, s.Red(), s.Green(), s.Blue());
          if (cornerShapes) cornerShapes[c].Union(x, y, 1, 1);
        } else {
          img.SetRGB(x, y, 255, 0, 255);
        }
      }
    img.SetMaskColour(255, 0, 255);
    corners[c] = wxBitmap(img);
  }
  // Border corners, 10 x 10: the shade of the nearer window edge.
  for (int c = 0; c < 4; ++c) {
    wxImage img(10, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const int ex = (c == 0 || c == 3) ? x : 9 - x, ey = (c == 0 || c == 1) ? y : 9 - y;
        const wxColour s = BorderShade(bg, std::min(ex, ey));
        img.SetRGB(x, y, s.Red(), s.Green(), s.Blue());
      }
    corners[4 + c] = wxBitmap(img);
  }
}

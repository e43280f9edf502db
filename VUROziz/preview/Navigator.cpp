#include "Navigator.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/sizer.h>

#include "IconicButton.h"
#include "Localizer/Localizer.h"
#include "PreviewChildNavigatorRect.h"

Navigator::Navigator(wxWindow* parent, wxWindowID id, wxWindowID innerId, const wxPoint& pos, const wxSize& size,
                     FilterRecord* record, ColourConverter* converter, FilterObjectPreview* filterObject,
                     PreviewImageSource* source, FilterThreadManager* manager, const wxString& keyPrefix,
                     wxEvtHandler* clickHandler, wxObjectEventFunction clickFunction, NavigatorControlKeyMap* keys,
                     bool showFiltered)
    : wxPanel(parent, id, pos, size, wxBORDER_NONE, keyPrefix), m_showFiltered(showFiltered) {
  // 1. The own overlay list, for the frame object.
  m_list = new PreviewChildObjectList(0, wxString());
  m_list->AddListener(this);
  // 2. The inner Preview: plain, fitted, no table, no captions; it paints the own list.
  m_inner = new Preview(this, innerId, 0, 0, 0, record, converter, filterObject, source, manager, &m_list, 1,
                        wxDefaultPosition, wxDefaultSize, false, 1, false, -1, nullptr, wxString(), wxString());
  m_inner->SetTool(0);
  // Its own name: scripted answers and tests address the main preview by the name "preview".
  m_inner->SetName("navigatorView");
  // 3. The loupe point: the image rectangle's centre.
  const wxRect image = m_inner->GetImageRect();
  m_loupePoint = wxPoint(image.x + image.width / 2, image.y + image.height / 2);
  m_inner->SetLoupePoint(m_loupePoint, true);
  // 4. The lock button, hidden outside loupe mode.
  wxBitmap pictures[4];
  BuildLoupeLockPictures(pictures);
  m_lock = new IconicButton(this, wxWindow::NewControlId(), pictures[0], pictures[1], pictures[2], pictures[3],
                            Localizer::Translate("@CommonCtrl.Loupe.LockLoupe"));
  if (keys) (*keys)[m_lock->GetId()] = keyPrefix + "." + "Pin";
  if (clickHandler && clickFunction)
    Connect(m_lock->GetId(), wxEVT_COMMAND_BUTTON_CLICKED, clickFunction, nullptr, clickHandler);
  m_lock->Hide();
  m_lock->SetClickWhenToggled(true);
  m_frameColour = *wxRED;
  // 5. Sizers.
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(m_inner, 1, wxEXPAND, 0);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_lock, 0, wxALL, 2);
  column->Add(row, 0, 0, 0);
  SetSizer(column);
  if (size != wxDefaultSize) SetSizeHints(size, wxDefaultSize, wxDefaultSize);
}

Navigator::~Navigator() {
  m_main = nullptr;
  // The inner Preview listens to the list: it goes first.
  delete m_inner;
  m_inner = nullptr;
  m_list->RemoveListener(this);
  m_frame = nullptr;
  delete m_list;
  m_list = nullptr;
}

void Navigator::SetLoupeFollowsMouse(bool follow) {
  if (!m_loupe) return;
  m_lock->SetToggled(!follow);
  m_lock->SetToolTip(Localizer::Translate(follow ? "@CommonCtrl.Loupe.LockLoupe" : "@CommonCtrl.Loupe.UnlockLoupe"));
  m_follows = follow;
  m_picking = false;
}

void Navigator::BeginPinLoupe() {
  if (!m_loupe) return;
  m_follows = true;
  m_lock->SetToggled(true);
  m_lock->SetToolTip(Localizer::Translate("@CommonCtrl.Loupe.UnlockLoupe"));
  m_picking = true;
}

void Navigator::SetLoupeMode(bool loupe, bool force) {
  if (loupe == m_loupe && !force) return;
  m_loupe = loupe;
  m_lock->Show(loupe);
  Layout();
  if (loupe) {
    m_inner->SetScaleAndUpdate(1, 1, 1.0);
    m_inner->SetViewLayout(m_showFiltered ? 1 : 7);
    m_inner->SetZoomMode(0);
    DeleteFrame();
    if (m_follows) {
      const wxRect image = m_inner->GetImageRect();
      m_loupePoint = wxPoint(image.x + image.width / 2, image.y + image.height / 2);
    }
    // The stored point may equal the new one: centre on it in any case.
    m_inner->SetLoupePoint(wxPoint(-1, -1), false);
    m_inner->SetLoupePoint(m_loupePoint, true);
    SetLoupeFollowsMouse(m_follows);
  } else {
    m_inner->SetViewLayout(m_showFiltered ? 1 : 0);
    m_inner->SetScaleAndUpdate(0, 0, 1.0);
    m_inner->SetZoomMode(1);
    if (m_main) MakeFrame();
  }
  m_inner->UpdateEffectiveTool(0);
  m_inner->Refresh(false);
}

void Navigator::MakeFrame() {
  DeleteFrame();
  const wxRect visible = m_main->GetVisibleRect();
  m_frame = new PreviewChildNavigatorRect(m_list, visible, GetFont(), visible, m_inner->GetVisibleRect(),
                                          m_frameColour);
}

void Navigator::DeleteFrame() {
  if (!m_frame) return;
  PreviewChildNavigatorRect* frame = m_frame;
  m_frame = nullptr;
  delete frame;  // leaves the list, which tells the inner Preview
}

wxRect Navigator::GetFrameRect() const { return m_frame ? m_frame->GetRect() : wxRect(); }

void Navigator::SetMainPreview(Preview* main) {
  DeleteFrame();
  m_main = main;
  if (main && !m_loupe) MakeFrame();
}

void Navigator::OnMainPreviewScrolled(Preview* preview, const wxRect& visible) {
  if (!preview || preview != m_main || m_loupe || !m_frame) return;
  m_syncing = true;
  m_frame->SetFrameRect(visible);
  m_syncing = false;
}

void Navigator::OnFrameMoved(const wxRect& rect) {
  if (m_syncing || !m_main || !m_frame) return;
  m_frame->SetPosition(rect.GetPosition());
  m_main->CentreOnRect(rect);
}

void Navigator::Update(PreviewChildObjectList*, PreviewChildEvent* event, PreviewChildObject* object, wxRect) {
  if (!event || event->GetCode() != kChildChanged || m_syncing || !m_frame || object != m_frame || !m_main) return;
  // The user moved the frame on the inner Preview: the main Preview follows; its scroll echoes
  // back through OnMainPreviewScrolled and is ignored there.
  m_main->CentreOnRect(m_frame->GetRect());
}

void Navigator::TrackMainPreviewPoint(Preview* preview, const wxPoint& point) {
  if (!preview || preview != m_main || !m_loupe) return;
  if (m_follows) {
    m_loupePoint = point;
    m_inner->SetLoupePoint(point, true);
  } else {
    m_inner->SetLoupePoint(point, false);
  }
}

void Navigator::RestoreView() {
  if (m_loupe)
    m_inner->SetViewLayout(m_showFiltered ? 1 : 7);
  else
    m_inner->SetViewLayout(m_showFiltered ? 1 : 0);
  m_inner->SetTool(0);
}

void Navigator::SetCustomTool(const wxString& name, const wxImage& picture1, const wxImage* picture2,
                              wxPoint hotSpot1, wxPoint hotSpot2) {
  if (!m_loupe || !m_inner) return;
  m_inner->SetViewLayout(m_showFiltered ? 1 : 0);
  m_inner->SetCustomTool(name, picture1, picture2, hotSpot1, hotSpot2);
}

void Navigator::SetModifierKeys(int64_t flags) { m_inner->UpdateEffectiveTool(flags); }

void Navigator::SetImageSource(FilterObjectPreview* filterObject, PreviewImageSource* source) {
  m_inner->SetImageSource(filterObject, source);
}

void Navigator::InvalidateBuffers() { m_inner->InvalidateBuffers(true); }

bool Navigator::AcceptsFocusFromKeyboard() const { return m_inner && m_inner->AcceptsFocusFromKeyboard(); }

void Navigator::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxPanel::DoSetSize(x, y, width, height, sizeFlags);
  if (!m_inner) return;
  // The sizer places the inner Preview; a fitted navigator follows its new size.
  Layout();
  if (m_loupe) return;
  m_inner->SetScaleAndUpdate(0, 0, 1.0);
  if (m_frame) m_frame->SetNavigatorImageRect(m_inner->GetVisibleRect());
}

wxRect Navigator::FrameAreaRect() const {
  if (!m_frame) return wxRect();
  // Inclusive view pixels of the frame line, as the frame object draws them.
  return PreviewChildNavigatorRect::ViewRect(m_frame->GetRect(), m_inner->GetViewInfo());
}

void BuildLoupeLockPictures(wxBitmap pictures[4]) {
  // A padlock: the shackle open (raised and shifted) or closed over the body.
  for (int k = 0; k < 4; ++k) {
    const bool closed = k >= 2, hot = k % 2 == 1;
    const unsigned char ink = hot ? 250 : 215;
    const wxColour body = closed ? wxColour(255, 168, 29) : wxColour(ink, ink, ink);
    wxImage img(24, 18);
    img.SetAlpha();
    memset(img.GetAlpha(), 0, 24 * 18);
    auto put = [&](int x, int y, const wxColour& c) {
      if (x < 0 || y < 0 || x >= 24 || y >= 18) return;
      img.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
      img.SetAlpha(x, y, 255);
    };
    // Body: 10 x 8 at (7, 9), with a keyhole.
    for (int y = 9; y < 17; ++y)
      for (int x = 7; x < 17; ++x) put(x, y, body);
    const wxColour hole(40, 40, 40);
    put(11, 11, hole);
    put(12, 11, hole);
    put(11, 12, hole);
    put(12, 12, hole);
    put(11, 13, hole);
    put(12, 13, hole);
    // Shackle: two legs and a top bar, 2 pixels thick.
    const int lift = closed ? 0 : 3, shift = closed ? 0 : 4;
    const wxColour metal(ink, ink, ink);
    for (int y = 3 - lift; y < 9 - (closed ? 0 : lift - 1); ++y) {
      put(8 + shift, y, metal);
      put(9 + shift, y, metal);
      if (closed || y < 6) {
        put(14 + shift, y, metal);
        put(15 + shift, y, metal);
      }
    }
    for (int x = 9 + shift; x < 15 + shift; ++x) {
      put(x, 2 - lift, metal);
      put(x, 3 - lift, metal);
    }
    pictures[k] = wxBitmap(img, 32);
  }
}

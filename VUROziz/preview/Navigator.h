// The panel beside the main Preview: as navigator it shows the whole image fitted into a plain
// inner Preview with a red frame around the part the main Preview shows; as loupe it shows the
// image at 1:1 around the point under the pointer in the main Preview, or around a pinned point.
// A lock button under the inner Preview, shown only in loupe mode, shows whether it is pinned.
#ifndef TAV_NAVIGATOR_H
#define TAV_NAVIGATOR_H

#include <wx/hashmap.h>
#include <wx/panel.h>

#include "Preview.h"

class IconicButton;
class PreviewChildNavigatorRect;

// Control id -> control key of the dialog's commands.
WX_DECLARE_HASH_MAP(int, wxString, wxIntegerHash, wxIntegerEqual, NavigatorControlKeyMap);

class Navigator : public wxPanel, public PreviewUpdateListener {
 public:
  Navigator(wxWindow* parent, wxWindowID id, wxWindowID innerId, const wxPoint& pos, const wxSize& size,
            FilterRecord* record, ColourConverter* converter, FilterObjectPreview* filterObject,
            PreviewImageSource* source, FilterThreadManager* manager, const wxString& keyPrefix,
            wxEvtHandler* clickHandler, wxObjectEventFunction clickFunction, NavigatorControlKeyMap* keys,
            bool showFiltered);
  ~Navigator() override;

  bool IsLoupeMode() const { return m_loupe; }
  bool IsPickingPinPosition() const { return m_picking; }
  bool IsLoupePinned() const { return m_loupe && !m_follows; }
  bool GetLoupeFollowFlag() const { return m_follows; }
  void SetLoupeFollowFlag(bool follow) { m_follows = follow; }
  void SetLoupeFollowsMouse(bool follow);
  void BeginPinLoupe();
  void SetLoupeMode(bool loupe, bool force);
  void SetMainPreview(Preview* main);
  void OnMainPreviewScrolled(Preview* preview, const wxRect& visible);
  void TrackMainPreviewPoint(Preview* preview, const wxPoint& point);
  void RestoreView();
  // In loupe mode the inner Preview takes the dialog's custom tool and shows one image only (the
  // one being picked from) until RestoreView; in navigator mode nothing changes.
  void SetCustomTool(const wxString& name, const wxImage& picture1, const wxImage* picture2, wxPoint hotSpot1,
                     wxPoint hotSpot2);
  void SetModifierKeys(int64_t flags);
  void SetImageSource(FilterObjectPreview* filterObject, PreviewImageSource* source);
  void InvalidateBuffers();
  bool AcceptsFocusFromKeyboard() const override;
  void Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
              wxRect area) override;

  // The frame was dragged to rect (image coordinates) on the inner Preview: the main Preview
  // follows, unless the Navigator moves the frame itself.
  void OnFrameMoved(const wxRect& rect);

  Preview* GetInnerPreview() const { return m_inner; }
  Preview* GetMainPreview() const { return m_main; }
  IconicButton* GetLockButton() const { return m_lock; }
  wxPoint GetLoupePoint() const { return m_loupePoint; }
  bool HasFrame() const { return m_frame != nullptr; }
  // The frame object over the inner Preview (null in loupe mode or without a main Preview).
  PreviewChildNavigatorRect* GetFrame() const { return m_frame; }
  PreviewChildObjectList* GetOwnList() const { return m_list; }
  // The main Preview's visible rectangle as the frame shows it (image coordinates).
  wxRect GetFrameRect() const;
  wxColour GetFrameColour() const { return m_frameColour; }
  // The frame's rectangle in the inner Preview's image area.
  wxRect FrameAreaRect() const;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void MakeFrame();
  void DeleteFrame();

  PreviewChildObjectList* m_list = nullptr;
  Preview* m_inner = nullptr;
  Preview* m_main = nullptr;
  PreviewChildNavigatorRect* m_frame = nullptr;
  wxColour m_frameColour;
  bool m_syncing = false;
  IconicButton* m_lock = nullptr;
  bool m_loupe = false;
  bool m_follows = true;
  bool m_picking = false;
  wxPoint m_loupePoint;
  bool m_showFiltered;
};

// The lock button's four 24 x 18 pictures: open, open highlighted, closed, closed highlighted.
void BuildLoupeLockPictures(wxBitmap pictures[4]);

#endif  // TAV_NAVIGATOR_H

// A panel that scrolls one content window vertically with the kit's own scroll bar at its right
// edge (shown only while the content is taller than the visible area), and an optional footer
// that sits under the visible part of the content and does not scroll.
#pragma once

#include <wx/scrolwin.h>

#include "KitFocus.h"

class ScrollBar;

class ScrollPanel : public wxScrolledWindow, public kitfocus::ScrollsIntoView {
 public:
  ScrollPanel() = default;
  ScrollPanel(wxWindow* parent, int paletteSkin, bool fitContent);
  ~ScrollPanel() override = default;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
              const wxString& name, int paletteSkin, bool fitContent);

  void SetTargetWindow(wxWindow* content);
  void SetFooterWindow(wxWindow* footer);
  wxSize GetContentMinSize() const;
  wxSize GetFooterMinSize() const;

  void UpdateVirtualSize();
  void LayoutScrollBar();
  void LayoutChildren();

  int GetScrollBarWidth() const;
  int GetScrollBarMinLength() const;
  bool IsScrollBarShown() const;
  void ScrollToStart();
  void ScrollToEnd();
  // Scrolls the least that shows w, a window inside the content (its top when it is taller than
  // the visible part); nothing for a window elsewhere.
  void ScrollIntoView(wxWindow* w) override;

  void SetScrollbar(int orient, int pos, int thumbVisible, int range, bool refresh = true) override;
  void SetScrollPos(int orient, int pos, bool refresh = true) override;
  int GetScrollPos(int orient) const override;
  int GetScrollThumb(int orient) const override;
  int GetScrollRange(int orient) const override;
  bool Layout() override;

  virtual void ScrolledAreaChanged(wxSize oldSize, wxSize newSize);

  ScrollBar* GetScrollBar() const { return m_scrollBar; }
  wxWindow* GetContent() const { return m_content; }
  wxWindow* GetFooter() const { return m_footer; }
  // The area of the content the scrolling moves (the target rectangle), and how far it is scrolled.
  wxRect GetScrolledArea() const { return m_area; }
  int GetScrolledBy() const { return m_scrolledBy; }

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  static wxSize MinSizeOf(const wxWindow* w);
  void OnPageChanged(wxCommandEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouseWheel(wxMouseEvent&) {}
  void OnScroll(wxScrollWinEvent& event);
  void ScrollContentTo(int y);

  ScrollBar* m_scrollBar = nullptr;
  wxWindow* m_content = nullptr;
  wxWindow* m_footer = nullptr;
  int m_paletteSkin = 0;
  bool m_fitContent = false;
  // The scrolled area and position, kept here: the toolkit's own scroll arithmetic on GTK works
  // on the platform's scroll bars, which this panel does not have.
  wxRect m_area;
  int m_scrolledBy = 0;

  wxDECLARE_EVENT_TABLE();
};

// A vertically scrolling stack of foldable sections. Each section is a header bar
// (FoldPanelButton) over the caller's content wrapped in a framed area (FoldPanelArea); clicking a
// header folds its section, and the panel then recomputes its scrolled height and tells its parent
// with a button-clicked event. Skins: 0 dark (main dialog), 1 palette, 2 warm grey.
#pragma once

#include <wx/panel.h>
#include <wx/sizer.h>

#include "DynamicControlInterface.h"
#include "KitPaintable.h"
#include "ScrollPanel.h"

class FoldPanel;
class FoldPanelArea;
class FoldPanelButton;

// The scroll target: one container whose vertical sizer holds every header, area and separator.
class FoldPanelContWin : public wxPanel {
 public:
  explicit FoldPanelContWin(FoldPanel* owner);

  bool Layout() override;

 protected:
  wxSize DoGetVirtualSize() const override;
  wxSize DoGetBestSize() const override;
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnMouseWheel(wxMouseEvent& event) { event.Skip(); }
  wxSize SizerMin() const;

  FoldPanel* owner;

  wxDECLARE_EVENT_TABLE();
};

class FoldPanel : public ScrollPanel, public DynamicControlInterface, public KitPaintable {
 public:
  FoldPanel() = default;
  FoldPanel(wxWindow* parent, int skin, bool fitContent);
  ~FoldPanel() override = default;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
              const wxString& name, int skin, bool fitContent);

  // Appends a section; the header takes ownership of headerImage (may be null).
  void CreateSection(const wxString& label, wxWindow* content, bool foldable, int padTop, int padLeft, int padRight,
                     int padBottom, wxWindow* extra, wxImage* headerImage, bool hideHeader, bool showEffectToggle,
                     bool showResetIcon, const wxString& effectTip, const wxString& resetTip, const wxString& name);
  void AddSection(const wxString& label, wxWindow* content, bool foldable, int margin, wxWindow* extra = nullptr,
                  wxImage* headerImage = nullptr, bool hideHeader = false);
  void AddSectionXpm(const wxString& label, wxWindow* content, bool foldable, wxWindow* extra,
                     const char* const* headerXpm, bool hideHeader);

  // Sections are addressed by their content window; null means the first section.
  void ExpandSection(wxWindow* content, bool expand);
  bool IsSectionExpanded(wxWindow* content) const;
  void SetSectionLabel(wxWindow* content, const wxString& label);
  void ExpandLastSection(bool expand);
  bool IsLastSectionExpanded() const;
  void SetLabel(const wxString& label) override;
  void SetFooter(wxWindow* window);
  void UpdateLayout();

  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override { Enable(enable); }

  void ScrolledAreaChanged(wxSize oldSize, wxSize newSize) override;

  // Paints the strip below the sections (what the paint handler draws).
  void PaintTo(wxDC& dc) override;

  int GetSkin() const { return skin; }
  FoldPanelContWin* GetContainer() const { return container; }
  FoldPanelButton* GetLastHeader() const { return lastHeader; }
  FoldPanelArea* GetFooterArea() const { return footer; }
  // The header of the section shown by `content` (null: the first); null when none matches.
  FoldPanelButton* FindHeader(wxWindow* content) const;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  wxSize BarPair() const;
  void Notify(wxEventType type, const wxString& text, int integer);
  void OnPaint(wxPaintEvent& event);
  void OnSectionButton(wxCommandEvent& event);
  void OnSectionEffect(wxCommandEvent& event);

  int skin = 0;
  FoldPanelContWin* container = nullptr;
  wxBoxSizer* sizer = nullptr;
  FoldPanelArea* footer = nullptr;
  int footerHeight = 0;
  bool fitContent = false;
  FoldPanelButton* lastHeader = nullptr;

  wxDECLARE_DYNAMIC_CLASS(FoldPanel);
  wxDECLARE_EVENT_TABLE();
};

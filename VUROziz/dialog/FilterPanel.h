// The right-hand column's two filter windows: the panel holding the selected filter's controls
// (built once per filter from its XML description and kept), and the title bar above it with the
// filter's name and buttons stepping through the filters of the category shown.
#pragma once

#include <wx/arrstr.h>
#include <wx/hashmap.h>
#include <wx/panel.h>
#include <wx/sizer.h>

class IPMFilterRegistry;
class IconicButton;
class ShadowLabel;
class VUROzizXMLBuilder;

WX_DECLARE_STRING_HASH_MAP(wxWindow*, FilterPanelCache);

class VUROzizFilterDialog : public wxPanel {
 public:
  VUROzizFilterDialog(wxWindow* parent, int id, IPMFilterRegistry* registry, VUROzizXMLBuilder* xmlBuilder,
                      const wxPoint& pos, const wxSize& size, long style, const wxString& name);
  ~VUROzizFilterDialog() override = default;

  void ShowFilter(const wxString& filterId);
  wxWindow* GetCurrentPanel() const { return currentPanel; }
  // How many panels were built (each filter's once).
  int GetBuildCount() const { return buildCount; }
  wxWindow* GetCachedPanel(const wxString& filterId) const;

 private:
  // What stands in for a filter whose description gives no panel: a message, so that the rest of
  // the dialog stays usable.
  wxWindow* MakeFailurePanel(const wxString& filterId, const wxString& detail);

  FilterPanelCache panelCache{100};
  wxBoxSizer* sizer = nullptr;
  wxWindow* currentPanel = nullptr;
  VUROzizXMLBuilder* xmlBuilder;
  IPMFilterRegistry* registry;
  int buildCount = 0;
};

class VUROzizFilterNamePanel : public wxPanel {
 public:
  enum { kPrevId = 5000, kNextId = 5001 };

  VUROzizFilterNamePanel(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name);
  ~VUROzizFilterNamePanel() override = default;

  void SetFilterList(const wxArrayString& ids, const wxArrayString& displayNames, const wxString& categoryTitle);
  void SetCurrentFilter(const wxString& filterId);
  void SetFilterTitle(const wxString& filterId);

  int GetCurrentIndex() const { return currentIndex; }
  IconicButton* GetPrevButton() const { return prevButton; }
  IconicButton* GetNextButton() const { return nextButton; }
  ShadowLabel* GetTitleLabel() const { return titleLabel; }

 private:
  void OnNavigate(wxCommandEvent& event);

  int currentIndex = -1;
  wxArrayString displayNames;
  wxArrayString ids;
  IconicButton* prevButton = nullptr;
  IconicButton* nextButton = nullptr;
  ShadowLabel* titleLabel = nullptr;

  wxDECLARE_EVENT_TABLE();
};

// The control-point section at the foot of a filter's panel: buttons that start placing a point at
// full or at no opacity, the base-effect slider, the list of the filter's points with their
// opacities, and Reset and Delete. The area changes no point itself: its buttons and slider are
// parameter-bound controls whose events go to the dialog's control handler. It listens to its
// filter's overlay list so that its list and selection follow the preview, and turns a selection
// made in its list into a selection of the points.
#pragma once

#include <cstddef>

#include <wx/panel.h>
#include <wx/stattext.h>

#include "PreviewChildObject.h"
#include "XMLUIBuilder.h"

class BigIconicButton;
class DynamicParametersCommon;
class ListBox;
class Slider;
class TextualButton;
class Twirler;

class VUROzizFilterControlPointArea : public wxPanel, public PreviewUpdateListener {
 public:
  // context: the builder's build context (used during construction only); the store is reached
  // through the builder. overlayLists may be null: the list then stays empty and disabled.
  VUROzizFilterControlPointArea(wxWindow* parent, wxWindowID id, const XMLUIBuildContext* context,
                                const wxPoint& position, const wxSize& size, long style, const wxString& name,
                                DynamicParametersCommon* store, PreviewChildObjectList** overlayLists,
                                size_t listIndex);
  ~VUROzizFilterControlPointArea() override;

  // The builder's hook: an area for every panel whose description has no "cpdescription".
  static VUROzizXMLBuilder::ControlPointAreaFactory Factory();

  bool AcceptsFocusFromKeyboard() const override { return false; }
  void Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
              wxRect area) override;
  using wxPanel::Update;

  ListBox* GetPointList() const { return pointList; }
  Slider* GetBaseEffectSlider() const { return baseEffectSlider; }
  TextualButton* GetClearButton() const { return clearButton; }
  TextualButton* GetDeleteButton() const { return deleteButton; }
  BigIconicButton* GetAddFullButton() const { return addFullButton; }
  BigIconicButton* GetAddNoneButton() const { return addNoneButton; }
  Twirler* GetSection() const { return section; }

 private:
  void LoadTexts();
  void CreateControls();
  void BindAddButton(BigIconicButton* button, const wxString& fullName);
  void RebuildList();
  void ShowOverlaySelection();
  void OnListSelection(wxCommandEvent& event);
  void UpdateDeleteButton();
  PreviewChildObjectList* List() const { return overlayLists ? overlayLists[listIndex] : nullptr; }
  wxString FullName(const wxString& shortName) const;

  ListBox* pointList = nullptr;
  BigIconicButton* addFullButton = nullptr;
  BigIconicButton* addNoneButton = nullptr;
  BigIconicButton* addFullSmallButton = nullptr;
  BigIconicButton* addNoneSmallButton = nullptr;
  Slider* baseEffectSlider = nullptr;
  wxStaticText* baseEffectLabel = nullptr;
  TextualButton* clearButton = nullptr;
  TextualButton* deleteButton = nullptr;
  Twirler* section = nullptr;
  wxString itemTemplate;
  wxString emptyText;
  const XMLUIBuildContext* buildContext = nullptr;  // during construction only
  PreviewChildObjectList** overlayLists = nullptr;  // not owned
  PreviewChildObject* changingObject = nullptr;
  size_t listIndex = 0;
};

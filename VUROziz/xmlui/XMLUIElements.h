#pragma once
// The element handlers of the XML UI description, one prototype each in VUROzizXMLList.

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "XMLUIBuilder.h"

#define TAV_XMLUI_ELEMENT(Class, Base, Name)                                           \
  class Class : public Base {                                                          \
   public:                                                                             \
    bool IsElement(const wxString& name) const override { return name == Name; }       \
    XMLUIItem* Build(wxXmlNode* node, const XMLUIBuildContext& context) override;      \
  };

// Layout.
TAV_XMLUI_ELEMENT(VUROzizXMLUIDescription, VUROzizXMLBase, "uidescription")
TAV_XMLUI_ELEMENT(VUROzizXMLRow, VUROzizXMLBase, "row")
TAV_XMLUI_ELEMENT(VUROzizXMLCol, VUROzizXMLBase, "col")
TAV_XMLUI_ELEMENT(VUROzizXMLGrid, VUROzizXMLBase, "grid")
TAV_XMLUI_ELEMENT(VUROzizXMLControl, VUROzizXMLBase, "control")
TAV_XMLUI_ELEMENT(VUROzizXMLTab, VUROzizXMLBase, "tab")
TAV_XMLUI_ELEMENT(VUROzizXMLTabPage, VUROzizXMLBase, "tabpage")
TAV_XMLUI_ELEMENT(VUROzizXMLTwirler, VUROzizXMLBase, "twirler")

// Text and pictures.
TAV_XMLUI_ELEMENT(VUROzizXMLControlLabel, VUROzizXMLControlBase, "label")
TAV_XMLUI_ELEMENT(VUROzizXMLControlComment, VUROzizXMLControlBase, "comment")

class VUROzizXMLControlImageLabel : public VUROzizXMLControlBase {
 public:
  // Sides of the substitute picture beyond this are refused (the picture is only a marker).
  static constexpr long kMaxSubstituteSide = 1024;
  bool IsElement(const wxString& name) const override { return name == "imagelabel"; }
  XMLUIItem* Build(wxXmlNode* node, const XMLUIBuildContext& context) override;
  static void ReadTextItem(wxXmlNode* textitem, wxString& imageName);
  // false when a side is not a whole number within 0 .. kMaxSubstituteSide (that side is then 10).
  static bool ReadSize(wxXmlNode* size, wxSize& out);
  static void ReadAlignment(wxXmlNode* alignment, int& flags);
};

// Buttons.
class VUROzizXMLControlButton : public VUROzizXMLControlBase {
 public:
  bool IsElement(const wxString& name) const override { return name == "button"; }
  XMLUIItem* Build(wxXmlNode* node, const XMLUIBuildContext& context) override;
  static void ReadTextItem(wxXmlNode* textitem, wxString& text, wxString& tooltip, wxString& name,
                           wxString& toggle);
  static void ReadAlignment(wxXmlNode* alignment, int& flags);
};
TAV_XMLUI_ELEMENT(VUROzizXMLControlCheckbox, VUROzizXMLControlBase, "checkbox")
TAV_XMLUI_ELEMENT(VUROzizXMLControlCPButton, VUROzizXMLControlBase, "controlpointbutton")

// Sliders.
class Gradient;
class VUROzizXMLControlSlider : public VUROzizXMLControlBase {
 public:
  bool IsElement(const wxString& name) const override { return name == "slider"; }
  XMLUIItem* Build(wxXmlNode* node, const XMLUIBuildContext& context) override;
  // A new 256 x 4 gradient from the "start" and "end" colours, or null without both.
  static Gradient* ParseGradient(wxXmlNode* gradient);
};

// Colours, positions and histograms.
TAV_XMLUI_ELEMENT(VUROzizXMLControlColorpicker, VUROzizXMLControlBase, "colorpicker")
TAV_XMLUI_ELEMENT(VUROzizXMLControlEyedropper, VUROzizXMLControlBase, "eyedropper")
class VUROzizXMLControlHistogram : public VUROzizXMLControlBase {
 public:
  bool IsElement(const wxString& name) const override { return name == "histogram"; }
  XMLUIItem* Build(wxXmlNode* node, const XMLUIBuildContext& context) override;
  // Shows every histogram view under panel the histogram its parameter now holds. The filter
  // publishes its histogram through a store call that tells nobody, so the dialog calls this
  // when a preview job has finished.
  static void RefreshViews(wxWindow* panel, DynamicParametersCommon* store, const ParameterIdMap& ids);
};

// Choices.
TAV_XMLUI_ELEMENT(VUROzizXMLControlCombobox, VUROzizXMLControlBase, "combobox")

// Tone curves.
class SplineControl;
class VUROzizXMLControlSplinecurve : public VUROzizXMLControlBase {
 public:
  bool IsElement(const wxString& name) const override { return name == "splinecontrol"; }
  XMLUIItem* Build(wxXmlNode* node, const XMLUIBuildContext& context) override;
  // Creates, binds and loads one channel's parameters and curve.
  static void BindChannel(const wxString& fullName, int channelIndex, const wxString& channelName,
                          DynamicParametersCommon* store, SplineControl* control);
};

// Text and list boxes.
TAV_XMLUI_ELEMENT(VUROzizXMLControlTextbox, VUROzizXMLControlBase, "textbox")
TAV_XMLUI_ELEMENT(VUROzizXMLControlListbox, VUROzizXMLControlBase, "listbox")

// Control points.
class VUROzizXMLCPDescription : public VUROzizXMLBase {
 public:
  bool IsElement(const wxString& name) const override { return name == "cpdescription"; }
  void CollectControlPointTypes(wxXmlNode* node, const XMLUIControlPointContext& context) override;
};
class VUROzizXMLCPType : public VUROzizXMLBase {
 public:
  bool IsElement(const wxString& name) const override { return name == "cptype"; }
  void CollectControlPointTypes(wxXmlNode* node, const XMLUIControlPointContext& context) override;
};

#undef TAV_XMLUI_ELEMENT

namespace xmlui {
// The pipette pictures of the control-point and eyedropper buttons, 19 x 17: 0 plain, 1 darker,
// 2 lighter. Drawn on first use (after the toolkit has started).
wxBitmap PipettePicture(int which);
// The position pictures of an eyedropper that picks a point, 19 x 17: a light ring with a cross in
// its centre; 0 plain, 1 pressed, 2 lighter.
wxBitmap PositionPicture(int which);
// The hue spectrum under a hue slider's shaft, 361 x 5: column c shows hue c degrees.
wxBitmap HueSpectrumPicture();
}  // namespace xmlui

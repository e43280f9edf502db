#pragma once
// Kinds of control point as a filter's UI description declares them: a name, a tooltip and an
// ordered list of slider descriptions. Besides its type's sliders every point has the built-in
// "size" slider (position -1); the shared type "selection" has one slider, "opacity".

#include <cstdint>
#include <memory>
#include <map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/string.h>

struct ControlPointSlider {
  wxString name;         // never localised
  wxString labelText;    // text sliders; empty for image sliders
  wxString tooltip;
  wxString unit;         // such as "%"
  wxBitmap labelImage;   // image sliders; empty for text sliders
  double minValue = 0.0;
  double maxValue = 0.0;
  double minProposed = 0.0;  // equal to minValue and maxValue when no proposed range was given
  double maxProposed = 0.0;
  bool hasProposedRange = false;
  wxString minDescription;  // text at the low end
  wxString maxDescription;  // text at the high end
  bool integerValues = false;
  double increment = 0.0;  // 0: none given
};

class ControlPointType {
 public:
  ControlPointType(const wxString& name, const wxString& tooltip);
  ~ControlPointType();
  ControlPointType(const ControlPointType&) = delete;
  ControlPointType& operator=(const ControlPointType&) = delete;

  wxString GetName() const { return name_; }
  wxString GetTooltip() const { return tooltip_; }

  // Adders: texts beginning with "@" are stored localised. A second slider of a name already
  // added stays in the list, and the name then finds the newer one.
  void AddTextSlider(const wxString& name, const wxString& labelText, const wxString& tooltip, const wxString& unit,
                     const wxString& minDescription, double min, double max, double increment,
                     const wxString& maxDescription, bool integerValues);
  void AddImageSlider(const wxString& name, const wxBitmap& image, const wxString& tooltip, const wxString& unit,
                      const wxString& minDescription, double min, double max, double increment,
                      const wxString& maxDescription, bool integerValues);
  void AddTextSliderWithProposedRange(const wxString& name, const wxString& labelText, const wxString& tooltip,
                                      const wxString& unit, const wxString& minDescription, double min, double max,
                                      double minProposed, double maxProposed, double increment,
                                      const wxString& maxDescription, bool integerValues);
  void AddImageSliderWithProposedRange(const wxString& name, const wxBitmap& image, const wxString& tooltip,
                                       const wxString& unit, const wxString& minDescription, double min, double max,
                                       double minProposed, double maxProposed, double increment,
                                       const wxString& maxDescription, bool integerValues);

  // Sliders from here on are the advanced ones.
  void BeginAdvancedSliders();
  int64_t GetFirstAdvanced() const { return firstAdvanced_; }

  uint64_t GetSliderCount() const { return sliders_.size(); }
  // -1: the built-in "size" slider; 0 .. count-1: that slider; anything else: null.
  ControlPointSlider* GetSlider(int32_t i) const;
  // "size": the built-in slider, even when the type has its own of that name.
  ControlPointSlider* GetSliderByName(const wxString& name) const;

  // The shared "selection" type, built on first use and kept until DeleteSelectionType.
  static ControlPointType* GetSelectionType();
  static void DeleteSelectionType();
  // The built-in "size" slider runs from 0 to limit (0 to 1 until the first call).
  static void SetMaximumSize(double limit);

 private:
  void Add(std::unique_ptr<ControlPointSlider> slider);

  wxString name_;
  wxString tooltip_;
  std::map<wxString, int32_t> nameIndex_;  // slider name -> position
  std::vector<std::unique_ptr<ControlPointSlider>> sliders_;
  int64_t firstAdvanced_ = -1;
};

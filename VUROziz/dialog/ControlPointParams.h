// Control points as parameters of their filter: the names under which a point's state is stored,
// and the dialog's operations that keep the parameter store and the filter's overlay list in
// step (create from the parameters, add, duplicate, write back after an edit, delete with
// renumbering).
//
// For filter F and point n the names are F + ".ControlPoint[n]." + x with x one of "type", "pos",
// "OrigPos", "ImgSize", "size" and the names of the type's sliders, besides F + ".ControlPointCount"
// and F + ".SliderBaseEffect". The store owns a point's state; the overlay object mirrors it, and
// its number always equals its position in the list.
//
// The dialog supplies what lies outside the store and the lists through the context: the host's
// geometry, the preview refresh, the filter's update call, the confirmation question and the
// control column's scrolling. Structural changes of the store are made under its lock, so that a
// preview job never reads a half-renamed point.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "ControlPointTypeMap.h"
#include "PreviewChildObject.h"

class ControlPoint;
class DynamicParametersHostIPM;
class IPMFilterRegistry;
class PreviewChildGenericControlPoint;

namespace cpparams {

// P(n): F + ".ControlPoint[n]"; with x: P(n) + "." + x.
wxString PointPrefix(const wxString& filterId, int32_t n);
wxString PointName(const wxString& filterId, int32_t n, const wxString& x);
// As the filter knows it: "ControlPoint[n]." + x.
wxString RelativeName(int32_t n, const wxString& x);
wxString CountName(const wxString& filterId);
wxString BaseEffectName(const wxString& filterId);

// The 48-byte, zero-filled value blocks of the filter's parameter-update call.
struct UpdateBlock {
  unsigned char bytes[48] = {};
  static UpdateBlock Int(int32_t v);
  static UpdateBlock Point(const wxPoint& p);
  static UpdateBlock Double(double v);
};

// Answers of the confirmation question.
constexpr int kAnswerYes = 5103;

}  // namespace cpparams

class ControlPointParams {
 public:
  struct Context {
    DynamicParametersHostIPM* store = nullptr;
    IPMFilterRegistry* registry = nullptr;
    PreviewChildObjectList** overlayLists = nullptr;  // at the registry's filter index; not owned
    wxFont font;                                      // the dialog's font, handed to new points
    std::function<wxRect()> hostFilterRect;           // GetHostFilterRect of the filter record
    std::function<wxSize()> hostImageSize;            // GetHostImageSize of the filter record
    std::function<wxRect()> previewImageRect;         // Preview::GetImageRect
    std::function<void(bool refresh)> updatePreview;
    // The filter's update call; the values are UpdateBlocks or null.
    std::function<void(const wxString& filterId, const wxString& path, const void* oldValue, const void* newValue)>
        sendParameterUpdate;
    // The dialog's question (message key, suppression key, ask); kAnswerYes confirms.
    std::function<int(const wxString& message, const wxString& key, bool ask)> askQuestion;
    // The control column's virtual size changed; scrollToEnd shows its last line.
    std::function<void(bool scrollToEnd)> controlColumnChanged;
    // The toolkit's safe yield (pending events once, input blocked).
    std::function<void()> safeYield;
  };

  // The points of a stored set that could not be restored, and what became of the rest.
  struct LoadReport {
    int32_t stored = 0;                // the stored count
    std::vector<int32_t> dropped;      // stored numbers whose parameters were removed
    wxString message;                  // empty when nothing was dropped
    PreviewChildGenericControlPoint* last = nullptr;  // what the last creation made (null: none)
  };

  explicit ControlPointParams(const Context& context);

  PreviewChildGenericControlPoint* CreateControlPointObject(const wxString& filterId, int32_t n);
  // Creates the objects of a filter whose list is empty from its stored count. A stored point that
  // cannot be made (type or position missing, type unknown) is dropped: its parameters are
  // removed and the later points are renumbered down, so every object writes to its own names.
  LoadReport LoadControlPoints(const wxString& filterId);
  PreviewChildGenericControlPoint* NewControlPoint(const wxString& filterId, int32_t n, const wxPoint& position);
  void AddSelectionControlPoint(const wxString& filterId, const wxPoint& position, int32_t opacity);
  void AddControlPoint(const wxString& filterId, const wxString& typePath, const wxPoint& position);
  PreviewChildGenericControlPoint* DuplicateControlPoint(const wxString& filterId, int32_t source, int32_t offset);
  void DuplicateSelectedControlPoints(const wxString& filterId);
  void StoreControlPoint(const wxString& filterId, ControlPoint* point);
  // False when the question was answered other than yes (nothing changed).
  bool DeleteControlPoints(const wxString& filterId, bool all);
  void RemoveControlPointParameters(const wxString& filterId, int32_t n);
  void RenumberControlPointParameters(const wxString& filterId, int32_t oldN, int32_t newN);

  PreviewChildObjectList* GetList(const wxString& filterId) const;
  ControlPointType* GetControlPointType(const wxString& filterId, const wxString& typeName) const;
  // The points collected by the last deletion while it runs (the dialog's pointPositions).
  const PreviewChildPositionList& GetPointPositions() const { return pointPositions; }

 private:
  void Register(const wxString& name);
  // Stores an Int and tells its bound control, outside the store's lock.
  void SetIntAndTell(const wxString& name, int value);
  void Tell(const wxString& filterId, const wxString& path, const void* oldValue, const void* newValue);

  Context c;
  PreviewChildPositionList pointPositions;
};

#pragma once
// Builds a filter's parameter panel from its XML UI description and binds every control to its
// named parameter in the store.
//
// A description is outside input (a filter module or a file may carry a damaged one): it is
// checked for being well-formed and for its nesting depth before the toolkit's document class
// reads it, every number is range-checked where it is read, and what cannot be built is left out
// with a message (GetProblems), never with a crash. A description that cannot be read at all
// gives a panel that says so.
//
// Element handlers are stateless prototypes in VUROzizXMLList, tried in a fixed order; a
// container hands each child a copy of its build context and places the layout records
// (XMLUIItem) its children return.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/hashmap.h>
#include <wx/string.h>

#include "ControlPointTypeMap.h"

class wxBitmap;
class wxInputStream;
class wxPanel;
class wxSizer;
class wxWindow;
class wxXmlDocument;
class wxXmlNode;
class DynamicParametersCommon;
class PreviewChildObjectList;
class VUROzizXMLBuilder;
class VUROzizXMLList;

// Window id -> full parameter name; owned by the dialog, shared with the builder.
WX_DECLARE_HASH_MAP(int, wxString, wxIntegerHash, wxIntegerEqual, ParameterIdMap);

// The layout record a handler's Build returns; the caller owns it.
struct XMLUIItem {
  int32_t leadingWidth = 0;   // how far the item reaches in front of its aligned content
  int32_t trailingWidth = 0;  // the same after it
  wxWindow* window = nullptr;
  wxSizer* sizer = nullptr;
  int32_t stacking = 0;   // wxVERTICAL for a row, wxHORIZONTAL for a column, else 0
  int32_t alignment = 0;  // containers act on wxALIGN_RIGHT only
  int32_t growth = 0;     // wxHORIZONTAL and/or wxVERTICAL
};

using XMLUIItemList = std::vector<std::unique_ptr<XMLUIItem>>;

struct XMLUIBuildContext {
  VUROzizXMLBuilder* builder = nullptr;
  VUROzizXMLList* handlers = nullptr;
  wxWindow* parent = nullptr;  // controls are created in it and their events connected on it
  wxString tooltip;            // from the nearest enclosing "control"
};

struct XMLUIControlPointContext {
  VUROzizXMLBuilder* builder = nullptr;
  VUROzizXMLList* handlers = nullptr;
  ControlPointTypeMap* types = nullptr;
};

class VUROzizXMLBase {
 public:
  virtual ~VUROzizXMLBase() = default;
  virtual bool IsElement(const wxString& name) const = 0;
  // A new item, or null when the element yields nothing.
  virtual XMLUIItem* Build(wxXmlNode* node, const XMLUIBuildContext& context);
  virtual void CollectControlPointTypes(wxXmlNode* node, const XMLUIControlPointContext& context);

  // Shared operations of the element handlers.
  static XMLUIItem* BuildChild(const XMLUIBuildContext& context, wxXmlNode* node, const XMLUIBuildContext& child);
  static void CollectChild(const XMLUIControlPointContext& context, wxXmlNode* node,
                           const XMLUIControlPointContext& child);
  static DynamicParametersCommon* GetParameters(const XMLUIBuildContext& context);
  static void SetParameterName(const XMLUIBuildContext& context, int id, const wxString& fullName);
  static void ConnectControl(const XMLUIBuildContext& context, int id, wxEventType type);
  static wxString GetFullParameterName(const XMLUIBuildContext& context, const wxString& name);
  static wxString GetFullParameterName(const XMLUIControlPointContext& context, const wxString& name);
  static wxString Translate(const wxString& text);
  static wxBitmap GetBitmap(const XMLUIBuildContext& context, const wxString& name);
  static wxBitmap GetBitmap(const XMLUIControlPointContext& context, const wxString& name);
  // Records that an element was left out, with what was wrong with it.
  static void ReportProblem(const XMLUIBuildContext& context, const wxString& detail);
};

class VUROzizXMLControlBase : public VUROzizXMLBase {};

// The 24 prototypes, owned, in the order their names are tried.
class VUROzizXMLList {
 public:
  VUROzizXMLList();
  ~VUROzizXMLList();
  VUROzizXMLList(const VUROzizXMLList&) = delete;
  VUROzizXMLList& operator=(const VUROzizXMLList&) = delete;

  // Comment and text nodes are never dispatched to a builder.
  XMLUIItem* FindAndBuild(wxXmlNode* node, const XMLUIBuildContext& context) const;
  void FindAndCollect(wxXmlNode* node, const XMLUIControlPointContext& context) const;
  // The prototype that accepts name, or null.
  VUROzizXMLBase* Find(const wxString& name) const;
  size_t GetCount() const { return prototypes.size(); }
  VUROzizXMLBase* GetAt(size_t i) const { return prototypes[i].get(); }

 private:
  std::vector<std::unique_ptr<VUROzizXMLBase>> prototypes;
};

class VUROzizXMLBuilder {
 public:
  // Made by the dialog's side (its own subsystem): the standard control-point area, as a child of
  // the panel. Without one, a panel of a description without "cpdescription" gets no area.
  using ControlPointAreaFactory =
      std::function<wxWindow*(wxWindow* panel, const XMLUIBuildContext& context, DynamicParametersCommon* parameters,
                              PreviewChildObjectList** overlayLists, long filterIndex)>;

  // Deeper descriptions are refused as a whole (the filters' own go about ten levels deep).
  static constexpr int kMaxDepth = 100;

  VUROzizXMLBuilder(wxEvtHandler* eventSink, wxObjectEventFunction eventMethod, ParameterIdMap* parameterIds,
                    DynamicParametersCommon* parameters, PreviewChildObjectList** overlayLists);
  ~VUROzizXMLBuilder();
  VUROzizXMLBuilder(const VUROzizXMLBuilder&) = delete;
  VUROzizXMLBuilder& operator=(const VUROzizXMLBuilder&) = delete;

  // Reads the whole stream as the description of filterId. A text that is not well-formed, or
  // nested deeper than kMaxDepth, leaves no document (false) and a problem saying why.
  bool LoadDescription(wxInputStream& stream, const wxString& filterId);
  // The panel "<short id>:Panel", or null when the description has no "uidescription" or it
  // yields nothing. A description that could not be read gives a panel holding the message.
  wxPanel* Build(wxWindow* parent, long filterIndex, const wxString& filterId);
  bool HasControlPointDescription() const;
  void StoreControlPointTypes(ControlPointTypeMap* types);
  void UnloadDescription();

  DynamicParametersCommon* GetParameters() const { return parameters; }
  void SetParameterName(int id, const wxString& fullName);
  wxString GetFullParameterName(const wxString& name) const { return parameterPrefix + "." + name; }
  void ConnectControl(wxWindow* window, int id, wxEventType type);

  void SetControlPointAreaFactory(ControlPointAreaFactory factory) { controlPointArea = std::move(factory); }
  VUROzizXMLList* GetHandlers() const { return handlers.get(); }
  wxXmlDocument* GetDocument() const { return document.get(); }

  // What was left out of the loaded description and why, localised; emptied by LoadDescription.
  void ReportProblem(const wxString& detail);
  const wxArrayString& GetProblems() const { return problems; }

  // A window id that no window of the program has had and that lies above every fixed id.
  static int NewControlId();

 private:
  wxXmlNode* RootChild(const wxString& name) const;

  std::unique_ptr<VUROzizXMLList> handlers;
  std::unique_ptr<wxXmlDocument> document;
  wxEvtHandler* eventSink;
  wxObjectEventFunction eventMethod;
  ParameterIdMap* parameterIds;
  DynamicParametersCommon* parameters;
  PreviewChildObjectList** overlayLists;
  wxString parameterPrefix;
  ControlPointAreaFactory controlPointArea;
  wxArrayString problems;
  wxString loadFailure;  // why the last description could not be read; empty when it could
};

// Reading values from elements: every reader is total (any text gives a defined result).
namespace xmlui {
// The attribute, or fallback when it is absent.
wxString Attribute(const wxXmlNode* node, const wxString& name, const wxString& fallback = wxString());
// The text of the node's first child node, or false when it has none.
bool FirstChildText(const wxXmlNode* node, wxString* out);
// A whole base-10 integer (one optional sign, no other characters) within [low, high].
bool ParseInteger(const wxString& text, long low, long high, long* out);
// A finite decimal number (the whole text), independent of the process locale.
bool ParseDecimal(const wxString& text, double* out);
// The number the text begins with, 0 when none; never NaN or infinite.
double LeadingDecimal(const wxString& text);
// The node's first child that is not a comment (comments change nothing anywhere), or null.
wxXmlNode* FirstContentChild(const wxXmlNode* node);
// True for element nodes (not comments, text or processing instructions).
bool IsElementNode(const wxXmlNode* node);
wxString StripLeading(const wxString& text);
// Adds the item's window, then its sizer, to a box sizer of that orientation: its growth along
// the sizer gives proportion 1, across it wxEXPAND; no border.
void AddItem(wxSizer* sizer, const XMLUIItem& item, int orientation);
}  // namespace xmlui

/*
 * Turns a filter's XML description into a panel of controls and a map of control point types.
 * LoadDescription must come first: it checks the text with expat, then keeps either the parsed
 * document or the reason for failure. Build and StoreControlPointTypes each take one child of the
 * root and pass it to the handler list, which picks a handler by element name; handlers reach
 * nested elements through the same list. The context passed down carries the builder, which
 * collects parameter names, event connections and problems. The free functions at the top read
 * attribute values strictly, without regard to the process locale where possible.
 */
#include "XMLUIBuilder.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <expat.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stream.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include "DynamicParametersHostIPM.h"
#include "Localizer/Localizer.h"
#include "TextWrap.h"
#include "XMLUIElements.h"

namespace xmlui {

wxString Attribute(const wxXmlNode* node, const wxString& name, const wxString& fallback) {
  if (!node) return fallback;
  return node->GetAttribute(name, fallback);
}

// Looks at the first child only. On false, out keeps its old value, so callers can set a default
// beforehand.
bool FirstChildText(const wxXmlNode* node, wxString* out) {
  if (!node || !node->GetChildren()) return false;
  *out = node->GetChildren()->GetContent();
  return true;
}

// The whole text must be an optional sign and digits, and both limits are allowed values. "+12"
// passes, while "12px", " 12" and a lone "-" fail and leave out untouched.
bool ParseInteger(const wxString& text, long low, long high, long* out) {
  const std::string s = text.utf8_string();
  if (s.empty() || s.size() > 40) return false;
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (i == s.size()) return false;
  // strtoll alone would skip leading spaces and stop quietly at the first other character, so the
  // digits are checked beforehand.
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would be
  // mistaken for one here. A number of 20 nines ends in this failure.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || v < low || v > high) return false;
  *out = long(v);
  return true;
}

namespace {

// strtod in the "C" locale whatever the process locale is.
double CDecimal(const std::string& s, size_t* used) {
  // Created once and kept for the life of the process. In a locale with a decimal comma, plain
  // strtod would read "1.5" as 1; it serves only when this locale could not be made.
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  char* end = nullptr;
  const double v = c ? strtod_l(s.c_str(), &end, c) : std::strtod(s.c_str(), &end);
  *used = size_t(end - s.c_str());
  return v;
}

}  // namespace

// The whole text must be one finite number. strtod itself accepts leading spaces, "inf" and "nan",
// which are refused here, and "1.5 " fails because only 3 of its 4 characters are used.
bool ParseDecimal(const wxString& text, double* out) {
  const std::string s = text.utf8_string();
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  size_t used = 0;
  const double v = CDecimal(s, &used);
  if (used != s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The lenient counterpart of ParseDecimal: it takes the number the text starts with and ignores
// the rest, so "12px" gives 12. Text without a number, or with one that is not finite, gives 0.
double LeadingDecimal(const wxString& text) {
  const std::string s = text.utf8_string();
  size_t used = 0;
  const double v = CDecimal(s, &used);
  return used > 0 && std::isfinite(v) ? v : 0.0;
}

// Skips comments only. The result can be a text node, so callers needing an element must test it
// with IsElementNode.
wxXmlNode* FirstContentChild(const wxXmlNode* node) {
  wxXmlNode* c = node ? node->GetChildren() : nullptr;
  while (c && c->GetType() == wxXML_COMMENT_NODE) c = c->GetNext();
  return c;
}

bool IsElementNode(const wxXmlNode* node) { return node && node->GetType() == wxXML_ELEMENT_NODE; }

wxString StripLeading(const wxString& text) {
  wxString t = text;
  t.Trim(false);
  return t;
}

}  // namespace xmlui

// ---- VUROzizXMLBase ----

XMLUIItem* VUROzizXMLBase::Build(wxXmlNode*, const XMLUIBuildContext&) { return nullptr; }

// Does nothing by default, so only elements that describe control points need to override it.
void VUROzizXMLBase::CollectControlPointTypes(wxXmlNode*, const XMLUIControlPointContext&) {}

// Looks the handler up through the outer context but builds with child, so an element can give its
// children another parent window or other settings. A null result means that nothing was built.
XMLUIItem* VUROzizXMLBase::BuildChild(const XMLUIBuildContext& context, wxXmlNode* node,
                                      const XMLUIBuildContext& child) {
  return context.handlers ? context.handlers->FindAndBuild(node, child) : nullptr;
}

void VUROzizXMLBase::CollectChild(const XMLUIControlPointContext& context, wxXmlNode* node,
                                  const XMLUIControlPointContext& child) {
  if (context.handlers) context.handlers->FindAndCollect(node, child);
}

DynamicParametersCommon* VUROzizXMLBase::GetParameters(const XMLUIBuildContext& context) {
  return context.builder ? context.builder->GetParameters() : nullptr;
}

void VUROzizXMLBase::SetParameterName(const XMLUIBuildContext& context, int id, const wxString& fullName) {
  if (context.builder) context.builder->SetParameterName(id, fullName);
}

// The connection is made on the context's parent window rather than on the control, which works
// because command events travel up from the control to its parents.
void VUROzizXMLBase::ConnectControl(const XMLUIBuildContext& context, int id, wxEventType type) {
  if (context.builder) context.builder->ConnectControl(context.parent, id, type);
}

// Without a builder there is no filter prefix, and the name gets just the leading dot.
wxString VUROzizXMLBase::GetFullParameterName(const XMLUIBuildContext& context, const wxString& name) {
  return context.builder ? context.builder->GetFullParameterName(name) : "." + name;
}

wxString VUROzizXMLBase::GetFullParameterName(const XMLUIControlPointContext& context, const wxString& name) {
  return context.builder ? context.builder->GetFullParameterName(name) : "." + name;
}

wxString VUROzizXMLBase::Translate(const wxString& text) { return Localizer::TranslateString(text); }

namespace {

wxBitmap StoreBitmap(VUROzizXMLBuilder* builder, const wxString& name) {
  if (!builder) return wxBitmap();
  // Bitmaps are available only when the parameters are of this one class. With other parameters,
  // or none, the cast gives null and the caller receives an invalid bitmap.
  auto* store = dynamic_cast<DynamicParametersHostIPM*>(builder->GetParameters());
  return store ? store->GetBitmap(builder->GetFullParameterName(name)) : wxBitmap();
}

}  // namespace

wxBitmap VUROzizXMLBase::GetBitmap(const XMLUIBuildContext& context, const wxString& name) {
  return StoreBitmap(context.builder, name);
}

wxBitmap VUROzizXMLBase::GetBitmap(const XMLUIControlPointContext& context, const wxString& name) {
  return StoreBitmap(context.builder, name);
}

void VUROzizXMLBase::ReportProblem(const XMLUIBuildContext& context, const wxString& detail) {
  if (context.builder) context.builder->ReportProblem(detail);
}

// ---- VUROzizXMLList ----

VUROzizXMLList::VUROzizXMLList() {
  // One prototype serves all elements of its kind. Find takes the first that accepts a name, so
  // the order would matter if two accepted the same one. A new element type must be added here to
  // be recognised.
  prototypes.emplace_back(new VUROzizXMLUIDescription);
  prototypes.emplace_back(new VUROzizXMLRow);
  prototypes.emplace_back(new VUROzizXMLCol);
  prototypes.emplace_back(new VUROzizXMLGrid);
  prototypes.emplace_back(new VUROzizXMLControl);
  prototypes.emplace_back(new VUROzizXMLTab);
  prototypes.emplace_back(new VUROzizXMLTabPage);
  prototypes.emplace_back(new VUROzizXMLTwirler);
  prototypes.emplace_back(new VUROzizXMLControlLabel);
  prototypes.emplace_back(new VUROzizXMLControlImageLabel);
  prototypes.emplace_back(new VUROzizXMLControlComment);
  prototypes.emplace_back(new VUROzizXMLControlCombobox);
  prototypes.emplace_back(new VUROzizXMLControlHistogram);
  prototypes.emplace_back(new VUROzizXMLControlSlider);
  prototypes.emplace_back(new VUROzizXMLControlButton);
  prototypes.emplace_back(new VUROzizXMLControlTextbox);
  prototypes.emplace_back(new VUROzizXMLControlEyedropper);
  prototypes.emplace_back(new VUROzizXMLControlColorpicker);
  prototypes.emplace_back(new VUROzizXMLControlSplinecurve);
  prototypes.emplace_back(new VUROzizXMLControlCheckbox);
  prototypes.emplace_back(new VUROzizXMLControlListbox);
  prototypes.emplace_back(new VUROzizXMLControlCPButton);
  prototypes.emplace_back(new VUROzizXMLCPDescription);
  prototypes.emplace_back(new VUROzizXMLCPType);
}

VUROzizXMLList::~VUROzizXMLList() = default;

VUROzizXMLBase* VUROzizXMLList::Find(const wxString& name) const {
  for (const auto& p : prototypes)
    if (p->IsElement(name)) return p.get();
  return nullptr;
}

XMLUIItem* VUROzizXMLList::FindAndBuild(wxXmlNode* node, const XMLUIBuildContext& context) const {
  // A comment node is named "comment" like the comment element; only elements are built.
  if (!xmlui::IsElementNode(node)) return nullptr;
  // Text and comment nodes were passed over silently above; an element with an unknown name is
  // reported, and the caller can go on with its siblings.
  VUROzizXMLBase* handler = Find(node->GetName());
  if (!handler) {
    VUROzizXMLBase::ReportProblem(context, "<" + node->GetName() + "> is not an element of the description");
    return nullptr;
  }
  return handler->Build(node, context);
}

// Unlike FindAndBuild, unknown names are passed over without a report.
void VUROzizXMLList::FindAndCollect(wxXmlNode* node, const XMLUIControlPointContext& context) const {
  if (!node) return;
  if (VUROzizXMLBase* handler = Find(node->GetName())) handler->CollectControlPointTypes(node, context);
}

// ---- VUROzizXMLBuilder ----

namespace {

constexpr const char kUnreadableKey[] = "@VUROziz.WarningsErrors.ErrorUIDescription";
constexpr const char kSkippedKey[] = "@VUROziz.WarningsErrors.SkippedUIElement";

// Checks that text is well-formed XML nested at most maxDepth deep, without building anything
// (the toolkit's document frees its nodes recursively, so depth must be bounded before it reads).
struct DepthCheck {
  XML_Parser parser = nullptr;
  int depth = 0;
  int maxDepth = 0;
  bool tooDeep = false;

  // depth counts the elements open at present. With maxDepth 3, the root and three levels below it
  // pass, and the start of a fifth open element stops the parser for good.
  static void XMLCALL Start(void* data, const XML_Char*, const XML_Char**) {
    auto* self = static_cast<DepthCheck*>(data);
    // The root element is one level more than the description's own nesting.
    if (++self->depth > self->maxDepth + 1) {
      self->tooDeep = true;
      XML_StopParser(self->parser, XML_FALSE);
    }
  }
  static void XMLCALL End(void* data, const XML_Char*) { --static_cast<DepthCheck*>(data)->depth; }
};

// An empty result means that the text passed; otherwise it holds the reason, which LoadDescription
// shows in brackets.
wxString CheckWellFormed(const std::string& text, int maxDepth) {
  DepthCheck check;
  check.maxDepth = maxDepth;
  check.parser = XML_ParserCreate(nullptr);
  if (!check.parser) return "out of memory";
  XML_SetUserData(check.parser, &check);
  XML_SetElementHandler(check.parser, &DepthCheck::Start, &DepthCheck::End);
  wxString failure;
  // XML_Parse takes its length as an int, so a larger text is refused rather than cut; -1 marks
  // that case.
  const int length = text.size() > size_t(INT32_MAX) ? -1 : int(text.size());
  if (length < 0) {
    failure = "the description is too large";
  } else if (XML_Parse(check.parser, text.data(), length, XML_TRUE) != XML_STATUS_OK || check.tooDeep) {
    // Tested first because stopping the parser also makes XML_Parse fail, and expat's own message
    // would say only that parsing was aborted.
    if (check.tooDeep) {
      failure = wxString::Format("elements are nested deeper than %d levels", maxDepth);
    } else {
      const char* what = XML_ErrorString(XML_GetErrorCode(check.parser));
      failure = wxString::Format("%s at line %lu, column %lu", what ? what : "not well-formed XML",
                                 static_cast<unsigned long>(XML_GetCurrentLineNumber(check.parser)),
                                 static_cast<unsigned long>(XML_GetCurrentColumnNumber(check.parser)));
    }
  }
  // Freed last, since the error code and position above are read from the parser.
  XML_ParserFree(check.parser);
  return failure;
}

// Adds the item's window and sizer to a sizer of the given orientation: the item's growth along
// the sizer becomes the proportion, its growth across it wxEXPAND.
void AddWithGrowth(wxSizer* sizer, const XMLUIItem& item, int orientation) {
  const int across = orientation == wxHORIZONTAL ? wxVERTICAL : wxHORIZONTAL;
  // Growth uses the bits wxHORIZONTAL and wxVERTICAL. An item that grows horizontally gets
  // proportion 1 in a horizontal sizer, but proportion 0 with wxEXPAND in a vertical one.
  const int proportion = (item.growth & orientation) ? 1 : 0;
  const int flag = (item.growth & across) ? wxEXPAND : 0;
  if (item.window) sizer->Add(item.window, proportion, flag, 0);
  if (item.sizer) sizer->Add(item.sizer, proportion, flag, 0);
}

}  // namespace

// The handler list is made here. The event sink, id map and parameters are only pointed to and not
// deleted by the destructor, so they must outlive their use through the builder.
VUROzizXMLBuilder::VUROzizXMLBuilder(wxEvtHandler* eventSink_, wxObjectEventFunction eventMethod_,
                                     ParameterIdMap* parameterIds_, DynamicParametersCommon* parameters_,
                                     PreviewChildObjectList** overlayLists_)
    : handlers(new VUROzizXMLList),
      eventSink(eventSink_),
      eventMethod(eventMethod_),
      parameterIds(parameterIds_),
      parameters(parameters_),
      overlayLists(overlayLists_) {}

VUROzizXMLBuilder::~VUROzizXMLBuilder() {
  document.reset();
  parameterPrefix.clear();
}

int VUROzizXMLBuilder::NewControlId() {
  // The fixed ids of the dialog and its parts lie below 10000.
  if (wxGetCurrentId() < 10000) wxRegisterId(10000);
  return wxNewId();
}

// Clears the former result first, so a failed load leaves no old document behind. The failure is
// kept in loadFailure for Build as well as added to problems.
bool VUROzizXMLBuilder::LoadDescription(wxInputStream& stream, const wxString& filterId) {
  document.reset();
  problems.clear();
  loadFailure.clear();
  parameterPrefix = filterId;
  std::string text;
  char chunk[4096];
  while (stream.IsOk() && !stream.Eof()) {
    stream.Read(chunk, sizeof chunk);
    const size_t got = stream.LastRead();
    // A read that brings no bytes ends the loop even if the stream reports neither its end nor an
    // error, which would otherwise repeat forever.
    if (got == 0) break;
    text.append(chunk, got);
  }
  loadFailure = CheckWellFormed(text, kMaxDepth);
  if (!loadFailure.empty()) {
    problems.Add(Localizer::TranslateString(kUnreadableKey) + " (" + loadFailure + ")");
    return false;
  }
  auto doc = std::make_unique<wxXmlDocument>();
  wxMemoryInputStream in(text.data(), text.size());
  wxLogNull quiet;  // checked above; nothing may pop up a log window from here
  if (!doc->Load(in, "UTF-8", 0) || !doc->GetRoot()) {
    loadFailure = "the document could not be read";
    problems.Add(Localizer::TranslateString(kUnreadableKey) + " (" + loadFailure + ")");
    return false;
  }
  // Stored only after a complete load, so the other methods see either a document with a root or
  // none.
  document = std::move(doc);
  return true;
}

// loadFailure and problems stay. After a failed load Build still makes the error panel, while
// after a good one it finds no document and returns null.
void VUROzizXMLBuilder::UnloadDescription() {
  document.reset();
  parameterPrefix.clear();
}

// Searches only the direct children of the root, and the first match wins; later elements of the
// same name are ignored.
wxXmlNode* VUROzizXMLBuilder::RootChild(const wxString& name) const {
  if (!document || !document->GetRoot()) return nullptr;
  for (wxXmlNode* c = document->GetRoot()->GetChildren(); c; c = c->GetNext())
    if (xmlui::IsElementNode(c) && c->GetName() == name) return c;
  return nullptr;
}

bool VUROzizXMLBuilder::HasControlPointDescription() const { return RootChild("cpdescription") != nullptr; }

void VUROzizXMLBuilder::ReportProblem(const wxString& detail) {
  problems.Add(Localizer::TranslateString(kSkippedKey) + ": " + detail);
}

void VUROzizXMLBuilder::SetParameterName(int id, const wxString& fullName) {
  if (parameterIds) (*parameterIds)[id] = fullName;
}

// The method is called on eventSink, not on the window. If the window, sink or method is missing,
// nothing is connected and the control still works without reporting.
void VUROzizXMLBuilder::ConnectControl(wxWindow* window, int id, wxEventType type) {
  if (!window || !eventSink || !eventMethod) return;
  window->GetEventHandler()->Connect(id, type, eventMethod, nullptr, eventSink);
}

// Gives an error panel after a failed load, the built panel on success, and null when there is no
// uidescription or it produced no sizer. Callers must handle null.
wxPanel* VUROzizXMLBuilder::Build(wxWindow* parent, long filterIndex, const wxString& filterId) {
  // Searches from the end, so an id "a:b:Tint" gives the panel name "Tint:Panel"; an id without a
  // colon is used whole.
  const int colon = filterId.Find(':', true);
  const wxString panelName = (colon == wxNOT_FOUND ? filterId : filterId.Mid(size_t(colon) + 1)) + ":Panel";
  if (!loadFailure.empty()) {
    // The user sees why the filter has no controls; the filter itself still runs.
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                              panelName);
    auto* text = new wxStaticText(panel, wxID_ANY, Localizer::TranslateString(kUnreadableKey), wxDefaultPosition,
                                  wxDefaultSize, 0, "DescriptionError");
    text->SetForegroundColour(wxColour(154, 154, 154));
    GUI_Common::WrapLabel(text, 220);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Fixed spacers of 22 on both sides; the text between them has proportion 1 and takes the
    // remaining width.
    sizer->Add(22, 0, 0);
    sizer->Add(text, 1, wxTOP | wxBOTTOM, 12);
    sizer->Add(22, 0, 0);
    panel->SetSizer(sizer);
    return panel;
  }
  wxXmlNode* description = RootChild("uidescription");
  if (!description) return nullptr;
  auto* panel =
      new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, panelName);
  XMLUIBuildContext top;
  top.builder = this;
  top.handlers = handlers.get();
  top.parent = panel;
  // The unique_ptr frees only the item record. The windows belong to their parents and the sizer
  // goes to the panel below.
  std::unique_ptr<XMLUIItem> item(handlers->FindAndBuild(description, top));
  // The panel can lay out only a sizer, so a result with just a window counts as a failure, and
  // the window and the panel made above are destroyed.
  if (!item || !item->sizer) {
    if (item && item->window) item->window->Destroy();
    panel->Destroy();
    return nullptr;
  }
  panel->SetSizer(item->sizer);
  // The additional area comes only for filters without their own cpdescription. The sizer already
  // belongs to the panel here, but item still points to it, so the area can be added at the
  // bottom.
  if (!RootChild("cpdescription") && controlPointArea) {
    if (wxWindow* area = controlPointArea(panel, top, parameters, overlayLists, filterIndex))
      item->sizer->Add(area, 0, wxEXPAND, 0);
  }
  return panel;
}

// With a cpdescription the handlers fill the map; without one it receives the single entry
// "selection".
void VUROzizXMLBuilder::StoreControlPointTypes(ControlPointTypeMap* types) {
  if (!types) return;
  if (wxXmlNode* cp = RootChild("cpdescription")) {
    XMLUIControlPointContext context;
    context.builder = this;
    context.handlers = handlers.get();
    context.types = types;
    handlers->FindAndCollect(cp, context);
    return;
  }
  ControlPointType* selection = ControlPointType::GetSelectionType();
  auto it = types->find("selection");
  // An entry already there is deleted before it is replaced, as its pointer would be lost. If it
  // is the same object it must stay, or the map would point to freed memory.
  if (it != types->end() && it->second != selection) delete it->second;
  (*types)["selection"] = selection;
}

// ---- shared layout helpers (used by the layout elements) ----

namespace xmlui {

// Makes the helper from the unnamed namespace available to the layout elements in other source
// files.
void AddItem(wxSizer* sizer, const XMLUIItem& item, int orientation) { AddWithGrowth(sizer, item, orientation); }

}  // namespace xmlui

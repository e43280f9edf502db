// Layout elements: the panel's content, rows, columns, grids, the tooltip context of "control",
// tabs in their three forms, tab pages and plain twirlers.
#include <algorithm>
#include <climits>

#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/xml/xml.h>

#include "DynamicParametersCommon.h"
#include "CenteredTabControl.h"
#include "IconicComboBox.h"
#include "Notebook.h"
#include "Twirler.h"
#include "XMLUIElements.h"

using xmlui::AddItem;

namespace {

constexpr int kMargin = 22;

// Builds the element children of node in document order with the given context; children that
// yield nothing are dropped.
XMLUIItemList BuildChildren(wxXmlNode* node, const XMLUIBuildContext& context) {
  XMLUIItemList items;
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (!xmlui::IsElementNode(c)) continue;
    if (XMLUIItem* item = VUROzizXMLBase::BuildChild(context, c, context)) items.emplace_back(item);
  }
  return items;
}

void Spacer(wxSizer* sizer, int width) { sizer->Add(width, 0, 0); }

// The layout shared by "uidescription", "tabpage" and "twirler".
wxSizer* PanelLayout(const XMLUIItemList& items) {
  int stacking = 0;
  for (const auto& it : items)
    if (it->stacking != 0) {
      stacking = it->stacking;
      break;
    }
  if (stacking == wxVERTICAL) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (const auto& it : items) {
      if (it->leadingWidth >= kMargin && it->trailingWidth >= kMargin) {
        AddItem(column, *it, wxVERTICAL);
        continue;
      }
      auto* line = new wxBoxSizer(wxHORIZONTAL);
      if (it->leadingWidth < kMargin) Spacer(line, kMargin - it->leadingWidth);
      AddItem(line, *it, wxHORIZONTAL);
      if (it->trailingWidth < kMargin) Spacer(line, kMargin - it->trailingWidth);
      column->Add(line, (it->growth & wxVERTICAL) ? 1 : 0, wxEXPAND, 0);
    }
    return column;
  }
  auto* line = new wxBoxSizer(wxHORIZONTAL);
  if (items.empty()) {
    Spacer(line, kMargin);
    Spacer(line, kMargin);
    return line;
  }
  if (items.front()->leadingWidth < kMargin) Spacer(line, kMargin - items.front()->leadingWidth);
  for (const auto& it : items) AddItem(line, *it, wxHORIZONTAL);
  if (items.back()->trailingWidth < kMargin) Spacer(line, kMargin - items.back()->trailingWidth);
  return line;
}

XMLUIItem* PanelItem(wxWindow* window, wxSizer* sizer) {
  auto* item = new XMLUIItem;
  item->leadingWidth = kMargin;
  item->trailingWidth = kMargin;
  item->window = window;
  item->sizer = sizer;
  item->growth = wxHORIZONTAL;
  return item;
}

wxPanel* NewPanel(wxWindow* parent, const char* name) {
  return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, name);
}

// Removes what an item built but nobody placed.
void Discard(XMLUIItem* item) {
  if (!item) return;
  if (item->window) item->window->Destroy();
  delete item->sizer;  // a sizer never added to a window or sizer has no owner
  delete item;
}

}  // namespace

XMLUIItem* VUROzizXMLUIDescription::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  XMLUIItemList items = BuildChildren(node, context);
  return PanelItem(nullptr, PanelLayout(items));
}

XMLUIItem* VUROzizXMLRow::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  XMLUIItemList items = BuildChildren(node, context);
  if (items.empty()) return nullptr;
  if (items.size() == 1) {
    auto* item = new XMLUIItem(*items.front());
    item->stacking = wxVERTICAL;
    item->alignment = 0;
    return item;
  }
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  int growth = 0;
  for (const auto& it : items) {
    if (it->alignment & wxALIGN_RIGHT) {
      sizer->AddStretchSpacer(1);
      growth |= wxHORIZONTAL;
    }
    AddItem(sizer, *it, wxHORIZONTAL);
    growth |= it->growth & (wxHORIZONTAL | wxVERTICAL);
  }
  auto* item = new XMLUIItem;
  item->leadingWidth = items.front()->leadingWidth;
  item->trailingWidth = items.back()->trailingWidth;
  item->sizer = sizer;
  item->stacking = wxVERTICAL;
  item->growth = growth;
  return item;
}

XMLUIItem* VUROzizXMLCol::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  XMLUIItemList items = BuildChildren(node, context);
  if (items.empty()) return nullptr;
  if (items.size() == 1) {
    auto* item = new XMLUIItem(*items.front());
    item->stacking = wxHORIZONTAL;
    return item;
  }
  int lead = INT_MIN, trail = INT_MIN, alignment = 0, growth = 0;
  for (const auto& it : items) {
    lead = std::max(lead, it->leadingWidth);
    trail = std::max(trail, it->trailingWidth);
    alignment |= it->alignment & wxALIGN_RIGHT;
    growth |= it->growth & (wxHORIZONTAL | wxVERTICAL);
  }
  auto* column = new wxBoxSizer(wxVERTICAL);
  for (const auto& it : items) {
    if (it->leadingWidth < lead || it->trailingWidth < trail) {
      auto* line = new wxBoxSizer(wxHORIZONTAL);
      if (lead - it->leadingWidth > 0) Spacer(line, lead - it->leadingWidth);
      AddItem(line, *it, wxHORIZONTAL);
      if (trail - it->trailingWidth > 0) Spacer(line, trail - it->trailingWidth);
      column->Add(line, (it->growth & wxVERTICAL) ? 1 : 0, wxEXPAND, 0);
    } else {
      AddItem(column, *it, wxVERTICAL);
    }
  }
  auto* item = new XMLUIItem;
  item->leadingWidth = lead;
  item->trailingWidth = trail;
  item->sizer = column;
  item->stacking = wxHORIZONTAL;
  item->alignment = alignment;
  item->growth = growth;
  return item;
}

XMLUIItem* VUROzizXMLGrid::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  // Counts beyond this are refused: a grid of a panel never has that many cells.
  constexpr long kMaxCount = 10000;
  long cols = 0, rows = 0;
  if (!xmlui::ParseInteger(xmlui::Attribute(node, "cols"), 1, kMaxCount, &cols)) {
    ReportProblem(context, "<grid> needs \"cols\" between 1 and 10000, not \"" + xmlui::Attribute(node, "cols") + "\"");
    return nullptr;
  }
  if (!xmlui::ParseInteger(xmlui::Attribute(node, "rows"), 0, kMaxCount, &rows)) rows = 0;
  XMLUIItemList items = BuildChildren(node, context);
  const long count = long(items.size());
  // Columns and rows without items have no size and no gap: fewer of them look the same, and
  // a row count too small for the items lets the grid grow (the toolkit refuses extra items).
  const long usedCols = std::max(1L, std::min(cols, count));
  const long neededRows = (count + usedCols - 1) / usedCols;
  rows = rows >= neededRows ? neededRows : 0;
  std::vector<int> lead(size_t(usedCols), 0), trail(size_t(usedCols), 0);
  std::vector<bool> seen(size_t(usedCols), false);
  for (long k = 0; k < count; ++k) {
    const size_t c = size_t(k % cols);
    const XMLUIItem& it = *items[size_t(k)];
    lead[c] = seen[c] ? std::max(lead[c], it.leadingWidth) : it.leadingWidth;
    trail[c] = seen[c] ? std::max(trail[c], it.trailingWidth) : it.trailingWidth;
    seen[c] = true;
  }
  auto* grid = new wxFlexGridSizer(int(rows), int(usedCols), 0, 0);
  for (long k = 0; k < count; ++k) {
    const size_t c = size_t(k % cols);
    const XMLUIItem& it = *items[size_t(k)];
    if (it.leadingWidth < lead[c] || it.trailingWidth < trail[c]) {
      auto* cell = new wxBoxSizer(wxHORIZONTAL);
      if (lead[c] - it.leadingWidth > 0) Spacer(cell, lead[c] - it.leadingWidth);
      if (it.window) cell->Add(it.window, 1, wxEXPAND, 0);
      if (it.sizer) cell->Add(it.sizer, 1, wxEXPAND, 0);
      if (trail[c] - it.trailingWidth > 0) Spacer(cell, trail[c] - it.trailingWidth);
      grid->Add(cell, 0, wxEXPAND, 0);
    } else {
      if (it.window) grid->Add(it.window, 1, wxEXPAND, 0);
      if (it.sizer) grid->Add(it.sizer, 1, wxEXPAND, 0);
    }
  }
  auto* item = new XMLUIItem;
  item->leadingWidth = lead.front();
  // The last column of the description's count (0 when it holds no item).
  item->trailingWidth = cols <= count ? trail[size_t(cols - 1)] : 0;
  item->sizer = grid;
  return item;
}

XMLUIItem* VUROzizXMLControl::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  XMLUIBuildContext child = context;
  child.tooltip = xmlui::Attribute(node, "tooltip");
  // Only the last control element is placed, so only it is built: an earlier one would be a
  // bound control that nobody sees.
  wxXmlNode* last = nullptr;
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext())
    if (xmlui::IsElementNode(c)) last = c;
  return last ? BuildChild(context, last, child) : nullptr;
}

XMLUIItem* VUROzizXMLTabPage::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  wxPanel* panel = NewPanel(context.parent, "tabpage");
  XMLUIBuildContext child = context;
  child.parent = panel;
  XMLUIItemList items = BuildChildren(node, child);
  panel->SetSizer(PanelLayout(items));
  return PanelItem(panel, nullptr);
}

XMLUIItem* VUROzizXMLTwirler::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  const int id = VUROzizXMLBuilder::NewControlId();
  const wxString title = xmlui::Attribute(node, "title");
  auto* twirler = new Twirler(context.parent, id, kMargin, kMargin);
  wxPanel* panel = NewPanel(twirler, "panel");
  XMLUIBuildContext child = context;
  child.parent = panel;
  XMLUIItemList items = BuildChildren(node, child);
  panel->SetSizer(PanelLayout(items));
  twirler->SetContent(Translate(title), panel, nullptr, false, false, true);
  return PanelItem(twirler, nullptr);
}

namespace {

// The twirler form: page 1 shown while expanded, page 2 (the last page) while collapsed; the
// open state is read from "<full>.open" and written by the dialog when the twirler is toggled.
XMLUIItem* BuildTwirlerTab(wxXmlNode* node, wxXmlNode* form, const XMLUIBuildContext& context) {
  const wxString name = xmlui::Attribute(node, "name");
  wxString title = xmlui::Attribute(form, "title");
  if (!title.empty()) title = VUROzizXMLBase::Translate(title);
  wxXmlNode* first = nullptr;
  wxXmlNode* last = nullptr;
  for (wxXmlNode* c = form->GetNext(); c; c = c->GetNext()) {
    if (!xmlui::IsElementNode(c)) continue;
    if (!first) first = c;
    last = c;
  }
  if (!first) {
    VUROzizXMLBase::ReportProblem(context, "<tab name=\"" + name + "\"> has no page after its <twirlercontrol>");
    return nullptr;
  }
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* twirler = new Twirler(context.parent, id, kMargin, kMargin);
  XMLUIBuildContext child = context;
  child.parent = twirler;
  XMLUIItem* one = VUROzizXMLBase::BuildChild(context, first, child);
  XMLUIItem* two = last != first ? VUROzizXMLBase::BuildChild(context, last, child) : nullptr;
  wxWindow* page1 = one ? one->window : nullptr;
  wxWindow* page2 = two ? two->window : nullptr;
  if (one && !page1) Discard(one); else delete one;
  if (two && !page2) Discard(two); else delete two;
  if (!page1) {
    VUROzizXMLBase::ReportProblem(context, "the first page of <tab name=\"" + name + "\"> yields no window");
    if (page2) page2->Destroy();
    twirler->Destroy();
    return nullptr;
  }
  const wxString full = VUROzizXMLBase::GetFullParameterName(context, name);
  bool open = false;
  if (DynamicParametersCommon* store = VUROzizXMLBase::GetParameters(context)) {
    bool stored = false;
    if (store->GetBool(full + ".open", &stored)) open = stored;
  }
  VUROzizXMLBase::SetParameterName(context, id, full);
  VUROzizXMLBase::ConnectControl(context, id, wxEVT_COMMAND_NOTEBOOK_PAGE_CHANGED);
  twirler->SetContent(title, page1, page2, false, open, true);
  return PanelItem(twirler, nullptr);
}

// The pages after the tab's first child element, in a Notebook driven by tabs; labels name them in
// order (a page beyond the labels gets an empty one). A page that yields no window is left out.
void AddPages(wxXmlNode* form, Notebook* notebook, const wxArrayString& labels, int selected,
              const XMLUIBuildContext& context) {
  XMLUIBuildContext child = context;
  child.parent = notebook;
  int k = 0;
  for (wxXmlNode* c = form->GetNext(); c; c = c->GetNext()) {
    if (!xmlui::IsElementNode(c)) continue;
    XMLUIItem* item = VUROzizXMLBase::BuildChild(context, c, child);
    if (!item || !item->window) {
      VUROzizXMLBase::ReportProblem(context, "a page <" + c->GetName() + "> of a <tab> yields no window");
      Discard(item);
      continue;
    }
    const wxString label = k < int(labels.size()) ? VUROzizXMLBase::Translate(labels[size_t(k)]) : wxString();
    notebook->AddPage(item->window, label, k == selected);
    delete item;
    ++k;
  }
}

// The labels of the pages: the "text" of each element child of node.
wxArrayString PageLabels(wxXmlNode* node) {
  wxArrayString labels;
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext())
    if (xmlui::IsElementNode(c)) labels.Add(xmlui::Attribute(c, "text"));
  return labels;
}

// The combo form: the selected page lives in the tab's integer parameter.
XMLUIItem* BuildComboTab(wxXmlNode* node, wxXmlNode* form, wxXmlNode* combo, const XMLUIBuildContext& context) {
  const wxArrayString labels = PageLabels(combo);
  int pages = 0;
  for (wxXmlNode* c = form->GetNext(); c; c = c->GetNext())
    if (xmlui::IsElementNode(c)) ++pages;
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* box = new IconicComboBox(context.parent, id, wxString(), wxArrayString(), wxArrayString(), 3, true,
                                 "ComboboxCtrl");
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* line = new wxBoxSizer(wxHORIZONTAL);
  line->AddStretchSpacer(1);
  line->Add(box, 0, 0, 0);  // centred by the stretching spacers
  line->AddStretchSpacer(1);
  // The line spans the column so that its stretching spacers can centre the box.
  column->Add(line, 0, wxEXPAND, 0);
  column->Add(15, 15);
  const wxString full = VUROzizXMLBase::GetFullParameterName(context, xmlui::Attribute(node, "name"));
  VUROzizXMLBase::SetParameterName(context, id, full);
  int selected = 0;
  if (DynamicParametersCommon* store = VUROzizXMLBase::GetParameters(context)) {
    long stored = 0;
    // A page that does not exist shows the first one. Without a stored page the first one is
    // stored: the empty box's "no selection" would show no page on every later build.
    if (store->GetInt(full, &stored)) selected = stored >= 0 && stored < pages ? int(stored) : 0;
    else store->SetInt(full, 0, false);
    store->Bind(full, box, false);
  }
  VUROzizXMLBase::ConnectControl(context, id, wxEVT_COMMAND_COMBOBOX_SELECTED);
  auto* notebook = new Notebook(context.parent, box, id);
  column->Add(notebook, 1, wxEXPAND, 0);
  AddPages(form, notebook, labels, selected, context);
  return PanelItem(nullptr, column);
}

// The tab strip form: keeps no state, the first page shows whenever the panel is built.
XMLUIItem* BuildStripTab(wxXmlNode* form, const XMLUIBuildContext& context) {
  const wxArrayString labels = PageLabels(form);
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* strip = new CenteredTabControl(context.parent, id, wxDefaultPosition, wxDefaultSize, 0);
  column->Add(strip, 0, wxEXPAND, 0);
  auto* notebook = new Notebook(context.parent, strip, id);
  column->Add(notebook, 1, wxEXPAND, 0);
  AddPages(form, notebook, labels, 0, context);
  return PanelItem(nullptr, column);
}

}  // namespace

XMLUIItem* VUROzizXMLTab::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  wxXmlNode* form = node->GetChildren();
  while (form && !xmlui::IsElementNode(form)) form = form->GetNext();
  if (!form) {
    ReportProblem(context, "<tab> without content");
    return nullptr;
  }
  if (form->GetName() == "twirlercontrol") return BuildTwirlerTab(node, form, context);
  if (form->GetName() == "tabcontrol") return BuildStripTab(form, context);
  if (form->GetName() == "control") {
    wxXmlNode* box = form->GetChildren();
    while (box && !xmlui::IsElementNode(box)) box = box->GetNext();
    if (box && box->GetName() == "combobox") return BuildComboTab(node, form, box, context);
  }
  ReportProblem(context, "<tab> begins with <" + form->GetName() + ">, not a twirler, tab strip or combo box");
  return nullptr;
}

// The kit's static event tables and class information: which event types and window ids each
// class routes, which table it chains to, that the mouse group goes to one handler, and that the
// dynamic classes are registered by name with the right base.
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/odcombo.h>
#include <wx/utils.h>

#include "ComboBox.h"
#include "DialogBase.h"
#include "EditText.h"
#include "FoldPanel.h"
#include "FoldPanelArea.h"
#include "FoldPanelButton.h"
#include "HistogramDisplay.h"
#include "IconicComboBox.h"
#include "ImagePanel.h"
#include "ImageSlider.h"
#include "ListBox.h"
#include "ScrollBar.h"
#include "ScrollPanel.h"
#include "Separator.h"
#include "SizerPosition.h"
#include "Slider.h"
#include "SliderMath.h"
#include "SplineControl.h"
#include "TextCtrl.h"
#include "Widgets3Test.h"

namespace {

// The static table a class's event handling starts from (what GetEventTable returns).
template <class C>
struct TableOf : C {
  // The table is a protected static member, so it is reached from a derived struct. No object is
  // ever made, so C needs no default constructor. If C declares no table, the name resolves to the
  // inherited one, which the shared-table test relies on.
  static const wxEventTable* Get() { return &C::sm_eventTable; }
};

// One table entry reduced to what can be compared by value. The handler is left out, so equal rows
// say nothing about which method they call.
struct Row {
  wxEventType type;
  int id, lastId;
  bool operator==(const Row& o) const { return type == o.type && id == o.id && lastId == o.lastId; }
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.type << ", " << r.id << ", " << r.lastId << "}";
}

std::vector<Row> RowsOf(const wxEventTable* table) {
  std::vector<Row> rows;
  // A static table ends with an entry whose function is null. The walk covers only the class's own
  // entries and doesn't follow baseTable.
  for (const wxEventTableEntry* e = table->entries; e->m_fn; ++e) rows.push_back({e->m_eventType, e->m_id, e->m_lastId});
  return rows;
}

// The order matters: Expand copies this list into the expected rows, which are compared element by
// element with the real table.
const std::vector<wxEventType>& MouseGroup() {
  static const std::vector<wxEventType> group = {
      wxEVT_LEFT_DOWN,   wxEVT_LEFT_UP,      wxEVT_LEFT_DCLICK,   wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
      wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,      wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
      wxEVT_AUX1_UP,     wxEVT_AUX1_DCLICK,  wxEVT_AUX2_DOWN,     wxEVT_AUX2_UP,     wxEVT_AUX2_DCLICK,
      wxEVT_MOTION,      wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW,  wxEVT_MOUSEWHEEL};
  return group;
}

// A row list written as the class's table reads: MOUSE stands for the nineteen mouse rows.
const wxEventType MOUSE = -12345;
// Each placeholder is replaced in place and its id fields are ignored. For FoldPanelButton, paint,
// erase, kMouse and capture lost become 1 + 1 + 19 + 1 = 22 rows.
std::vector<Row> Expand(std::initializer_list<Row> rows) {
  std::vector<Row> out;
  for (const Row& r : rows) {
    if (r.type == MOUSE) {
      for (wxEventType t : MouseGroup()) out.push_back({t, wxID_ANY, wxID_ANY});
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// As the first id, wxID_ANY matches every window id; as the last id, it means the row is not a
// range.
Row Any(wxEventType t) { return {t, wxID_ANY, wxID_ANY}; }
// Matches exactly one id, because the last id stays wxID_ANY.
Row Id(wxEventType t, int id) { return {t, id, wxID_ANY}; }
const Row kMouse = {MOUSE, 0, 0};

struct TableCase {
  const char* name;
  const wxEventTable* table;
  const wxEventTable* base;
  std::vector<Row> rows;
};

TEST(KitEventTables, EachClassRoutesItsRowsAndChainsToItsBase) {
  // Both pointers are looked up through the toolkit class, so they name whichever table that class
  // owns or inherits.
  const wxEventTable* window = TableOf<wxControl>::Get();
  const wxEventTable* panel = TableOf<wxPanel>::Get();
  // Rows must be listed in the order of the class's table. The Slider menu row is the one true
  // range here, and both of its ends, 1235 and 1249, are included.
  const TableCase cases[] = {
      {"FoldPanelButton", TableOf<FoldPanelButton>::Get(), window,
       Expand({Any(wxEVT_PAINT), Any(wxEVT_ERASE_BACKGROUND), kMouse, Any(wxEVT_MOUSE_CAPTURE_LOST)})},
      {"FoldPanelArea", TableOf<FoldPanelArea>::Get(), panel,
       Expand({Any(wxEVT_PAINT), Any(wxEVT_ERASE_BACKGROUND), Any(wxEVT_MOUSEWHEEL)})},
      {"FoldPanel", TableOf<FoldPanel>::Get(), TableOf<ScrollPanel>::Get(), Expand({Any(wxEVT_PAINT)})},
      {"FoldPanelContWin", TableOf<FoldPanelContWin>::Get(), panel, Expand({Any(wxEVT_MOUSEWHEEL)})},
      {"SizerPosition", TableOf<SizerPosition>::Get(), window, Expand({Any(wxEVT_PAINT)})},
      {"EditText", TableOf<EditText>::Get(), TableOf<wxEvtHandler>::Get(),
       Expand({Any(wxEVT_KEY_DOWN), Any(wxEVT_CHAR), kMouse, Any(wxEVT_MOUSE_CAPTURE_LOST), Id(wxEVT_TIMER, 1000)})},
      {"ScrollBar", TableOf<ScrollBar>::Get(), window,
       Expand({Any(wxEVT_PAINT), Any(wxEVT_ERASE_BACKGROUND), kMouse, Any(wxEVT_MOUSE_CAPTURE_LOST),
               Id(wxEVT_TIMER, 1234)})},
      {"ComboBoxPopup", TableOf<ComboBoxPopup>::Get(), TableOf<wxVListBoxComboPopup>::Get(),
       Expand({Any(wxEVT_MOTION), Any(wxEVT_LEAVE_WINDOW), Any(wxEVT_LEFT_UP), Any(wxEVT_KEY_DOWN)})},
      {"ComboBox", TableOf<ComboBox>::Get(), TableOf<wxOwnerDrawnComboBox>::Get(),
       Expand({Any(wxEVT_PAINT), Any(wxEVT_CHILD_FOCUS), Any(wxEVT_ENTER_WINDOW), Any(wxEVT_LEAVE_WINDOW)})},
      {"DialogBase", TableOf<DialogBase>::Get(), TableOf<wxDialog>::Get(),
       Expand({Any(wxEVT_ERASE_BACKGROUND), Any(wxEVT_PAINT), Any(wxEVT_SIZE), Any(wxEVT_MOVE)})},
      {"DialogBaseNative", TableOf<DialogBaseNative>::Get(), TableOf<wxDialog>::Get(),
       Expand({Any(wxEVT_ERASE_BACKGROUND), Any(wxEVT_PAINT)})},
      {"Separator", TableOf<Separator>::Get(), window, Expand({Any(wxEVT_PAINT)})},
      {"Slider", TableOf<Slider>::Get(), window,
       Expand({kMouse, Any(wxEVT_MOUSE_CAPTURE_LOST), Any(wxEVT_PAINT), {wxEVT_MENU, 1235, 1249},
               Any(wxEVT_CHILD_FOCUS), Any(wxEVT_KILL_FOCUS), Id(wxEVT_TEXT, 1234)})},
      {"SplineControl", TableOf<SplineControl>::Get(), window,
       Expand({kMouse, Any(wxEVT_MOUSE_CAPTURE_LOST), Any(wxEVT_PAINT), Any(wxEVT_ERASE_BACKGROUND)})},
      {"HistogramDisplay", TableOf<HistogramDisplay>::Get(), window,
       Expand({Any(wxEVT_PAINT), Any(wxEVT_ERASE_BACKGROUND), kMouse})},
      {"IconicComboBoxPopup", TableOf<IconicComboBoxPopup>::Get(), TableOf<ComboBoxPopup>::Get(),
       Expand({Any(wxEVT_LEFT_UP), Any(wxEVT_KEY_DOWN)})},
      {"ImagePanel", TableOf<ImagePanel>::Get(), panel,
       Expand({Any(wxEVT_PAINT), Any(wxEVT_ERASE_BACKGROUND), kMouse, Any(wxEVT_MOUSE_CAPTURE_LOST)})},
      {"TextCtrl", TableOf<TextCtrl>::Get(), window,
       Expand({Any(wxEVT_PAINT), Any(wxEVT_KILL_FOCUS), Any(wxEVT_LEFT_DOWN), Any(wxEVT_RIGHT_DOWN)})},
      {"ListBox", TableOf<ListBox>::Get(), window,
       Expand({kMouse, Any(wxEVT_PAINT), Any(wxEVT_ERASE_BACKGROUND), Any(wxEVT_CHILD_FOCUS)})},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared by address: the chain must lead to that very table, not to one with equal rows.
    EXPECT_EQ(c.table->baseTable, c.base);
    // A missing, extra or reordered row fails here.
    EXPECT_EQ(RowsOf(c.table), c.rows);
    // A table with the whole mouse group sends it to one handler.
    std::vector<wxEventFunction> mouseHandlers;
    // The rows carry no handler, so the entries are walked again to collect the methods bound to
    // mouse events.
    for (const wxEventTableEntry* e = c.table->entries; e->m_fn; ++e) {
      for (wxEventType t : MouseGroup()) {
        if (e->m_eventType == t) mouseHandlers.push_back(e->m_fn->GetEvtMethod());
      }
    }
    // Classes with only some mouse rows may use separate handlers and are passed over.
    // ComboBoxPopup, for instance, yields 3 entries and FoldPanelArea 1, against 19 for the full
    // group.
    if (mouseHandlers.size() == MouseGroup().size()) {
      for (wxEventFunction f : mouseHandlers) EXPECT_TRUE(f == mouseHandlers[0]);
    }
  }
}

TEST(KitEventTables, SubclassesShareTheirBaseTable) {
  // Each table is owned by one class; these subclasses add none of their own.
  EXPECT_EQ(TableOf<ScrollBarDark>::Get(), TableOf<ScrollBar>::Get());
  // Equal addresses prove that the subclass declares no table. One that gains its own would fail
  // here and need a row list in the test above.
  EXPECT_EQ(TableOf<ScrollBarDP>::Get(), TableOf<ScrollBar>::Get());
  EXPECT_EQ(TableOf<IconicComboBox>::Get(), TableOf<ComboBox>::Get());
  EXPECT_EQ(TableOf<ImageSlider>::Get(), TableOf<Slider>::Get());
}

TEST(KitEventTables, DynamicClassesAreRegisteredByName) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {{"FoldPanelButton", "wxControl"},
               {"FoldPanelArea", "wxPanel"},
               {"FoldPanel", "wxScrolledWindow"},
               {"ComboBox", "wxOwnerDrawnComboBox"},
               {"TextCtrl", "wxControl"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wxClassInfo* info = wxClassInfo::FindClass(c.name);
    ASSERT_NE(info, nullptr);
    // This is the base named in the class information, which can differ from the event table
    // chain: FoldPanel chains to the table of ScrollPanel, yet names wxScrolledWindow, as
    // ScrollPanel itself is not registered.
    EXPECT_EQ(wxString(info->GetBaseClassName1()), c.base);
    // Creation by name uses the default constructor, and the caller owns the result.
    wxObject* made = info->CreateObject();
    ASSERT_NE(made, nullptr);
    // Had the class merely inherited its class information, the object would report its base here.
    EXPECT_EQ(made->GetClassInfo(), info);
    delete made;
  }
  // These classes can't be created by name. Their objects report the class information of the
  // nearest base that has some, as the last test shows for a combo box.
  for (const char* none : {"ScrollPanel", "Slider", "ListBox", "IconicComboBox", "ScrollBar"}) {
    EXPECT_EQ(wxClassInfo::FindClass(none), nullptr) << none;
  }
}

class KitEventDispatch : public Widgets3Test {};

// The slider keeps its value from case to case, so the order counts. From 50, ids 1250 and 1234
// lie outside the menu range and change nothing; 1235 adds 1, 1236 takes it away again and 1239
// adds 10, giving 60. Id 1249 is routed but leaves the value alone. Id 1234 has a row too, but for
// text events, so a menu event doesn't match it.
TEST_F(KitEventDispatch, SliderStepsOnlyForItsMenuIds) {
  auto* s = new Slider(panel(), 77, 0, 50, 100, wxPoint(10, 10), wxDefaultSize, "Amount", "", 0, false, 7, 1);
  s->SetSize(213, s->GetBestSize().y);
  Show();
  const struct {
    int id;
    int value;
  } cases[] = {{1250, 50}, {1234, 50}, {1235, 51}, {1236, 50}, {1239, 60}, {1249, 60}};
  for (const auto& c : cases) {
    wxCommandEvent menu(wxEVT_MENU, c.id);
    // An event built by hand has no source object until one is set.
    menu.SetEventObject(s);
    s->GetEventHandler()->ProcessEvent(menu);
    EXPECT_EQ(s->GetValue(), c.value) << "menu id " << c.id;
  }
}

// The face of an iconic combo box is painted by its own override, reached through the combo
// box's table row.
class PaintCounting : public IconicComboBox {
 public:
  using IconicComboBox::IconicComboBox;
  int painted = 0;
  // The table row holds a pointer to a virtual member function, so calling it dispatches to this
  // override without a row of its own. Forwarding to the base keeps the face drawn.
  void PaintControl(wxPaintEvent& event) override {
    ++painted;
    IconicComboBox::PaintControl(event);
  }
};

TEST_F(KitEventDispatch, IconicComboBoxPaintsThroughItsOverride) {
  wxArrayString items;
  items.Add("One");
  items.Add("Two");
  auto* c = new PaintCounting(panel(), wxID_ANY, "", items, 0, false, "combo");
  c->SetSelection(0);
  Show();
  // A newly shown window may not be paintable at once. The loop retries up to 20 times, sleeping
  // 10 ms each round, and stops at the first paint.
  for (int i = 0; i < 20 && c->painted == 0; ++i) {
    c->Refresh();
    c->Update();
    kittest::Pump();
    wxMilliSleep(10);
  }
  EXPECT_GT(c->painted, 0);
  // Neither this class nor IconicComboBox has class information of its own, so the name comes from
  // ComboBox.
  EXPECT_EQ(wxString(c->GetClassInfo()->GetClassName()), "ComboBox");
}

}  // namespace

// The notebook: adding pages, the order of a page change, vetoes and the tab control's part.
#include <wx/notebook.h>

#include "KitTestSupport.h"
#include "Notebook.h"

namespace {

// A tab control that records what the notebook asks of it.
class FakeTabs : public NotebookControlInterface {
 public:
  void SelectTab(int index) override { calls.push_back("select " + std::to_string(index)); }
  void AddTab(const wxString& label) override { calls.push_back("add " + label.utf8_string()); }
  void SetListener(NotebookInterface* l) override { listener = l; }
  std::vector<std::string> calls;
  NotebookInterface* listener = nullptr;
};

class NotebookFixture : public kittest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    book = new Notebook(panel(), &tabs, 21);
    book->SetSize(200, 150);
    for (int i = 0; i < 3; ++i) pages[i] = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxSize(10, 10));
  }
  FakeTabs tabs;
  Notebook* book = nullptr;
  wxPanel* pages[3];
};

TEST_F(NotebookFixture, AddingPages) {
  EXPECT_EQ(book, tabs.listener);
  book->AddPage(pages[0], "One", false);
  EXPECT_FALSE(pages[0]->IsShown());
  EXPECT_EQ(-1, book->GetSelection());
  kittest::Recorder rec(panel(), {wxEVT_NOTEBOOK_PAGE_CHANGING, wxEVT_NOTEBOOK_PAGE_CHANGED});
  book->AddPage(pages[1], "Two", true);  // the first selection is silent
  EXPECT_TRUE(pages[1]->IsShown());
  EXPECT_EQ(1, book->GetSelection());
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ((std::vector<std::string>{"add One", "add Two", "select 1"}), tabs.calls);
  // A page of another parent is moved into the notebook.
  wxPanel* elsewhere = new wxPanel(panel(), wxID_ANY);
  book->AddPage(elsewhere, "Three", false);
  EXPECT_EQ(book, elsewhere->GetParent());
  EXPECT_FALSE(elsewhere->IsShown());
  EXPECT_EQ(3u, book->GetPageCount());
}

TEST_F(NotebookFixture, ChangeOrderChangingHideShowLayoutChanged) {
  for (int i = 0; i < 3; ++i) book->AddPage(pages[i], wxString::Format("P%d", i), i == 0);
  kittest::Recorder rec(panel(), {wxEVT_NOTEBOOK_PAGE_CHANGING, wxEVT_NOTEBOOK_PAGE_CHANGED});
  std::vector<std::string> seen;
  rec.also = [&](wxEvent& e) {
    const bool changing = e.GetEventType() == wxEVT_NOTEBOOK_PAGE_CHANGING;
    seen.push_back(std::string(changing ? "changing" : "changed") + " old shown " +
                   (pages[0]->IsShown() ? "1" : "0") + " new shown " + (pages[2]->IsShown() ? "1" : "0") +
                   " new laid out " + (pages[2]->GetSize().x == 200 ? "1" : "0"));
  };
  tabs.calls.clear();
  book->SetSelection(2);  // as the tab control does for a click
  EXPECT_EQ(2, book->GetSelection());
  EXPECT_EQ((std::vector<std::string>{"changing old shown 1 new shown 0 new laid out 0",
                                      "changed old shown 0 new shown 1 new laid out 1"}),
            seen);
  ASSERT_EQ(2u, rec.events.size());
  for (const auto& e : rec.events) {
    EXPECT_EQ(21, e.id);
    EXPECT_EQ(2, e.selection);
    EXPECT_EQ(0, e.oldSelection);
    EXPECT_EQ(nullptr, e.object);
  }
  EXPECT_TRUE(tabs.calls.empty());  // the tab control already shows the click
  // Nothing for the current page or out of range.
  for (int i : {2, -1, 3}) book->SetSelection(i);
  EXPECT_EQ(2u, rec.events.size());
  // SelectPage keeps the tab control in step.
  book->SelectPage(1);
  EXPECT_EQ((std::vector<std::string>{"select 1"}), tabs.calls);
}

TEST_F(NotebookFixture, VetoPutsTheOldTabBack) {
  for (int i = 0; i < 2; ++i) book->AddPage(pages[i], "P", i == 0);
  kittest::Recorder rec(panel(), {wxEVT_NOTEBOOK_PAGE_CHANGING, wxEVT_NOTEBOOK_PAGE_CHANGED});
  rec.veto = true;
  tabs.calls.clear();
  book->SetSelection(1);
  EXPECT_EQ(0, book->GetSelection());
  EXPECT_TRUE(pages[0]->IsShown());
  EXPECT_FALSE(pages[1]->IsShown());
  ASSERT_EQ(1u, rec.events.size());
  EXPECT_EQ(wxEVT_NOTEBOOK_PAGE_CHANGING, rec.events[0].type);
  EXPECT_EQ((std::vector<std::string>{"select 0"}), tabs.calls);
  // A page added with select while the change is vetoed stays hidden: one page shows.
  book->AddPage(pages[2], "P", true);
  EXPECT_EQ(0, book->GetSelection());
  EXPECT_FALSE(pages[2]->IsShown());
  EXPECT_EQ("select 0", tabs.calls.back());
  book->SelectPage(1);
  EXPECT_EQ("select 0", tabs.calls.back());
}

}  // namespace

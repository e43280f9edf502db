// The XML UI builder's test bench: a shown frame to build panels in, the real parameter store, the
// dialog's id map, a stand-in for the dialog's central control handler that records what reaches
// it, a compact text form of a built sizer tree, and painting a panel into a picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "DynamicParametersHostIPM.h"
#include "XMLUIBuilder.h"

namespace xmluitest {

// Runs pending events and idle handling until nothing is left.
void Pump();

// The dialog's side: every control event connected by the builder lands here.
class Sink : public wxEvtHandler {
 public:
  struct Seen {
    wxEventType type;
    int id;
    long integer;
    std::string command;
  };
  void OnControl(wxEvent& event);
  std::vector<Seen> events;
};

// A listener that only counts the store's notifications.
class CountingListener : public DynamicControlInterface {
 public:
  void SetValue(const wxString&, int, const void*) override { ++calls; }
  bool GetValue(const wxString&, int, void*) override { return false; }
  void EnableControl(bool) override {}
  int calls = 0;
};

// "V(...)", "H(...)", "G2(...)" for box and flexible grid sizers; members separated by blanks:
// a window by its name ("W:name"), a spacer by its size ("22" for 22 x 0, "12x12"), a stretching
// 0 x 0 spacer "~"; a proportion above 0 is appended as "*n", wxEXPAND as "+", wxALIGN_RIGHT as ">".
std::string Shape(const wxSizer* sizer);

// Finds a descendant window of that name (depth first), or null.
wxWindow* FindNamed(wxWindow* root, const wxString& name);

// Paints a window and its shown children into a picture: kit controls through their own
// painting, static texts as text, other windows as their background colour.
wxImage PaintPanel(wxWindow* panel, const wxColour& background);

class Builder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads and builds the description text as the filter id; null when nothing was built.
  wxPanel* Build(const std::string& xml, const wxString& filterId = "lup3::Test");
  // A description of one "uidescription" holding the rows given.
  static std::string Describe(const std::string& rows);

  wxFrame* frame = nullptr;
  wxPanel* host = nullptr;  // the frame's only child: panels built in it keep the size they are given
  DynamicParametersHostIPM store;
  ParameterIdMap ids;
  Sink sink;
  std::unique_ptr<VUROzizXMLBuilder> builder;
};

}  // namespace xmluitest

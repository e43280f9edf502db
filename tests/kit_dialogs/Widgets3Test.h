// A shown frame with a dark panel for the tests of this suite, placed away from the corner where
// the kit's own suite clicks with the real pointer on the shared display.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>

#include "KitTestSupport.h"

class Widgets3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "widgets3 test", wxPoint(20, 620), wxSize(400, 300));
    panel_ = new wxPanel(frame_, wxID_ANY);
    panel_->SetBackgroundColour(kittest::kPanelColour);
    frame_->Show();
    kittest::Pump();
  }
  void TearDown() override {
    frame_->Destroy();
    kittest::Pump();
  }
  wxPanel* panel() const { return panel_; }
  wxFrame* frame() const { return frame_; }
  void Show() {
    panel_->Layout();
    frame_->Layout();
    kittest::Pump();
  }

 private:
  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
};

// The settings dialog, the about window and a message box in every language the product carries:
// each fits a 1280 x 1024 screen with its buttons inside it, and its OK (or Close) ends it.
#include <gtest/gtest.h>

#include <functional>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "DialogTestSupport.h"
#include "KitTestSupport.h"
#include "Localizer/Localizer.h"
#include "MessageDialog.h"
#include "SettingsDialog.h"
#include "SplashScreen.h"
#include "ToolkitTestRun.h"

namespace {

// Runs the dialog modally; inside its loop checks that it fits the screen with the buttons inside
// its client area, then presses the first button. Answers the end code.
int CheckAndPress(wxDialog* dialog, std::initializer_list<int> buttons, const std::string& what) {
  return dialogtest::RunModal(dialog, [&] {
    const wxRect screen(0, 0, 1280, 1024);
    EXPECT_LE(dialog->GetSize().x, screen.width) << what;
    EXPECT_LE(dialog->GetSize().y, screen.height) << what;
    const wxRect client(dialog->ClientToScreen(wxPoint(0, 0)), dialog->GetClientSize());
    for (int id : buttons) {
      wxWindow* button = dialog->FindWindow(id);
      if (!button) {
        ADD_FAILURE() << what << ": no button " << id;
        continue;
      }
      EXPECT_TRUE(client.Contains(wxRect(button->GetScreenPosition(), button->GetSize())))
          << what << ": button " << id << " outside";
    }
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, *buttons.begin());
    click.SetEventObject(dialog->FindWindow(*buttons.begin()));
    dialog->GetEventHandler()->ProcessEvent(click);
  });
}

wxBitmap Solid(int w, int h) {
  wxImage img(w, h);
  img.SetRGB(wxRect(0, 0, w, h), 90, 90, 90);
  return wxBitmap(img, 24);
}

TEST(Languages, SettingsAboutAndMessageBoxFitTheScreenAndEndWithTheirButton) {
  wxStringInputStream empty{wxString()};
  auto* previous = wxConfigBase::Set(new wxFileConfig(empty));
  const wxBitmap left = Solid(49, 62), right = Solid(276, 53), centre = Solid(447, 153);
  for (const char* code : tavtest::kRegionCodes) {
    tavtest::UseLanguage(code, {"VUROziz", "CommonCtrl"});
    const std::string language = code;

    wxArrayInt order;
    for (int i = 0; i < 7; ++i) order.Add(i);
    auto* settings = new SettingsDialog(nullptr, &order, true);
    EXPECT_EQ(wxID_OK, CheckAndPress(settings, {wxID_OK, wxID_CANCEL}, language + " settings"));
    settings->Destroy();

    auto* about = new SplashScreen(nullptr, &left, &centre, &right, 9, "3.110", "8263", "8263", "VUROziz");
    EXPECT_EQ(wxID_CANCEL, CheckAndPress(about, {SplashScreen::kCloseId}, language + " about"));
    about->Destroy();

    // The longest message the dialog asks, with the check box, Yes and No.
    auto* box = new MessageDialog(nullptr, Localizer::Translate("@VUROziz.WarningsErrors.TitleWarning"),
                                  Localizer::Translate("@VUROziz.WarningsErrors.WarningSmartObjectMode"), 5);
    EXPECT_EQ(wxID_YES, CheckAndPress(box, {wxID_YES, wxID_NO}, language + " message"));
    box->Destroy();
    kittest::Pump();
  }
  tavtest::UseLanguage("en:us", {"VUROziz", "CommonCtrl"});
  delete wxConfigBase::Set(previous);
}

}  // namespace

// The palette's own windows as a person meets them on a desktop with a window manager (openbox):
// where they open, the first time as every time, and the favourites question answered from the
// keyboard. Its own process, so that the Settings window is the first framed window the toolkit
// shows in it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "../gui_kit/KitTestSupport.h"
#include "AboutBox.h"
#include "BuiltInLocalization.h"
#include "CheckBox.h"
#include "DaubTool.h"
#include "DialogButtonPanel.h"
#include "FreshUser.h"
#include "Localizer/Localizer.h"
#include "MessageDialog.h"
#include "MessageDialogDP.h"
#include "PaletteTexts.h"
#include "PaletteSettings.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "ShownPlaces.h"
#include "WindowSystemReport.h"

namespace {

namespace fs = std::filesystem;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The whole rectangle a shown window takes on the screen, the window manager's frame included,
// asked of the display on a connection of the test's own; empty while it is not on the screen.
wxRect FramedRect(wxWindow* w) {
  static Display* x = XOpenDisplay(nullptr);
  using WidgetWindow = void* (*)(void*);
  using Xid = unsigned long (*)(void*);
  const auto window = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  const auto xid = reinterpret_cast<Xid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  wxPoint origin;
  if (!x || !window || !xid || !w->GetHandle() || !kittest::DisplayOrigin(w, &origin)) return wxRect();
  void* gdk = window(w->GetHandle());
  if (!gdk) return wxRect();
  const Window id = xid(gdk);
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreXError);
  XWindowAttributes a{};
  wxRect r;
  if (XGetWindowAttributes(x, id, &a) && a.map_state == IsViewable) {
    r = wxRect(origin, wxSize(a.width, a.height));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, id, XInternAtom(x, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 4) {
      const auto* e = reinterpret_cast<const unsigned long*>(data);  // left, right, top, bottom
      r = wxRect(r.x - int(e[0]), r.y - int(e[2]), r.width + int(e[0] + e[1]), r.height + int(e[2] + e[3]));
    }
    if (data) XFree(data);
  }
  XSync(x, False);
  XSetErrorHandler(previous);
  return r;
}

// Once what the program has queued has run (a box centred again for a size that settled is moved
// from there), whether the screen shows the window where the program last put it: the move it asked
// has reached the display.
bool StandsWhereAsked(wxWindow* w, const wxRect& shown) {
  wxTheApp->ProcessPendingEvents();
  return w->GetPosition() == shown.GetPosition();
}

wxRect CentredOnTheScreen(const wxSize& size) {
  const wxRect area = wxDisplay(0u).GetClientArea();
  return wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y);
}

// Centred within a pixel each way (an odd difference of sizes has no middle pixel), the whole size
// kept.
::testing::AssertionResult Centred(const wxRect& r) {
  const wxRect want = CentredOnTheScreen(r.GetSize());
  if (!r.IsEmpty() && std::abs(r.x - want.x) <= 1 && std::abs(r.y - want.y) <= 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at " << r.x << "," << r.y << " " << r.width << "x" << r.height
                                       << ", centred would be " << want.x << "," << want.y;
}

// Shows the dialog modally until step, called while it is up, answers true (then it is ended
// unless step ended it), or the bound passes. Returns where it stood once placed and still: a
// window manager may move a window a moment after it maps it, and the program places it once more
// when it is first painted (on a busy machine the window can stand still on the screen, unpainted,
// for longer than the half second counted here). Step is handed that same still rectangle: one
// looked up anew may already show the first half of a change (a new size, the move that follows
// it not yet on the screen).
// The looks are a fortieth of a second apart counted from the end of the last one, so that however
// slow a look is on a busy machine, the toolkit gets its turn to lay out and draw the window between
// two (a repeating timer that is always due would take every turn of the loop).
template <class Placed>
wxRect SettledRect(Placed* d, const std::function<bool(const wxRect&)>& step = [](const wxRect&) { return true; }) {
  wxRect seen;
  int still = 0;
  const wxLongLong end = wxGetLocalTimeMillis() + 30000;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (d->IsModal()) {
      const wxRect now = FramedRect(d);
      still = !d->IsPlacing() && !now.IsEmpty() && now == seen ? still + 1 : 0;
      seen = now;
      if (wxGetLocalTimeMillis() > end || (still >= 20 && step(seen) && d->IsModal())) d->EndModal(wxID_CANCEL);
    }
    timer.StartOnce(25);
  });
  timer.StartOnce(25);
  d->ShowModal();
  return seen;
}

class PalettePerson : public ::testing::Test {
 protected:
  void SetUp() override {
    root = daubtest::FreshEnglishUser("daub_palette_person_", &prefs);
  }
  void TearDown() override {
    delete wxConfigBase::Set(nullptr);
    fs::remove_all(root);
    Localizer::Destroy();
    kittest::Pump();
  }

  fs::path root;
  wxFileConfig* prefs = nullptr;
};

}  // namespace

// A fresh user's palette opens centred on the screen for the size it settles at: its tabs make it
// wider than the default size it is first given (it stood half the difference right of the centre).
TEST_F(PalettePerson, TheWindowOpensCentredForTheSizeItSettlesAt) {
  daub::SectionRecord section;
  section.caption = "Lumen Utility Pro 3.0";
  section.productId = "com.test.palette";
  for (const char* tab : {"Landscape", "Traditional", "Traditional - Stylizing", "Stylizing", "Favorites"}) {
    section.tabCaptions.push_back(tab);
    section.tabFilterCounts.push_back(2);
    for (int i = 0; i < 2; ++i) {
      auto f = std::make_unique<daub::FilterEntry>();
      f->name = wxString(tab) + " " + std::to_string(i);
      f->stringId = "lup3zurovivu";
      f->params = {"str:SelectedFilter=lup3::Fog", "int:dummy=1"};
      section.filters.push_back(std::move(f));
    }
  }
  daub::PaletteHostCallbacks callbacks;
  auto* palette = new daub::DaubTool(nullptr, nullptr, &callbacks, {&section}, {int32_t(section.filters.size())});
  palette->ShowPalette();
  // Once placed, where the screen shows it after it has stood still for half a second.
  wxRect seen;
  wxLongLong since = 0;
  kittest::WaitFor([&] {
    const wxRect now = FramedRect(palette);
    if (now.IsEmpty() || now != seen || palette->IsPlacing()) since = wxGetLocalTimeMillis();
    seen = now;
    return wxGetLocalTimeMillis() - since >= 500;
  });
  palette->DestroyNow();
  kittest::Pump();
  ASSERT_GT(seen.width, 200) << "no wider than the default size";
  EXPECT_TRUE(Centred(seen));
}

// The Settings window opens centred on the screen, its frame included, the first time (when the
// toolkit does not yet know the frame the window manager draws) as the second.
TEST_F(PalettePerson, SettingsOpensCentredOnTheScreenTheFirstTimeAndTheNext) {
  for (const char* opening : {"first", "second"}) {
    SCOPED_TRACE(std::string(opening) + " opening");
    daub::SettingsDialog settings(nullptr);
    const wxRect shown = SettledRect(&settings);
    ASSERT_FALSE(shown.IsEmpty()) << "the Settings window never showed";
    EXPECT_TRUE(Centred(shown));
    EXPECT_LE(550, shown.height);
  }
}

// A person drags the centred Settings window by its title bar: it stays where they put it, also
// when the program then gives it another size and it is painted again (neither centred again nor
// put back where it first stood).
TEST_F(PalettePerson, SettingsMovedByThePersonStaysWhereTheyPutIt) {
  daub::SettingsDialog settings(nullptr);
  const wxSize grow(60, 40);
  wxRect centred, moved, after;
  // Where the window itself means to stand: a move it asks may not reach the screen while the
  // window manager is still sizing it, and would land at the next turn.
  wxPoint movedAt, afterAt;
  int step = 0;
  SettledRect(&settings, [&](const wxRect& now) {
    wxUIActionSimulator sim;
    if (step == 0) {
      centred = now;
      wxPoint client;
      if (!kittest::DisplayOrigin(&settings, &client) || client.y <= centred.y) return true;  // no title bar
      const wxPoint from(centred.x + centred.width / 2, (centred.y + client.y) / 2);
      if (!kittest::MovePointer(from)) return true;
      sim.MouseDown();
      kittest::MovePointer(from + wxPoint(-20, -10));
      kittest::MovePointer(from + wxPoint(-150, -100));
      sim.MouseUp();
      step = 1;
      return false;
    }
    if (step == 1) {
      // Once the drag has moved the window and it stands still.
      moved = now;
      if (moved.GetPosition() == centred.GetPosition()) return false;
      movedAt = settings.GetPosition();
      settings.SetSize(settings.GetSize() + grow);
      settings.Refresh();
      settings.Update();
      step = 2;
      return false;
    }
    // Once the window has taken the new size and stands still.
    after = now;
    afterAt = settings.GetPosition();
    return after.GetSize() == moved.GetSize() + grow;
  });

  ASSERT_TRUE(Centred(centred));
  ASSERT_NE(centred.GetPosition(), moved.GetPosition()) << "the person's drag did not move the window";
  EXPECT_EQ(moved.GetPosition(), after.GetPosition())
      << "moved to " << moved.x << "," << moved.y << ", then stood at " << after.x << "," << after.y;
  EXPECT_EQ(moved.GetSize() + grow, after.GetSize());
  EXPECT_EQ(movedAt, afterAt) << "the window means to stand at " << afterAt.x << "," << afterAt.y;
}

// The favourites-limit warning opened and answered in a row, as a person adding one favourite after
// another meets it: each stands centred on the screen, the thirtieth as the first. (A box whose
// size settled after it was placed was left where it was centred for its first size now and then,
// more often on a busy machine.)
TEST_F(PalettePerson, TheFavouritesLimitWarningOpenedInARowStandsCentredEachTime) {
  daub::PaletteHostCallbacks callbacks;
  auto* palette = new daub::DaubTool(nullptr, nullptr, &callbacks, {}, {});
  palette->ShowPalette();
  ASSERT_TRUE(kittest::WaitFor([&] { return !FramedRect(palette).IsEmpty(); }));
  std::vector<wxRect> seen;
  for (int i = 0; i < 30; ++i) {
    daub::MessageDialog warning(palette, Localizer::Translate("@DaubKit.WarningsErrors.TitleWarning"),
                                Localizer::Translate("@DaubKit.WarningsErrors.WarningTooManyFavsMAC"), 0);
    seen.push_back(SettledRect(&warning));
  }
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i + 1));
    EXPECT_TRUE(Centred(seen[i]));
  }
  palette->DestroyNow();
  kittest::Pump();
}

// The window manager tells a palette box of its place late and out of order (here: where it stood
// before, then where it stands); its size then settles: it is centred for the settled size, as
// nothing but the program placed it. A person then drags it by its title: when its size settles
// again it stays where they put it.
TEST_F(PalettePerson, ABoxIsCentredForASizeThatSettlesLateUntilAPersonDragsIt) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, x);
  const wxSize settle(60, 20), settleAgain(40, 0);
  const wxPoint drag(-80, -60);
  daub::MessageDialog box(nullptr, Localizer::Translate("@DaubKit.WarningsErrors.TitleWarning"),
                          Localizer::Translate("@DaubKit.WarningsErrors.WarningTooManyFavsMAC"), 0);
  int step = 0, reports = 0;
  wxRect placed, settled, moved, after;
  box.Bind(wxEVT_MOVE, [&](wxMoveEvent& e) {
    ++reports;
    e.Skip();
  });
  // Each step once the box has stood still for half a second.
  SettledRect(&box, [&](const wxRect& now) {
    wxUIActionSimulator sim;
    if (step == 0) {
      placed = now;
      wxPoint client;
      if (!tavtest::ClientOrigin(x, &box, &client)) return true;
      reports = 0;
      tavtest::ReportPlace(x, &box, client - wxPoint(74, 6));
      tavtest::ReportPlace(x, &box, client);
      step = 1;
    } else if (step == 1 && reports >= 2) {
      box.SetClientSize(box.GetClientSize() + settle);
      step = 2;
    } else if (step == 2 && now.GetSize() == placed.GetSize() + settle && StandsWhereAsked(&box, now)) {
      settled = now;
      // On the drawn title, clear of the text.
      const wxPoint from(now.x + 6, now.y + 6);
      if (!kittest::MovePointer(from)) return true;
      sim.MouseDown();
      kittest::MovePointer(from + wxPoint(drag.x / 4, drag.y / 4));
      kittest::MovePointer(from + drag);
      sim.MouseUp();
      step = 3;
    } else if (step == 3 && now.GetPosition() != settled.GetPosition()) {
      moved = now;
      box.SetClientSize(box.GetClientSize() + settleAgain);
      step = 4;
    } else if (step == 4 && now.GetSize() == moved.GetSize() + settleAgain && StandsWhereAsked(&box, now)) {
      after = now;
      return true;
    }
    return false;
  });
  XCloseDisplay(x);
  ASSERT_TRUE(Centred(placed));
  EXPECT_EQ(placed.GetSize() + settle, settled.GetSize());
  EXPECT_TRUE(Centred(settled));
  // Where the drag left it is the palette's own drag handling; that it moved is what counts here.
  ASSERT_FALSE(moved.IsEmpty()) << "the drag did not move the box";
  EXPECT_NE(settled.GetPosition(), moved.GetPosition());
  EXPECT_EQ(moved.GetPosition(), after.GetPosition());
  EXPECT_EQ(moved.GetSize() + settleAgain, after.GetSize());
}

// A palette box is put where its program asked as soon as it is painted on the screen, not only
// when the last resort runs out: until then it stands where the window manager put it.
TEST_F(PalettePerson, ABoxIsPlacedOnceItIsPainted) {
  daub::MessageDialog box(nullptr, Localizer::Translate("@DaubKit.WarningsErrors.TitleWarning"),
                          Localizer::Translate("@DaubKit.WarningsErrors.WarningTooManyFavsMAC"), 0);
  bool painted = false, placingAfterPaint = true;
  box.Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    painted = true;
    event.Skip();
  });
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!painted || !box.IsModal()) return;
    // What the paint queued has run.
    wxTheApp->ProcessPendingEvents();
    placingAfterPaint = box.IsPlacing();
    box.EndModal(wxID_CANCEL);
  });
  timer.Start(25);
  box.ShowModal();
  EXPECT_TRUE(painted);
  EXPECT_FALSE(placingAfterPaint);
}

// A person ticks "Do not show again" with the mouse and answers the favourites question with
// Return: the filter is added (Yes) and the choice is stored, so the next question is not asked and
// answers Yes. Every box opens centred on the screen, the second one too.
TEST_F(PalettePerson, FavouritesQuestionAnsweredByReturnWithTheBoxTickedIsNotAskedAgain) {
  daub::PaletteHostCallbacks callbacks;
  auto* palette = new daub::DaubTool(nullptr, nullptr, &callbacks, {}, {});
  palette->ShowPalette();
  ASSERT_TRUE(kittest::WaitFor([&] { return !FramedRect(palette).IsEmpty(); }));
  const wxString key = "@Common.DialogButtons.NotAgain.Label";
  const wxString question = Localizer::Translate("@DaubKit.WarningsErrors.WarningAddToFav");
  std::vector<wxRect> boxes;
  bool ticked = false, returned = false, busy = false;
  wxRect seen;
  int still = 0;
  wxUIActionSimulator sim;
  // A Return the display took before the window manager gave the box the focus went elsewhere: it
  // is pressed again while the box stays up. A box still up at the deadline is given up (the answer
  // then shows what went wrong) instead of waiting for ever.
  const wxLongLong deadline = wxGetLocalTimeMillis() + 60000;
  wxLongLong returnAt = 0;
  // The question, once placed and still: ticked with the mouse, then Return.
  wxTimer person;
  person.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (busy) return;
    busy = true;
    for (wxWindow* w : wxTopLevelWindows) {
      auto* box = dynamic_cast<daub::MessageDialog*>(w);
      if (!box || !box->IsModal()) continue;
      if (wxGetLocalTimeMillis() > deadline) {
        box->EndModal(wxID_CANCEL);
        continue;
      }
      const wxRect now = FramedRect(box);
      still = !now.IsEmpty() && now == seen ? still + 1 : 0;
      seen = now;
      CheckBox* tick = box->GetButtonPanel()->GetCheckBox();
      if (still < 20 || !tick) continue;
      if (!ticked) {
        boxes.push_back(now);
        ticked = kittest::MovePointer(tick->ClientToScreen(wxPoint(6, tick->GetSize().y / 2)));
        if (ticked) sim.MouseClick();
      } else if (tick->IsChecked() && box->IsActive() &&
                 (returnAt == 0 || wxGetLocalTimeMillis() - returnAt >= 3000)) {
        sim.Char(WXK_RETURN);
        returnAt = wxGetLocalTimeMillis();
        returned = true;
      }
    }
    busy = false;
  });
  person.Start(50);
  const int32_t first = palette->AskYesNo(question, key, true);
  person.Stop();
  EXPECT_TRUE(returned);
  EXPECT_EQ(wxID_YES, first);
  EXPECT_FALSE(prefs->ReadBool(key, true)) << "the ticked box was not stored";

  // Asked again: no box, and Yes.
  bool shownAgain = false;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* box = dynamic_cast<daub::MessageDialog*>(w); box && box->IsModal()) {
        shownAgain = true;
        box->EndModal(wxID_NO);
      }
  });
  watch.Start(25);
  EXPECT_EQ(wxID_YES, palette->AskYesNo(question, key, true));
  watch.Stop();
  EXPECT_FALSE(shownAgain);

  // A second box of the palette opens centred too.
  {
    daub::MessageDialog warning(palette, Localizer::Translate("@DaubKit.WarningsErrors.TitleWarning"),
                                Localizer::Translate("@DaubKit.WarningsErrors.WarningTooManyFavsMAC"), 0);
    boxes.push_back(SettledRect(&warning));
  }
  ASSERT_EQ(2u, boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i + 1));
    EXPECT_FALSE(boxes[i].IsEmpty());
    EXPECT_TRUE(Centred(boxes[i]));
  }
  palette->DestroyNow();
  kittest::Pump();
}

// Each of the palette's windows, the first of its kind in its process (the toolkit has yet to learn
// the frame a window manager draws around it), is seen from the moment the display maps it only
// where it stays: centred, or where a person left the palette, never first at the screen's corner,
// elsewhere or at another size. Its own test entry, with and without a window manager.
TEST(PaletteFirstPlace, EachWindowIsSeenOnlyWhereItStays) {
  const auto Translate = [](const char* key) { return Localizer::Translate(key); };
  const fs::path root = daubtest::FreshEnglishUser("daub_palette_first_place_");
  tavtest::MappedPlaces places;
  ASSERT_TRUE(places.Listening());
  daub::PaletteHostCallbacks callbacks;
  // Each palette its own section: a section keeps the windows of the palette made from it.
  std::vector<std::unique_ptr<daub::SectionRecord>> sections;
  const auto makePalette = [&] {
    auto& section = *sections.emplace_back(std::make_unique<daub::SectionRecord>());
    section.caption = "Lumen Utility Pro 3.0";
    section.productId = "com.test.palette";
    for (const char* tab : {"Landscape", "Traditional", "Favorites"}) {
      section.tabCaptions.push_back(tab);
      section.tabFilterCounts.push_back(2);
      for (int i = 0; i < 2; ++i) {
        auto f = std::make_unique<daub::FilterEntry>();
        f->name = wxString(tab) + " " + std::to_string(i);
        f->params = {"str:SelectedFilter=lup3::Fog"};
        section.filters.push_back(std::move(f));
      }
    }
    return new daub::DaubTool(nullptr, nullptr, &callbacks, {&section}, {int32_t(section.filters.size())});
  };
  auto* palette = makePalette();
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxPoint stored(area.x + 100, area.y + 100);
  daub::DaubTool* storedPalette = nullptr;
  const wxString title = Localizer::Translate("@DaubKit.WarningsErrors.TitleWarning");
  const struct Case {
    const char* name;
    std::function<wxTopLevelWindow*()> make;
    std::optional<wxPoint> stays;  // none: centred
  } cases[] = {
      {"palette", [&]() -> wxTopLevelWindow* { return palette; }, std::nullopt},
      {"palette where a person left it",
       [&]() -> wxTopLevelWindow* {
         wxConfigBase* prefs = wxConfigBase::Get();
         prefs->Write("DialogX", long(stored.x));
         prefs->Write("DialogY", long(stored.y));
         prefs->Write("DialogWidth", 260L);
         prefs->Write("DialogHeight", 420L);
         prefs->Write("DisplayWidth", long(wxGetDisplaySize().x));
         prefs->Write("DisplayHeight", long(wxGetDisplaySize().y));
         return storedPalette = makePalette();
       },
       stored},
      {"question",
       [&] { return new daub::MessageDialog(palette, title, Translate("@DaubKit.WarningsErrors.WarningAddToFav"), 5); },
       std::nullopt},
      {"warning",
       [&] { return new daub::MessageDialogDP(palette, Translate("@DaubKit.WarningsErrors.WarningTooManyFavsMAC"), 0); },
       std::nullopt},
      {"settings", [&] { return new daub::SettingsDialog(nullptr); }, std::nullopt},
      {"about box", [&] { return new daub::AboutBox(palette, nullptr); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wxTopLevelWindow* w = c.make();
    const tavtest::ShownPlaces shown = tavtest::ShowAndWatch(places, w);
    const wxRect stays(shown.stays.x, shown.stays.y, shown.stays.width, shown.stays.height);
    if (c.stays)
      EXPECT_EQ(*c.stays, stays.GetPosition());
    else
      EXPECT_TRUE(Centred(stays));
    EXPECT_EQ(std::vector<tavtest::XRect>{shown.stays}, shown.seen);
    if (w == storedPalette)
      storedPalette->DestroyNow();
    else if (w != palette)
      w->Destroy();
    kittest::Pump();
  }
  palette->DestroyNow();
  kittest::Pump();
  delete wxConfigBase::Set(nullptr);
  fs::remove_all(root);
  Localizer::Destroy();
}

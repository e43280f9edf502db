// tavinstaller: the installer runner. It loads a pane bundle, shows the pane's page (420 x 330)
// with Back and Continue, and calls the pane when the page is entered and left. The runner's own
// buttons speak the system language, from Resources/<language>.lproj/ beside the executable.
//
//   tavinstaller [--pane DIR] [--hosts-dir DIR] [--instant-ticks] [--record FILE]
//                [--enter forward|backward] [--exit forward|backward] [--screenshot FILE]
//
// With --exit the run is scripted: the page is entered, written to the screenshot file when one
// is asked for, left in the given direction, and the runner ends. Without it a person uses the
// page; Continue and Back leave it. A toolkit assertion in a scripted run ends it with exit 70.
//
// The record and the picture are written as the stand-in editor writes its outputs: through a
// temporary beside the file (beside the file a link leads to), checked and renamed over it, so a
// file that cannot be written (a full disk, a read-only folder, an I/O error) keeps what it held;
// a device or a FIFO is written into where it stands. Each one that fails is said in one line
// naming it, and the run ends with exit 4. Like the stand-in editor, the runner opens closed
// standard streams on /dev/null first, and a signal that ends it leaves no temporary.
//
// Exit codes: 0 done, 1 the pane cannot be loaded, 2 usage, 4 an output cannot be written,
// 6 no display can be opened or the display went away, 70 a toolkit assertion in a scripted run.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "QuietToolkit.h"
#include "ScriptedDialogs.h"
#include "WindowPlacement.h"
#include "pl/bundle.h"
#include "pl/dialog_script.h"
#include "pl/installer.h"
#include "pl/plist.h"
#include "standin/error.h"
#include "standin/output_files.h"
#include "standin/state_file.h"

namespace {

struct Options {
  std::string pane = TAVINSTALLER_DEFAULT_PANE;
  std::string hostsDir = "/tmp";
  bool instantTicks = false;
  std::string record;
  std::string enter = "forward";
  std::string exit;
  std::string screenshot;
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "tavinstaller: %s\nusage: tavinstaller [--pane DIR] [--hosts-dir DIR] [--instant-ticks] "
               "[--record FILE] [--enter forward|backward] [--exit forward|backward] [--screenshot FILE]\n",
               why);
  return 2;
}

bool Direction(const std::string& text, pl::PaneDirection* out) {
  if (text == "forward") *out = pl::PaneDirection::Forward;
  else if (text == "backward") *out = pl::PaneDirection::Backward;
  else return false;
  return true;
}

// The hosts file as the record shows it. Whatever lies under its name is read like the pane reads
// it: only a regular file (a FIFO would block the open, a device never end), and at most 2 MiB.
std::string FileText(const std::string& path) {
  constexpr size_t kMaxShown = 2 << 20;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "(no file)\n";
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "(not a regular file)\n";
  }
  std::string text;
  char buffer[65536];
  ssize_t n = 0;
  while (text.size() <= kMaxShown && (n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  ::close(fd);
  if (text.size() > kMaxShown) {
    text.resize(kMaxShown);
    text += "\n(cut at 2 MiB)\n";
  }
  return text;
}

void NoDelay(void*, uint32_t) {}

constexpr int kExitNotWritten = 4;

// Writes an output file whole or not at all. A run that has failed gives up on a FIFO nobody reads
// after a while, instead of waiting for ever.
bool WriteOutputOfRun(const std::string& file, const std::vector<uint8_t>& bytes, bool runFailed, std::string* error) {
  try {
    standin::OutputSet out;
    if (runFailed) out.BoundReaderWaits();
    out.WriteBytes(out.Stage(file), bytes);
    out.Commit();
    return true;
  } catch (const standin::DataError& e) {
    if (error) *error = e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = "cannot write " + file + ": out of memory";
  }
  return false;
}

// The pictures the toolkit layer writes come here too.
bool WriteOutput(const std::string& file, const std::vector<uint8_t>& bytes, std::string* error) {
  return WriteOutputOfRun(file, bytes, false, error);
}

// The one line for an output that was not written, naming it (the writer's reason may already).
void SayNotWritten(const std::string& file, const std::string& why) {
  const std::string named = "cannot write " + file;
  const std::string line = why.compare(0, named.size(), named) == 0 ? why : named + ": " + why;
  std::fprintf(stderr, "tavinstaller: %s\n", pl::test::ShownInMessages(line).c_str());
}

// The window opens centred on the screen, as every window of the product does, with or without a
// window manager.
class Runner : public PlacedWindow<wxFrame> {
 public:
  // notWritten: told each output that could not be written, and why.
  Runner(const Options& options, pl::InstallerPane* pane,
         std::function<void(const std::string& file, const std::string& why)> notWritten)
      : options_(options), pane_(pane), notWritten_(std::move(notWritten)) {
    Create(nullptr, wxID_ANY, wxString::FromUTF8(pane->Title()), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX));
    auto* root = new wxPanel(this);
    page_ = new wxPanel(root, wxID_ANY, wxDefaultPosition, wxSize(420, 330));
    page_->SetMinSize(wxSize(420, 330));
    const pl::BundleStandardPaths own(nullptr);  // the runner itself: the main bundle
    auto* back = new wxButton(root, wxID_BACKWARD, wxString::FromUTF8(own.LocalizedString("Go Back")));
    auto* next = new wxButton(root, wxID_FORWARD, wxString::FromUTF8(own.LocalizedString("Continue")));
    next->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(back, 0, wxRIGHT, 8);
    buttons->Add(next);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(page_, 0, wxALL, 10);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    root->SetSizer(column);
    column->SetSizeHints(this);
    root_ = root;
    pane_->CreateContent(page_);
    CentreOnScreen();
    // The page covers the whole window: its first paint is the window's.
    root->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      placement.Painted();
      event.Skip();
    });
    back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Leave(pl::PaneDirection::Backward); });
    next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Leave(pl::PaneDirection::Forward); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      WriteRecord();
      e.Skip();
    });
  }

  void Enter(pl::PaneDirection direction) {
    Log(std::string("enter ") + (direction == pl::PaneDirection::Forward ? "forward" : "backward"));
    before_ = FileText(HostsFile());
    pane_->DidEnterPane(direction);
    LogShownTexts();
  }

  void Leave(pl::PaneDirection direction) {
    const bool ok = pane_->ShouldExitPane(direction);
    Log(std::string("exit ") + (direction == pl::PaneDirection::Forward ? "forward" : "backward") +
        (ok ? " -> yes" : " -> no"));
    if (ok) Close();
  }

  // The page with the runner's buttons below it, as a person sees the window's content. False,
  // with the reason, when it is not written.
  bool Screenshot(const std::string& file, std::string* error) {
    Update();
    const wxSize size = root_->GetClientSize();
    wxBitmap picture(size.x, size.y, 24);
    {
      wxMemoryDC memory(picture);
      wxScreenDC screen;
      const wxPoint at = root_->ClientToScreen(wxPoint(0, 0));
      if (!memory.Blit(0, 0, size.x, size.y, &screen, at.x, at.y)) {
        *error = "the page could not be drawn";
        return false;
      }
    }
    return WritePicture(picture.ConvertToImage(), file, error);
  }
  // The run has failed (an output was not written): the record still is, waiting for a FIFO's
  // reader only a while.
  void RunFailed() { runFailed_ = true; }

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override {
    wxFrame::DoSetSize(x, y, width, height, sizeFlags);
    placement.Asked(x, y, width, height, sizeFlags);
  }

 private:
  std::string HostsFile() const { return options_.hostsDir + "/TAV_LUP3_Hosts.plist"; }
  void Log(const std::string& line) { log_ += line + "\n"; }
  // What the window shows in words once the page is entered: its title, the page's texts and
  // buttons, then the runner's own buttons.
  void LogShownTexts() {
    Log("title " + GetTitle().utf8_string());
    LogTextsBelow(page_);
    for (const int id : {int(wxID_BACKWARD), int(wxID_FORWARD)}) {
      if (wxWindow* b = root_->FindWindow(id)) Log("button " + b->GetLabel().utf8_string());
    }
  }
  void LogTextsBelow(wxWindow* parent) {
    for (wxWindow* w : parent->GetChildren()) {
      if (!w->IsShown()) continue;
      wxString label = w->GetLabel();
      label.Replace("\n", " ");  // one record line for a text of several lines
      if (dynamic_cast<wxStaticText*>(w) && !label.empty()) Log("text " + label.utf8_string());
      if (dynamic_cast<wxButton*>(w) && !w->GetLabel().empty()) Log("button " + w->GetLabel().utf8_string());
      LogTextsBelow(w);
    }
  }
  void WriteRecord() {
    if (options_.record.empty() || recorded_) return;
    recorded_ = true;
    const std::string text =
        log_ + "--- hosts file before\n" + before_ + "--- hosts file after\n" + FileText(HostsFile());
    std::string error;
    if (!WriteOutputOfRun(options_.record, std::vector<uint8_t>(text.begin(), text.end()), runFailed_, &error))
      notWritten_(options_.record, error);
  }

  Options options_;
  pl::InstallerPane* pane_;
  wxPanel* page_ = nullptr;
  wxPanel* root_ = nullptr;
  std::function<void(const std::string&, const std::string&)> notWritten_;
  std::string log_, before_;
  bool recorded_ = false;
  bool runFailed_ = false;
};

class InstallerApp : public wxApp {
 public:
  bool OnInit() override {
    Options o;
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i].ToStdString();
      auto value = [&](std::string* out) {
        if (i + 1 >= argc) return false;
        *out = argv[++i].ToStdString();
        return true;
      };
      bool ok = true;
      if (a == "--pane") ok = value(&o.pane);
      else if (a == "--hosts-dir") ok = value(&o.hostsDir);
      else if (a == "--record") ok = value(&o.record);
      else if (a == "--enter") ok = value(&o.enter);
      else if (a == "--exit") ok = value(&o.exit);
      else if (a == "--screenshot") ok = value(&o.screenshot);
      else if (a == "--instant-ticks") o.instantTicks = true;
      else {
        std::exit(Usage(("unknown option " + a).c_str()));
      }
      if (!ok) {
        std::exit(Usage(("missing value for " + a).c_str()));
      }
    }
    pl::PaneDirection enter = pl::PaneDirection::Forward, leave = pl::PaneDirection::Forward;
    if (!Direction(o.enter, &enter) || (!o.exit.empty() && !Direction(o.exit, &leave))) {
      std::exit(Usage("a direction is forward or backward"));
    }
    // An output that cannot be written is refused before the pane is loaded; a FIFO among them
    // that the run never reaches is ended whenever it ends, so that no reader waits for ever.
    fifosEnded_ = std::make_unique<standin::UnopenedFifosEnded>(std::vector<std::string>{o.record, o.screenshot});
    try {
      standin::CheckOutputs({o.record, o.screenshot});
    } catch (const standin::DataError& e) {
      std::fprintf(stderr, "tavinstaller: %s\n", pl::test::ShownInMessages(e.what()).c_str());
      fifosEnded_->End();
      std::exit(kExitNotWritten);
    }
    // A scripted run never waits for a person: assertions end it, messages go to stderr.
    pl::test::DialogScript::SetUnattended(!o.exit.empty());
    InstallQuietToolkit();
    pl::test::DialogScript::SetFileWriter(WriteOutput);
    if (!Load(o)) {
      fifosEnded_->End();
      std::exit(1);
    }
    wxImage::AddHandler(new wxPNGHandler);
    auto* frame = new Runner(o, pane_.get(), [this](const std::string& file, const std::string& why) {
      SayNotWritten(file, why);
      code_ = kExitNotWritten;
    });
    frame->Show();
    if (o.exit.empty()) {
      frame->Enter(enter);
      return true;
    }
    // Scripted: let the page show, then enter, picture and leave it.
    timer_ = std::make_unique<wxTimer>(frame);  // a timer is not a window: nothing else deletes it
    wxTimer* timer = timer_.get();
    frame->Bind(wxEVT_TIMER, [this, frame, enter, leave, o](wxTimerEvent&) {
      frame->Enter(enter);
      frame->Update();
      if (!o.screenshot.empty()) {
        wxYield();
        std::string error;
        if (!frame->Screenshot(o.screenshot, &error)) {
          SayNotWritten(o.screenshot, error);
          code_ = kExitNotWritten;
          frame->RunFailed();
        }
      }
      frame->Leave(leave);
    });
    timer->StartOnce(200);
    return true;
  }

  int OnExit() override {
    fifosEnded_.reset();
    timer_.reset();
    pane_.reset();
    RemoveQuietToolkit();
    return wxApp::OnExit();
  }
  int OnRun() override {
    const int rc = wxApp::OnRun();
    return code_ != 0 ? code_ : rc;
  }
  int code_ = 0;

 private:
  bool Load(const Options& o) {
    pl::Plist info;
    std::string error;
    if (!pl::Plist::ReadFile(o.pane + "/Info.plist", &info, &error)) {
      std::fprintf(stderr, "tavinstaller: %s\n", error.c_str());
      code_ = 1;
      return false;
    }
    const std::string exe = info.GetString("BundleExecutable");
    if (exe.empty() || exe.find('/') != std::string::npos) {
      std::fprintf(stderr, "tavinstaller: %s names no executable\n", o.pane.c_str());
      code_ = 1;
      return false;
    }
    void* lib = dlopen((o.pane + "/" + exe).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      std::fprintf(stderr, "tavinstaller: %s\n", dlerror());
      code_ = 1;
      return false;
    }
    auto create = reinterpret_cast<pl::CreateInstallerPaneFn>(dlsym(lib, pl::kCreateInstallerPaneSymbol));
    if (!create) {
      std::fprintf(stderr, "tavinstaller: %s has no %s\n", o.pane.c_str(), pl::kCreateInstallerPaneSymbol);
      code_ = 1;
      return false;
    }
    hostsDir_ = o.hostsDir;
    host_ = {pl::kPaneHostVersion, hostsDir_.c_str(), o.instantTicks ? NoDelay : nullptr, nullptr};
    pane_.reset(create(&host_));
    if (!pane_) {
      std::fprintf(stderr, "tavinstaller: the pane could not be made\n");
      code_ = 1;
      return false;
    }
    return true;
  }

  std::string hostsDir_;
  std::unique_ptr<standin::UnopenedFifosEnded> fifosEnded_;  // for the record and the picture
  pl::PaneHost host_{};
  std::unique_ptr<pl::InstallerPane> pane_;
  std::unique_ptr<wxTimer> timer_;
};

// Does nothing: a write to a FIFO whose reader has gone then answers EPIPE, said as that output's
// failure, instead of ending the run (a handled signal is back to its default in a child).
extern "C" void ReaderGone(int) {}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(InstallerApp);

int main(int argc, char** argv) {
  // Before anything is opened: else the toolkit's display connection could take a closed standard
  // error's number, and a message meant for it would go to the X server.
  standin::OpenClosedStandardStreams();
  struct sigaction gone {};
  gone.sa_handler = ReaderGone;
  sigemptyset(&gone.sa_mask);
  gone.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &gone, nullptr);
  // Before any thread starts: an ending signal removes what was staged and ends the run, and one
  // that comes while an output is renamed ends it once that is done.
  standin::OwnEndingSignals();
  pl::test::DialogScript::SetBeforeForcedExit(standin::RemoveStagedTemporaries);
  bool up;
  {
    const wxLogNull quiet;  // the toolkit's own words for it; one line of ours says it below
    up = wxEntryStart(argc, argv);
  }
  if (!up) {
    const char* display = std::getenv("DISPLAY");
    const std::string named = display && *display ? std::string("the display ") + display + " cannot be opened"
                                                   : std::string("no display: DISPLAY is unset");
    std::fprintf(stderr, "tavinstaller: %s\n", pl::test::ShownInMessages(named).c_str());
    return kDisplayGoneExit;
  }
  int code = 1;
  if (wxTheApp->CallOnInit()) {
    code = wxTheApp->OnRun();
    wxTheApp->OnExit();
  }
  wxEntryCleanup();
  return code;
}

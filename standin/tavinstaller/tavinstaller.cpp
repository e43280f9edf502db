// tavinstaller: the installer runner. It loads a pane bundle, shows the pane's page (420 x 330)
// with Back and Continue, and calls the pane when the page is entered and left. The runner's own
// buttons speak the system language, from Resources/<language>.lproj/ beside the executable.
//
//   tavinstaller [--pane DIR] [--hosts-dir DIR] [--instant-ticks] [--record FILE]
//                [--enter forward|backward] [--exit forward|backward] [--screenshot FILE] | --help
//
// With --exit the run is scripted: the page is entered, written to the screenshot file when one
// is asked for (only then), left in the given direction, and the runner ends. Without it a person
// uses the page; Continue and Back leave it. A toolkit assertion in a scripted run ends it with
// exit 70.
//
// The record and the picture are written as the stand-in editor writes its outputs: each one is
// checked before anything else (a folder that is missing or may not be written, a file that may
// not be written); at the end they go through temporaries beside the files (beside the files links
// lead to), checked and renamed over them together, so a file that cannot be written (a full disk,
// an I/O error) keeps what it held, and so does the other; a device or a FIFO is written into where
// it stands. A failure is said in one line naming the output, and the run ends with exit 4. A FIFO
// among them that the run never writes is opened and closed for its reader on every way out. Like
// the stand-in editor, the runner opens closed standard streams on /dev/null first, and a signal
// that ends it leaves no temporary.
//
// Exit codes: 0 done, 1 the pane cannot be loaded, 2 usage (a bad option, said in one line, then
// one that points at --help), 4 an output cannot be written, 6 no display can be opened, the one
// DISPLAY names does not answer within seconds, or the display went away, 70 a toolkit assertion
// in a scripted run.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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
#include "ToolkitEmbedding.h"
#include "WindowPlacement.h"
#include "pl/bundle.h"
#include "pl/dialog_script.h"
#include "pl/installer.h"
#include "pl/plist.h"
#include "standin/display_answers.h"
#include "standin/display_gone_handler.h"
#include "standin/error.h"
#include "standin/output_files.h"
#include "standin/state_file.h"
#include "standin/toolkit_words.h"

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

const char kUsage[] =
    "usage: tavinstaller [--pane DIR] [--hosts-dir DIR] [--instant-ticks] [--record FILE]\n"
    "                    [--enter forward|backward] [--exit forward|backward] [--screenshot FILE]\n"
    "       tavinstaller --help (or -h)\n"
    "Shows the installer pane's page with Back and Continue, and calls the pane as the page is entered\n"
    "and left.\n"
    "  --pane DIR                the pane's bundle (default " TAVINSTALLER_DEFAULT_PANE ")\n"
    "  --hosts-dir DIR           the folder of the hosts file TAV_LUP3_Hosts.plist (default /tmp)\n"
    "  --instant-ticks           the pane's wait for the installer's scripts takes no time\n"
    "  --enter forward|backward  the direction the page is entered in (default forward)\n"
    "  --exit forward|backward   a scripted run: the page is entered, pictured when asked, left in this\n"
    "                            direction, and the run ends; without it a person uses the page\n"
    "  --screenshot FILE         with --exit: the page with the runner's buttons, as a PNG\n"
    "  --record FILE             what the run did and showed, and the hosts file before and after\n"
    "Exit codes: 0 done, 1 the pane cannot be loaded, 2 a bad option, 4 an output that cannot be\n"
    "written, 6 no display (none is set, it cannot be opened, it does not answer within 10 seconds,\n"
    "or it went away), 70 a toolkit assertion in a scripted run.\n";

// A bad command line: one line naming the option, one pointing at the usage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool NamesAnOutput(const std::string& option) { return option == "--record" || option == "--screenshot"; }
bool TakesValue(const std::string& option) {
  return NamesAnOutput(option) || option == "--pane" || option == "--hosts-dir" || option == "--enter" ||
         option == "--exit";
}

// The outputs the command line names, whatever stands before or after them (a bad word, --help, an
// option without its value), so that a FIFO among them is ended however the run ends. An option's
// value is never looked for past the last word.
std::vector<std::string> OutputsNamed(int argc, char** argv) {
  std::vector<std::string> named;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string a = argv[i];
    if (!TakesValue(a)) continue;
    if (NamesAnOutput(a)) named.push_back(argv[i + 1]);
    // An option whose value is another option that takes one was most likely given none: the word
    // is read as that option too, so that the output it names is ended whichever was meant.
    if (!TakesValue(argv[i + 1])) ++i;
  }
  return named;
}

// The options of argv; throws UsageError. *help: --help (or -h) was given (nothing after it is read
// as an option).
Options ParseOptions(int argc, char** argv, bool* help) {
  Options o;
  *help = false;
  std::vector<std::string> given;  // the options with a value: each takes one
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      *help = true;
      return o;
    }
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(a + " needs a value");
      if (std::find(given.begin(), given.end(), a) != given.end())
        throw UsageError(a + " is given twice; it takes one value");
      given.push_back(a);
      // An empty value is none: a folder "" would be the root's, a direction "" the default.
      if (!*argv[i + 1] && !NamesAnOutput(a)) throw UsageError(a + " needs a value, not an empty one");
      return argv[++i];
    };
    auto direction = [&] {
      const std::string d = value();
      if (d != "forward" && d != "backward") throw UsageError(a + " takes forward or backward, not \"" + d + "\"");
      return d;
    };
    auto file = [&] {
      const std::string f = value();
      if (f.empty()) throw UsageError(a + " needs a file name");
      return f;
    };
    if (a == "--pane") o.pane = value();
    else if (a == "--hosts-dir") o.hostsDir = value();
    else if (a == "--record") o.record = file();
    else if (a == "--enter") o.enter = direction();
    else if (a == "--exit") o.exit = direction();
    else if (a == "--screenshot") o.screenshot = file();
    else if (a == "--instant-ticks") o.instantTicks = true;
    else throw UsageError("unknown option " + a);
  }
  // The page is pictured only in a scripted run: taken and dropped otherwise.
  if (!o.screenshot.empty() && o.exit.empty()) throw UsageError("--screenshot is for a scripted run: give --exit too");
  return o;
}

pl::PaneDirection Direction(const std::string& text) {
  return text == "backward" ? pl::PaneDirection::Backward : pl::PaneDirection::Forward;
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

// The pictures the toolkit layer writes, whole or not at all.
bool WriteOutput(const std::string& file, const std::vector<uint8_t>& bytes, std::string* error) {
  try {
    standin::WriteFileAtomically(file, bytes);
    return true;
  } catch (const standin::DataError& e) {
    if (error) *error = e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = "cannot write " + file + ": out of memory";
  }
  return false;
}

void Say(const std::string& line) {
  std::fprintf(stderr, "tavinstaller: %s\n", pl::test::ShownInMessages(line).c_str());
}

Options g_options;  // as main read them

// The record's and the picture's FIFOs: one the run never wrote is opened and closed for its
// reader on every way out, forced ones too (a toolkit assertion, a display gone).
std::unique_ptr<standin::UnopenedFifosEnded> g_fifosEnded;

void EndUnwrittenFifos() {
  if (g_fifosEnded) g_fifosEnded->End();
}

// The window opens centred on the screen, as every window of the product does, with or without a
// window manager.
class Runner : public PlacedWindow<wxFrame> {
 public:
  // notWritten: told the line for outputs that could not be written.
  Runner(const Options& options, pl::InstallerPane* pane, std::function<void(const std::string& line)> notWritten)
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
      WriteOutputs();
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

  // Takes the picture asked for: the page with the runner's buttons below it, as a person sees the
  // window's content, written with the record at the end. One that cannot be taken fails the run
  // (said in one line), and then no output is written.
  void TakePicture() {
    Update();
    const wxSize size = root_->GetClientSize();
    wxBitmap picture(size.x, size.y, 24);
    bool drawn;
    {
      wxMemoryDC memory(picture);
      wxScreenDC screen;
      const wxPoint at = root_->ClientToScreen(wxPoint(0, 0));
      drawn = memory.Blit(0, 0, size.x, size.y, &screen, at.x, at.y);
    }
    std::vector<uint8_t> png;
    std::string error = "the page could not be drawn";
    if (drawn && EncodePicture(picture.ConvertToImage(), &png, &error)) {
      picture_ = std::move(png);
      return;
    }
    failed_ = true;
    notWritten_("cannot write " + options_.screenshot + ": " + error);
  }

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
  // The record and the picture, replaced together or not at all.
  void WriteOutputs() {
    if (written_ || failed_) return;
    written_ = true;
    if (!options_.screenshot.empty() && !picture_) {
      notWritten_("cannot write " + options_.screenshot + ": the page was closed before it was pictured");
      return;
    }
    try {
      standin::OutputSet out;
      std::optional<size_t> picture, record;
      if (picture_) picture = out.Stage(options_.screenshot);
      if (!options_.record.empty()) record = out.Stage(options_.record);
      if (picture) out.WriteBytes(*picture, *picture_);
      if (record) {
        const std::string text =
            log_ + "--- hosts file before\n" + before_ + "--- hosts file after\n" + FileText(HostsFile());
        out.WriteBytes(*record, std::vector<uint8_t>(text.begin(), text.end()));
      }
      out.Commit();
    } catch (const standin::DataError& e) {
      notWritten_(e.what());
    } catch (const std::bad_alloc&) {
      notWritten_("cannot write the record and the picture: out of memory");
    }
  }

  Options options_;
  pl::InstallerPane* pane_;
  wxPanel* page_ = nullptr;
  wxPanel* root_ = nullptr;
  std::function<void(const std::string&)> notWritten_;
  std::string log_, before_;
  std::optional<std::vector<uint8_t>> picture_;
  bool written_ = false;
  bool failed_ = false;  // the picture could not be taken: nothing is written
};

class InstallerApp : public wxApp {
 public:
  bool OnInit() override {
    const Options& o = g_options;
    // A scripted run never waits for a person: assertions end it, messages go to stderr.
    pl::test::DialogScript::SetUnattended(!o.exit.empty());
    InstallQuietToolkit();
    pl::test::DialogScript::SetFileWriter(WriteOutput);
    if (!Load(o)) return false;
    wxImage::AddHandler(new wxPNGHandler);
    auto* frame = new Runner(o, pane_.get(), [this](const std::string& line) {
      Say(line);
      code_ = kExitNotWritten;
    });
    frame->Show();
    if (o.exit.empty()) {
      frame->Enter(Direction(o.enter));
      return true;
    }
    // Scripted: let the page show, then enter, picture and leave it.
    timer_ = std::make_unique<wxTimer>(frame);  // a timer is not a window: nothing else deletes it
    wxTimer* timer = timer_.get();
    frame->Bind(wxEVT_TIMER, [frame, o](wxTimerEvent&) {
      frame->Enter(Direction(o.enter));
      frame->Update();
      if (!o.screenshot.empty()) {
        wxYield();
        frame->TakePicture();
      }
      frame->Leave(Direction(o.exit));
    });
    timer->StartOnce(200);
    return true;
  }

  int OnExit() override {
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
  pl::PaneHost host_{};
  std::unique_ptr<pl::InstallerPane> pane_;
  std::unique_ptr<wxTimer> timer_;
};

// Does nothing: a write to a FIFO whose reader has gone then answers EPIPE, said as that output's
// failure, instead of ending the run (a handled signal is back to its default in a child).
extern "C" void ReaderGone(int) {}

// The display's connection broke: said and ended as every lost display is, the outputs' clean-up
// first. Xlib ends the process if this returns: it never does.
[[noreturn]] int ConnectionBroke(_XDisplay*) { pl::test::DialogScript::EndForLostDisplay(); }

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
  pl::test::DialogScript::SetBeforeForcedExit(standin::EndOutputsAtOnce);
  // From here on, the toolkit's start included (its X back end would end the run with exit 1 and
  // its own words), a broken display connection ends the run as every lost display does.
  standin::PinDisplayGoneHandler(ConnectionBroke);
  // Nor do the toolkit's libraries say anything of their own once that display has gone.
  standin::KeepToolkitWordsOfALostDisplayUnsaid(pl::test::DialogScript::EndForLostDisplay);
  // The command line is read before any display is asked for: a bad one is said as such with a
  // display or without.
  bool help = false;
  const std::vector<std::string> named = OutputsNamed(argc, argv);
  try {
    g_options = ParseOptions(argc, argv, &help);
  } catch (const UsageError& e) {
    Say(e.what());
    std::fprintf(stderr, "Try 'tavinstaller --help'.\n");
    standin::UnopenedFifosEnded(named).End();
    return 2;
  }
  if (help) {
    const bool printed = std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0;
    const int error = errno;
    standin::UnopenedFifosEnded(named).End();
    if (!printed) {
      Say(std::string("cannot write standard output: ") + std::strerror(error));
      return kExitNotWritten;
    }
    return 0;
  }
  // An output that cannot be written is refused before the display and the pane.
  g_fifosEnded = std::make_unique<standin::UnopenedFifosEnded>(
      std::vector<std::string>{g_options.record, g_options.screenshot});
  try {
    standin::CheckOutputs({g_options.record, g_options.screenshot});
  } catch (const standin::DataError& e) {
    Say(e.what());
    EndUnwrittenFifos();
    return kExitNotWritten;
  }
  // The toolkit's own connection would wait for ever on a display that takes it and never answers.
  const char* display = std::getenv("DISPLAY");
  const std::string silent = standin::WhyTheDisplayDoesNotAnswer();
  if (!silent.empty()) {
    Say(std::string("the display ") + display + " does not answer (" + silent + ")");
    EndUnwrittenFifos();
    return kDisplayGoneExit;
  }
  bool up;
  {
    const wxLogNull quiet;  // the toolkit's own words for it; one line of ours says it below
    int toolkitArgc = 1;  // the options are the runner's, none the toolkit's
    char* toolkitArgv[] = {argv[0], nullptr};
    KeepToolkitFromProbingGl();
    up = wxEntryStart(toolkitArgc, toolkitArgv);
  }
  if (!up) {
    Say(display && *display ? std::string("the display ") + display + " cannot be opened"
                            : std::string("no display: DISPLAY is unset"));
    EndUnwrittenFifos();
    return kDisplayGoneExit;
  }
  int code = 1;
  if (wxTheApp->CallOnInit()) {
    code = wxTheApp->OnRun();
    wxTheApp->OnExit();
  }
  wxEntryCleanup();
  EndUnwrittenFifos();
  return code;
}

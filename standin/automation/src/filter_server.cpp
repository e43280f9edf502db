#include "standin/automation/filter_server.h"

#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "pl/activation.h"
#include "pl/dialog_script.h"
#include "pl/runloop.h"
#include "pl/types.h"
#include "standin/automation/own_window.h"
#include "standin/descriptor_procs.h"
#include "standin/engine/colour_chooser.h"
#include "standin/engine/host.h"
#include "standin/engine/loader.h"
#include "standin/error.h"
#include "standin/handles.h"

namespace standin {
namespace {

constexpr uint32_t kRequestMagic = 0x71664C50u;  // "PLfq" read little-endian
constexpr uint32_t kReplyMagic = 0x72664C50u;    // "PLfr"
constexpr uint32_t kMaxDescriptorBytes = 64u << 20;

// The channel ended or failed under a request: the other side has gone, or is going.
struct ChannelBroken : DataError {
  ChannelBroken() : DataError("the filter server's connection broke") {}
};

// The filter's process was found stopped (by SIGSTOP or the like) and stayed so: it answers nothing
// until somebody lets it go on, and nobody will.
struct ProcessStopped : DataError {
  ProcessStopped() : DataError("the filter's process was stopped") {}
};

class Channel {
 public:
  // Without `await` every transfer blocks until it can go on. With it, a transfer that would block
  // first waits through it (for POLLIN or POLLOUT), which may throw to give up.
  explicit Channel(int fd, std::function<void(short)> await = {}) : m_fd(fd), m_await(std::move(await)) {}
  void Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL | (m_await ? MSG_DONTWAIT : 0));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && m_await && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        m_await(POLLOUT);
        continue;
      }
      if (n <= 0) throw ChannelBroken();
      p += n;
      size -= size_t(n);
    }
  }
  // False at a clean end before the first byte.
  bool Read(void* data, size_t size, bool endAllowed = false) {
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
      const ssize_t n = ::recv(m_fd, p + got, size - got, m_await ? MSG_DONTWAIT : 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && m_await && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        m_await(POLLIN);
        continue;
      }
      if (n == 0 && got == 0 && endAllowed) return false;
      if (n <= 0) throw ChannelBroken();
      got += size_t(n);
    }
    return true;
  }
  void U32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
  }
  uint32_t U32() {
    uint8_t b[4];
    Read(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  void Bytes(const std::vector<uint8_t>& bytes) {
    U32(uint32_t(bytes.size()));
    Write(bytes.data(), bytes.size());
  }
  std::vector<uint8_t> Bytes() {
    const uint32_t n = U32();
    if (n > kMaxDescriptorBytes) throw DataError("the filter server sent an oversized descriptor");
    std::vector<uint8_t> bytes(n);
    Read(bytes.data(), n);
    return bytes;
  }
  void SendImage(const Image& image) {
    U32(uint32_t(image.width));
    U32(uint32_t(image.height));
    U32(uint32_t(image.bits));
    U32(uint32_t(image.colour));
    U32(image.alpha ? 1 : 0);
    for (const Plane& p : image.planes) Write(p.bytes().data(), p.bytes().size());
    if (image.alpha) Write(image.alpha->bytes().data(), image.alpha->bytes().size());
  }
  Image ReceiveImage() {
    const int32_t width = int32_t(U32()), height = int32_t(U32()), bits = int32_t(U32());
    const uint32_t colour = U32();
    const bool alpha = U32() != 0;
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide || (bits != 8 && bits != 16) ||
        (colour != kPlColourRGB && colour != kPlColourGrey && colour != kPlColourCMYK && colour != kPlColourLab))
      throw DataError("the filter server sent an image it cannot describe");
    Image image = Image::MakeUninitialised(width, height, bits, PlColourKind(colour), alpha);
    for (Plane& p : image.planes) Read(p.bytes().data(), p.bytes().size());
    if (image.alpha) Read(image.alpha->bytes().data(), image.alpha->bytes().size());
    return image;
  }

 private:
  int m_fd;
  std::function<void(short)> m_await;
};

// How long a process whose channel broke or closed may take to end by itself (it closes its end
// as it ends) before it is ended: only one that broke off and lives on waits this long.
constexpr std::chrono::seconds kEndGrace{10};

// How long a filter's process may stay stopped while a play waits for it before the play gives it
// up. A stop for job control (Control-Z on the terminal stops tavhost with it) ends as both go on.
constexpr std::chrono::seconds kStoppedGrace{2};

// One filter process and its channel. A thread of its own reaps it the moment it ends, however
// it ends (a crash, a kill, its own end), so it never stays a zombie.
class FilterProcess {
 public:
  // Starts `executable filter-server --fd N --plugin bundle [arguments...]`. Throws DataError.
  FilterProcess(const std::string& executable, const std::string& bundle, const std::vector<std::string>& arguments) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      throw DataError(std::string("no socket pair for the filter server: ") + std::strerror(errno));
    // The kernel's signal on the parent's death comes when the thread that forked ends, not the
    // process: only a child of the main thread can rely on it. Any other is ended by its channel
    // closing (ServeFilterRequests).
    const pid_t parent = ::getpid();
    const bool fromMainThread = ::gettid() == parent;
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      throw DataError(std::string("the filter server could not start: ") + std::strerror(errno));
    }
    if (pid == 0) {
      // The server and the dialog it may show never outlive the run, however the run ends (SIGKILL
      // too): asked for before anything else, and the parent may already be gone by then. SIGKILL,
      // since a process that is stopped only keeps any other signal pending.
      if (fromMainThread) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
      }
      ::close(fds[0]);
      const int fd = ::dup(fds[1]);  // without close-on-exec
      const std::string fdText = std::to_string(fd);
      // Named as this program is (the executable may be /proc/self/exe): its lines begin with its name.
      std::vector<const char*> argv = {program_invocation_name, "filter-server", "--fd", fdText.c_str(), "--plugin",
                                       bundle.c_str()};
      for (const std::string& a : arguments) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      ::execv(executable.c_str(), const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    ::close(fds[1]);
    m_pid = pid;
    m_fd = fds[0];
    try {
      m_waiter = std::thread([this] { Reap(); });
    } catch (const std::system_error& e) {
      ::close(m_fd);
      ::kill(pid, SIGKILL);
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      throw DataError(std::string("the filter server could not be watched: ") + e.what());
    }
  }

  // Closes the channel: the process sees the end and leaves. Waits for it; one that is stopped
  // (it never sees the end) or lingers past the grace is ended.
  ~FilterProcess() {
    if (m_fd >= 0) ::close(m_fd);
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (!m_ended && StoppedLocked()) ::kill(m_pid, SIGKILL);
      if (!m_endedCv.wait_for(lock, kEndGrace, [this] { return m_ended; })) ::kill(m_pid, SIGKILL);
    }
    m_waiter.join();
  }
  FilterProcess(const FilterProcess&) = delete;
  FilterProcess& operator=(const FilterProcess&) = delete;

  int Fd() const { return m_fd; }
  // Whether it has ended, also when its thread has not reaped it yet (a process killed a moment
  // before a run must not count as one that failed that run).
  bool Ended() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ended) return true;
    siginfo_t info{};
    return ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid;
  }

  // Whether it is stopped (by SIGSTOP, SIGTSTP and the like; not a debugger's stop, which its
  // person lets go on), as its /proc entry says.
  bool Stopped() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_ended && StoppedLocked();
  }

  // After a request broke off: lets a process that is going end by itself, for at most `grace`,
  // then ends it. How it ended, for a message ("was killed by signal 9 (Killed)"), and whether it
  // had to be ended here.
  std::string End(std::chrono::seconds grace, bool* endedHere) {
    std::unique_lock<std::mutex> lock(m_mutex);
    *endedHere = !m_endedCv.wait_for(lock, grace, [this] { return m_ended; });
    // Not reaped yet (the waiter takes the lock to reap it): the id is still this process's.
    if (!m_ended) ::kill(m_pid, SIGKILL);
    m_endedCv.wait(lock, [this] { return m_ended; });
    if (m_status < 0) return "ended";
    if (WIFSIGNALED(m_status)) {
      const int sig = WTERMSIG(m_status);
      return "was killed by signal " + std::to_string(sig) + " (" + ::strsignal(sig) + ")";
    }
    return "ended with exit code " + std::to_string(WEXITSTATUS(m_status));
  }
  // Its exit code once End has returned; -1 when it was killed or reaped elsewhere.
  int ExitCode() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended && m_status >= 0 && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
  }

 private:
  // With the lock held and the process not reaped, so that the id is still this process's.
  bool StoppedLocked() const {
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return false;
    const size_t name = text.rfind(')');  // the command's name may hold blanks and parentheses
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'T';
  }

  void Reap() {
    // Waits without reaping, then reaps with the lock held: End never signals an id that another
    // process may have been given since.
    siginfo_t info;
    int rc;
    while ((rc = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    int status = -1;  // reaped elsewhere: how it ended is not known
    if (rc == 0) {
      while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    m_status = status;
    m_ended = true;
    m_endedCv.notify_all();
  }

  pid_t m_pid = -1;
  int m_fd = -1;
  std::mutex m_mutex;
  std::condition_variable m_endedCv;
  bool m_ended = false;
  int m_status = -1;
  std::thread m_waiter;
};

// What a runner keeps between plays: how to start the process, and the one that serves them.
struct FilterServer {
  std::string executable, bundle;
  std::vector<std::string> arguments;
  std::function<void(const std::string&)> report;
  std::unique_ptr<FilterProcess> process;
  bool playing = false;

  void Report(const std::string& message) const {
    if (report) report(message);
  }
};

// The GLib context this thread's run loop serves: the thread's own, or on the main thread the
// default one (the toolkit's windows); none on any other thread.
GMainContext* ServedContext() {
  if (GMainContext* own = g_main_context_get_thread_default()) return own;
  return ::gettid() == ::getpid() ? g_main_context_default() : nullptr;
}

gboolean WakeTheLoop(gint, GIOCondition, gpointer) { return G_SOURCE_CONTINUE; }

// A watch on the channel that wakes the run loop's pass the moment the channel can go on.
class ChannelWake {
 public:
  ChannelWake(GMainContext* context, int fd, short events) {
    if (!context) return;
    m_source = g_unix_fd_source_new(fd, GIOCondition((events & POLLOUT ? G_IO_OUT : G_IO_IN) | G_IO_HUP | G_IO_ERR));
    g_source_set_callback(m_source, G_SOURCE_FUNC(WakeTheLoop), nullptr, nullptr);
    g_source_attach(m_source, context);
  }
  ~ChannelWake() {
    if (!m_source) return;
    g_source_destroy(m_source);
    g_source_unref(m_source);
  }
  ChannelWake(const ChannelWake&) = delete;
  ChannelWake& operator=(const ChannelWake&) = delete;

 private:
  GSource* m_source = nullptr;
};

// Waits until the channel can go on (`events`: POLLIN or POLLOUT; an end or an error counts, the
// transfer then says what it is). Meanwhile this thread's run loop is served in its modal mode, as
// an editor's is while a filter's dialog is up, so that the windows of this process (the palette)
// keep painting; what they do with input then is theirs. A process that stays stopped for
// kStoppedGrace is given up (ProcessStopped): any other wait is the person's, in the dialog.
void AwaitChannel(FilterProcess& process, short events) {
  GMainContext* const context = ServedContext();
  const ChannelWake wake(context, process.Fd(), events);
  bool stopped = false;
  std::chrono::steady_clock::time_point stoppedSince;
  for (;;) {
    struct pollfd p {process.Fd(), events, 0};
    const int ready = ::poll(&p, 1, context ? 0 : 100);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
    const auto now = std::chrono::steady_clock::now();
    if (!process.Stopped()) stopped = false;
    else if (!stopped) stopped = true, stoppedSince = now;
    else if (now - stoppedSince >= kStoppedGrace) throw ProcessStopped();
    if (context) pl::RunLoop::Current().RunOnce(pl::RunLoopMode::ModalPanel, 0.1);
  }
}

// One play over the channel: the request sent, the reply read whole before anything is changed.
int16_t Exchange(FilterProcess& process, uint32_t owner, const Descriptor* played, int32_t option, Image* layer,
                 std::optional<Descriptor>* result) {
  Channel c(process.Fd(), [&process](short events) { AwaitChannel(process, events); });
  c.U32(kRequestMagic);
  c.U32(uint32_t(option));
  c.U32(owner);
  c.U32(played ? 1 : 0);
  if (played) c.Bytes(SerializeDescriptor(*played));
  c.SendImage(*layer);
  if (c.U32() != kReplyMagic) throw DataError("the filter server answered out of turn");
  const int16_t status = int16_t(int32_t(c.U32()));
  std::optional<Descriptor> answered;
  if (c.U32() != 0) answered = ParseDescriptor(c.Bytes());
  Image out = c.ReceiveImage();
  if (out.width != layer->width || out.height != layer->height)
    throw DataError("the filter server answered an image of another size");
  *layer = std::move(out);
  if (answered) *result = std::move(answered);
  return status;
}

// The display of this process and its children, as the messages show it.
std::string DisplayName() {
  const char* display = std::getenv("DISPLAY");
  return pl::test::ShownInMessages(display && *display ? display : "(none)");
}

}  // namespace

FilterRunner OutOfProcessFilter(const std::string& executable, const std::string& bundle,
                                const std::vector<std::string>& arguments,
                                std::function<void(const std::string&)> report) {
  auto server = std::make_shared<FilterServer>();
  server->executable = executable;
  server->bundle = bundle;
  server->arguments = arguments;
  server->report = std::move(report);
  server->process = std::make_unique<FilterProcess>(executable, bundle, arguments);
  return [server](const Descriptor* played, int32_t option, Image* layer, std::optional<Descriptor>* result) -> int16_t {
    // One that ended between plays (nobody waited for it then) is replaced without a word: no run failed.
    if (server->process && server->process->Ended()) server->process.reset();
    if (!server->process) {
      try {
        server->process = std::make_unique<FilterProcess>(server->executable, server->bundle, server->arguments);
      } catch (const DataError& e) {
        server->Report(std::string(e.what()) + "; the filter run failed");
        return kAutoErrFilterFailed;
      }
    }
    // While a play waits, this thread serves its run loop: a play asked for meanwhile (nothing of
    // the palette's does) would break into the exchange on the channel, so it is refused.
    if (server->playing) {
      server->Report("a filter run was asked for while another one was out; it was refused");
      return kAutoErrFilterFailed;
    }
    server->playing = true;
    struct Done {
      FilterServer& server;
      ~Done() { server.playing = false; }
    } done{*server};
    try {
      return Exchange(*server->process, OwnShownWindow(), played, option, layer, result);
    } catch (const DataError& e) {
      const bool broken = dynamic_cast<const ChannelBroken*>(&e) != nullptr;
      const bool stopped = dynamic_cast<const ProcessStopped*>(&e) != nullptr;
      bool endedHere = false;
      const std::string how = server->process->End(broken ? kEndGrace : std::chrono::seconds(0), &endedHere);
      // Its connection to the display broke. Either the display went away, and it is this
      // process's display too: the run ends as the toolkit's would here, said once (the filter's
      // process leaves it to this one). Or the display lives and only the filter's connection was
      // cut (a window manager kills the client of a window that does not answer): only this run
      // fails.
      const bool cutOff = !endedHere && server->process->ExitCode() == pl::test::DialogScript::kDisplayGoneExit;
      if (cutOff && !DisplayAnswers()) pl::test::DialogScript::EndForLostDisplay();
      server->process.reset();
      const char* const next = "; the run failed, and the next one starts a new process";
      server->Report(stopped ? std::string("the filter's process was stopped during a filter run and did not answer; it "
                                           "was ended, the run failed, and the next one starts a new process")
                     : endedHere ? std::string("the filter's process broke off a filter run (") + e.what() +
                                       ") and was ended" + next
                     : cutOff ? "the filter's dialog was closed by the window system (its process lost its connection "
                                "to the display " + DisplayName() + ", which lives on)" + next
                              : "the filter's process " + how + " during a filter run" + next);
      return kAutoErrFilterFailed;
    }
  };
}

namespace {

// Whether the other end hung up, and whether this end is between requests, for the watch below.
std::atomic<bool> g_hungUp{false};
std::atomic<bool> g_waitingForRequest{true};

// Watches the channel for the parent's end: a request that runs then (a dialog that waits for a
// person, a long render) would have nobody to answer, so the process ends as by a supervisor's
// SIGTERM, leaving nothing staged. Between requests the read sees the end and returns.
void WatchForHangUp(int fd) {
  struct pollfd p {fd, POLLRDHUP, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
  g_hungUp.store(true);
  if (!g_waitingForRequest.load()) ::kill(::getpid(), SIGTERM);
}

}  // namespace

int ServeFilterRequests(int fd, const std::string& bundle, std::string* error) {
  LoadedPlugin plugin;
  if (!LoadFilterPlugin(bundle, &plugin, error)) return 1;
  HandleSystem handles;
  Recorder recorder;
  FilterHost host(&handles, &recorder);
  // The filter's dialog asks the host for a colour: the host's own chooser, over the dialog.
  host.SetColourChooser(ChooseColourOnDisplay);
  Channel c(fd);
  std::thread(WatchForHangUp, fd).detach();
  try {
    for (;;) {
      uint8_t magic[4];
      g_waitingForRequest.store(true);
      if (!c.Read(magic, 4, true)) return 0;
      g_waitingForRequest.store(false);
      // A request whose sender is already gone (its bytes were still buffered) is not run.
      if (g_hungUp.load()) return 0;
      if ((uint32_t(magic[0]) | uint32_t(magic[1]) << 8 | uint32_t(magic[2]) << 16 | uint32_t(magic[3]) << 24) !=
          kRequestMagic)
        throw DataError("a request without its mark");
      const int32_t option = int32_t(c.U32());
      // The host's window, which the dialogs of this request stand over.
      pl::SetHostWindow(c.U32());
      std::optional<Descriptor> played;
      if (c.U32() != 0) played = ParseDescriptor(c.Bytes());
      Document doc;
      doc.layer = c.ReceiveImage();
      host.SetDocument(&doc);
      RunRequest request;
      request.sequence = Sequence::kPlay;
      request.playInfo = int16_t(option);
      request.descriptor = NewDescriptorHandle(handles, played ? *played : Descriptor());
      // Each request is its own call: its dialogs' scripted answers are counted afresh.
      pl::test::DialogScript::ClearAnswerCounts();
      RunOutcome outcome = host.Run(plugin.entry, request);
      std::optional<Descriptor> result;
      if (outcome.resultDescriptor) {
        try {
          result = ReadDescriptorHandle(handles, outcome.resultDescriptor);
        } catch (const DataError&) {
        }
        handles.Dispose(outcome.resultDescriptor);
      }
      host.SetDocument(nullptr);
      c.U32(kReplyMagic);
      c.U32(uint32_t(int32_t(outcome.status)));
      c.U32(result ? 1 : 0);
      if (result) c.Bytes(SerializeDescriptor(*result));
      c.SendImage(doc.layer);
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return 2;
  }
}

}  // namespace standin

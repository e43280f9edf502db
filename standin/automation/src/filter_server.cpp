#include "standin/automation/filter_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "pl/dialog_script.h"
#include "pl/types.h"
#include "standin/descriptor_procs.h"
#include "standin/engine/host.h"
#include "standin/engine/loader.h"
#include "standin/error.h"
#include "standin/handles.h"

namespace standin {
namespace {

constexpr uint32_t kRequestMagic = 0x71664C50u;  // "PLfq" read little-endian
constexpr uint32_t kReplyMagic = 0x72664C50u;    // "PLfr"
constexpr uint32_t kMaxDescriptorBytes = 64u << 20;

class Channel {
 public:
  explicit Channel(int fd) : m_fd(fd) {}
  void Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw DataError("the filter server's connection broke");
      p += n;
      size -= size_t(n);
    }
  }
  // False at a clean end before the first byte.
  bool Read(void* data, size_t size, bool endAllowed = false) {
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
      const ssize_t n = ::recv(m_fd, p + got, size - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 && got == 0 && endAllowed) return false;
      if (n <= 0) throw DataError("the filter server's connection broke");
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
};

struct Child {
  pid_t pid = -1;
  int fd = -1;
  ~Child() {
    if (fd >= 0) ::close(fd);  // the child sees the end and leaves
    if (pid > 0) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
};

}  // namespace

FilterRunner OutOfProcessFilter(const std::string& executable, const std::string& bundle,
                                const std::vector<std::string>& arguments) {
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
    // too): asked for before anything else, and the parent may already be gone by then.
    if (fromMainThread) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(1);
    }
    ::close(fds[0]);
    const int fd = ::dup(fds[1]);  // without close-on-exec
    const std::string fdText = std::to_string(fd);
    std::vector<const char*> argv = {executable.c_str(), "filter-server", "--fd", fdText.c_str(), "--plugin",
                                     bundle.c_str()};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ::execv(executable.c_str(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(fds[1]);
  auto child = std::make_shared<Child>();
  child->pid = pid;
  child->fd = fds[0];
  return [child](const Descriptor* played, int32_t option, Image* layer, std::optional<Descriptor>* result) -> int16_t {
    Channel c(child->fd);
    c.U32(kRequestMagic);
    c.U32(uint32_t(option));
    c.U32(played ? 1 : 0);
    if (played) c.Bytes(SerializeDescriptor(*played));
    c.SendImage(*layer);
    if (c.U32() != kReplyMagic) throw DataError("the filter server answered out of turn");
    const int16_t status = int16_t(int32_t(c.U32()));
    if (c.U32() != 0) *result = ParseDescriptor(c.Bytes());
    Image out = c.ReceiveImage();
    if (out.width != layer->width || out.height != layer->height)
      throw DataError("the filter server answered an image of another size");
    *layer = std::move(out);
    return status;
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

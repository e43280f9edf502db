// The filter job manager: queue order and wait estimates, the whole-image refresh, jobs enqueued
// again while they run, deferred deletion and the end of work, driven through a recording owner
// that hands every completion event back like the dialog does; a real worker filling a slow
// buffer while this thread pumps events; and a worker that cannot be started.
#include <gtest/gtest.h>

#include <pthread.h>
#include <wx/init.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FilterThreadManager.h"
#include "PreviewBufferFiltered.h"
#include "PreviewBufferPS.h"

namespace {

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { wxInitialize(); }
  void TearDown() override {
    PreviewBufferFilterThread::WaitUntilNoneLive(5000);
    wxUninitialize();
  }
};
const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Lines from both threads, in the order they happened.
class Log {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    for (const std::string& line : m_lines) text += (text.empty() ? "" : "; ") + line;
    return text;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

const char* Where() { return wxThread::IsMain() ? "gui" : "worker"; }

// Lets worker fills through one at a time, so what they log has a fixed place in the sequence.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_passes;
    m_cv.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_passes > 0; });
    --m_passes;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_passes = 0;
};

class FakeHost : public PreviewBufferPS {
 public:
  FakeHost(const std::string& name, Log* log) : PreviewBufferPS(wxRect(0, 0, 16, 16), 1, 0, 3, nullptr, false),
                                                name(name), log(log) {}
  ~FakeHost() override {
    if (log) log->Add("del " + name);
  }
  bool Fill() override {
    if (log) log->Add("fill " + name + " " + Where());
    if (failNext) {
      failNext = false;
      return false;
    }
    if (!HasStorage()) AllocateStorage();
    return HasStorage();
  }
  std::string name;
  Log* log;
  bool failNext = false;
};

class FakeFiltered : public PreviewBufferFiltered {
 public:
  FakeFiltered(const std::string& name, Log* log, PreviewBuffer* source, int cost, Gate* gate)
      : PreviewBufferFiltered(wxRect(0, 0, 16, 16), 1, 0, 3, wxRect(0, 0, 16, 16), source, nullptr, nullptr,
                              wxSize(16, 16)),
        name(name), log(log), cost(cost), gate(gate) {}
  ~FakeFiltered() override {
    if (log) log->Add("del " + name);
  }
  bool Fill() override {
    if (gate && !wxThread::IsMain()) gate->Pass();
    if (log) log->Add("fill " + name + " " + Where());
    if (failNext.exchange(false)) return false;
    if (!HasStorage()) AllocateStorage();
    return HasStorage();
  }
  void Preprocess() override {
    if (log) log->Add("pre " + name);
  }
  void UpdateCost() override { SetCost(cost); }
  std::string name;
  Log* log;
  int cost;
  Gate* gate;
  std::atomic<bool> failNext{false};
};

class NamedLink : public PreviewBufferLink {
 public:
  NamedLink(const std::string& name, Log* log) : name(name), log(log) {}
  void OnBufferChanged(PreviewBuffer* buffer, int how) override {
    if (how == 0) {
      log->Add("show " + name);
    } else {
      buffer->RemoveUser(this);
    }
  }
  std::string name;
  Log* log;
};

class LoggedObject : public wxObject {
 public:
  explicit LoggedObject(Log* log) : log(log) {}
  ~LoggedObject() override { log->Add("del obj"); }
  Log* log;
};

// The owner's side: completion events arrive from any thread and are handed back to the manager
// on this one, as the dialog does.
class RecordingOwner : public wxEvtHandler {
 public:
  void QueueEvent(wxEvent* event) override {
    auto* command = dynamic_cast<wxCommandEvent*>(event);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (command && command->GetEventType() == wxEVT_COMMAND_ENTER)
        m_events.push_back({command->GetId(), command->GetInt(), static_cast<PreviewBuffer*>(command->GetClientData())});
      m_cv.notify_all();
    }
    delete event;
  }
  struct Completion {
    int id = 0;
    int value = 0;
    PreviewBuffer* buffer = nullptr;
  };
  // Waits for the next completion; false after the timeout.
  bool Next(Completion* out, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_events.empty(); }))
      return false;
    *out = m_events.front();
    m_events.pop_front();
    return true;
  }
  size_t Pending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events.size();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Completion> m_events;
};

// One scenario over a fixed cast: S host source of the whole-image buffer W (cost 2), H host tile
// buffer, G another host buffer, T a filtered tile over H (cost 3). Every buffer starts filled
// and up to date, with a link that logs "show X" when its contents change.
struct Scenario {
  const char* name;
  bool wholeImage;  // the manager refreshes W before any queued job
  const char* steps;
  const char* expected;
};

// Steps: "+X" enqueue (logs the wait), "go" start the next job, "end" / "stop" hand the next
// completion back with go on true / false (a worker job is let through first), "old X" mark X
// outdated, "rel X" release (deleted here when the manager says now), "obj" hand an object over,
// "bad X" make X's next fill fail. The manager's count of failed fills ends the log when not 0.
void RunScenario(const Scenario& s) {
  SCOPED_TRACE(s.name);
  Log log;
  Gate gate;
  RecordingOwner owner;
  std::map<std::string, PreviewBuffer*> alive;
  auto* S = new FakeHost("S", &log);
  auto* H = new FakeHost("H", &log);
  auto* G = new FakeHost("G", &log);
  auto* W = new FakeFiltered("W", &log, S, 2, &gate);
  auto* T = new FakeFiltered("T", &log, H, 3, &gate);
  alive = {{"S", S}, {"H", H}, {"G", G}, {"W", W}, {"T", T}};
  std::map<PreviewBuffer*, std::string> names;
  for (auto& [name, buffer] : alive) names[buffer] = name;
  std::vector<std::unique_ptr<NamedLink>> links;
  for (auto& [name, buffer] : alive) {
    buffer->StartUpdate();
    buffer->Recompute();
    buffer->UpdateCost();
    links.push_back(std::make_unique<NamedLink>(name, &log));
    buffer->AddUser(links.back().get());
  }
  FilterThreadManager manager(1009, &owner, s.wholeImage ? W : nullptr);
  log.Clear();

  std::istringstream in(s.steps);
  std::string step;
  while (in >> step) {
    if (step[0] == '+') {
      log.Add("wait " + step.substr(1) + " " + std::to_string(manager.Enqueue(alive.at(step.substr(1)))));
    } else if (step == "go") {
      manager.StartNextJob();
    } else if (step == "end" || step == "stop") {
      PreviewBuffer* running = manager.GetRunningJob();
      ASSERT_NE(nullptr, running) << "no job to end";
      if (dynamic_cast<PreviewBufferFiltered*>(running) && running != W) gate.Open();
      RecordingOwner::Completion done;
      ASSERT_TRUE(owner.Next(&done)) << "no completion";
      EXPECT_EQ(1009, done.id);
      EXPECT_EQ(0, done.value);
      EXPECT_EQ(running, done.buffer);
      log.Add("done " + names[done.buffer]);
      manager.OnJobFinished(done.buffer, step == "end");
    } else if (step == "old") {
      in >> step;
      alive.at(step)->Update(false);
    } else if (step == "rel") {
      in >> step;
      PreviewBuffer* buffer = alive.at(step);
      const bool now = manager.ReleaseBuffer(buffer);
      log.Add("rel " + step + (now ? " now" : " later"));
      alive.erase(step);
      if (now) delete buffer;
    } else if (step == "obj") {
      manager.DeleteAfterJob(new LoggedObject(&log));
    } else if (step == "bad") {
      in >> step;
      if (auto* f = dynamic_cast<FakeFiltered*>(alive.at(step))) f->failNext = true;
      if (auto* h = dynamic_cast<FakeHost*>(alive.at(step))) h->failNext = true;
    } else {
      FAIL() << "unknown step " << step;
    }
  }
  if (manager.GetFailedFills() != 0) log.Add("failed " + std::to_string(manager.GetFailedFills()));
  EXPECT_EQ(s.expected, log.Text());
  EXPECT_EQ(0u, owner.Pending());

  // Clean-up, unlogged: let a job still running finish, then filtered buffers before sources.
  if (manager.IsBusy()) {
    gate.Open();
    RecordingOwner::Completion done;
    if (owner.Next(&done)) manager.OnJobFinished(done.buffer, false);
  }
  for (auto& [name, buffer] : alive) {
    if (auto* f = dynamic_cast<FakeFiltered*>(buffer)) f->log = nullptr;
    if (auto* h = dynamic_cast<FakeHost*>(buffer)) h->log = nullptr;
  }
  for (const char* name : {"W", "T", "S", "H", "G"})
    if (alive.count(name)) delete alive[name];
}

const Scenario kScenarios[] = {
    {"queue order: host buffers on this thread in order, the filtered tile on the worker; a second "
     "enqueue keeps the recorded offset while the jobs in front start",
     false, "+H +G +T +T go +T end end end",
     "wait H 1; wait G 2; wait T 5; wait T 5; fill H gui; wait T 5; done H; show H; fill G gui; done G; show G; "
     "fill T worker; done T; show T"},
    {"the whole-image buffer is refreshed, preprocessed first, before a queue filled before it became outdated",
     true, "+H +G old W go end end end",
     "wait H 1; wait G 2; pre W; fill W gui; done W; show W; fill H gui; done H; show H; fill G gui; done G; show G"},
    {"more than three and more than six whole-image refreshes in a row lengthen the wait by 3 x its cost + 3, "
     "then twice that; a queued start resets the count",
     true,
     "old W go end old W go end old W go end old W go end +G go end old W go end old W go end old W go end +G rel G "
     "old W go end old W go end old W go end old W go end +T",
     "pre W; fill W gui; done W; show W; pre W; fill W gui; done W; show W; pre W; fill W gui; done W; show W; pre W; fill W gui; done W; show W; wait G 10; fill G gui; done G; show G; "
     "pre W; fill W gui; done W; show W; pre W; fill W gui; done W; show W; pre W; fill W gui; done W; show W; wait G 1; rel G now; del G; "
     "pre W; fill W gui; done W; show W; pre W; fill W gui; done W; show W; pre W; fill W gui; done W; show W; pre W; fill W gui; done W; show W; wait T 21"},
    {"a filtered tile whose host source is outdated: the source is read here first, the tile then goes to the worker",
     false, "old H +T go end end", "wait T 3; fill H gui; done H; show H; fill T worker; done T; show T"},
    {"a host job enqueued while it runs answers its cost alone and runs once more afterwards", false,
     "+H go +H end end", "wait H 1; fill H gui; wait H 1; done H; show H; fill H gui; done H; show H"},
    {"a worker job enqueued while it runs is filled again after its completion", false, "+T go +T end end",
     "wait T 3; wait T 3; fill T worker; done T; show T; fill T worker; done T; show T"},
    {"a running job and its source released during the job are deleted at its completion, unpublished", false,
     "+T go rel T rel H end", "wait T 3; rel T later; rel H later; fill T worker; done T; del T; del H"},
    {"releasing a buffer neither queued nor running deletes it now; a queued one leaves the queue and the wait",
     false, "+G +H rel G +T rel W go end end",
     "wait G 1; wait H 2; rel G now; del G; wait T 4; rel W now; del W; fill H gui; done H; show H; "
     "fill T worker; done T; show T"},
    {"the running job released after its start does not take its cost off the others' wait a second time", false,
     "+T +G go rel T +H end end end",
     "wait T 3; wait G 4; rel T later; wait H 2; fill T worker; done T; del T; fill G gui; done G; show G; "
     "fill H gui; done H; show H"},
    {"an object handed over during a job is deleted at its completion, one handed over while idle at once", false,
     "obj +T go obj end", "del obj; wait T 3; fill T worker; done T; show T; del obj"},
    {"a filtered tile whose fill fails is neither shown nor deleted and counts as a failed fill, each time; a "
     "host buffer's failed read does not count; the tile filled again is shown",
     false, "bad T +T go end bad T +T go end bad G +G go end +T go end",
     "wait T 3; fill T worker; done T; wait T 3; fill T worker; done T; wait G 1; fill G gui; done G; "
     "wait T 3; fill T worker; done T; show T; failed 2"},
    {"go on false pauses for good: the job is still published, later enqueues queue but nothing starts", false,
     "+H +G go stop +T go", "wait H 1; wait G 2; fill H gui; done H; show H; wait T 4"},
};

TEST(FilterThreadManager, Scenarios) {
  for (const Scenario& s : kScenarios) RunScenario(s);
}

// A filtered buffer whose fill stops halfway until the test lets it go on, so the test sees the
// worker mid-fill whatever the machine's load.
class SlowBuffer : public PreviewBufferFiltered {
 public:
  explicit SlowBuffer(PreviewBuffer* source)
      : PreviewBufferFiltered(wxRect(0, 0, 64, 32), 1, 0, 1, wxRect(0, 0, 64, 32), source, nullptr, nullptr,
                              wxSize(64, 32)) {}
  bool Fill() override {
    fillOnWorker = !wxThread::IsMain();
    if (!HasStorage()) AllocateStorage();
    if (!HasStorage()) return false;
    void* data = nullptr;
    int column = 0, row = 0, plane = 0;
    if (!GetRectData(GetRect(), 1, &data, &column, &row, &plane, false)) return false;
    for (int y = 0; y < 32; ++y) {
      std::memset(static_cast<uint8_t*>(data) + int64_t(y) * row, 100 + y, 64);
      if (y == 15) {
        halfway = true;
        const auto start = std::chrono::steady_clock::now();
        while (!goOn && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
          std::this_thread::yield();
      }
    }
    return true;
  }
  void UpdateCost() override { SetCost(0); }
  std::atomic<bool> fillOnWorker{false};
  std::atomic<bool> halfway{false};
  std::atomic<bool> goOn{false};
};

class CountingLink : public PreviewBufferLink {
 public:
  void OnBufferChanged(PreviewBuffer* buffer, int how) override {
    if (how == 0) {
      ++changes;
      readyWhenTold = buffer->IsReady();
    } else {
      buffer->RemoveUser(this);
    }
  }
  int changes = 0;
  bool readyWhenTold = false;
};

TEST(FilterThreadManager, WorkerFillsWhileTheInterfaceThreadPumpsEvents) {
  RecordingOwner owner;
  FakeHost host("H", nullptr);
  host.StartUpdate();
  host.Recompute();
  SlowBuffer tile(&host);
  CountingLink link;
  tile.AddUser(&link);
  FilterThreadManager manager(1009, &owner, nullptr);
  tile.Update(false);
  manager.Enqueue(&tile);
  manager.StartNextJob();
  ASSERT_EQ(&tile, manager.GetRunningJob());

  int pollsMidFill = 0;
  RecordingOwner::Completion done;
  const auto start = std::chrono::steady_clock::now();
  while (!owner.Next(&done, 2)) {
    // The interface thread stays free: the buffer is never ready to draw and nothing is announced.
    EXPECT_FALSE(tile.IsReady());
    EXPECT_TRUE(manager.IsBusy());
    EXPECT_EQ(0, link.changes);
    if (tile.halfway && !tile.goOn) {
      // The worker is held mid-fill: this thread went on pumping.
      if (++pollsMidFill == 3) tile.goOn = true;
    }
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
  EXPECT_EQ(3, pollsMidFill);
  EXPECT_TRUE(tile.fillOnWorker);
  ASSERT_EQ(&tile, done.buffer);
  EXPECT_FALSE(tile.IsReady());  // still busy until the completion is handed back
  EXPECT_EQ(0, link.changes);
  manager.OnJobFinished(done.buffer, true);
  EXPECT_FALSE(manager.IsBusy());
  EXPECT_EQ(1, link.changes);
  EXPECT_TRUE(link.readyWhenTold);
  int16_t px[4];
  ASSERT_TRUE(tile.GetPixel(wxPoint(5, 31), px, false));
  EXPECT_EQ(131, px[0]);
  EXPECT_TRUE(PreviewBufferFilterThread::WaitUntilNoneLive(5000));
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define TAV_SANITIZED 1
#endif

TEST(FilterThreadManager, AWorkerThatCannotStartReportsTheJobFinishedAsFailed) {
#ifdef TAV_SANITIZED
  GTEST_SKIP() << "the address-space limit that makes thread creation fail conflicts with sanitizer shadow memory";
#endif
  RecordingOwner owner;
  Log log;
  FakeHost host("H", nullptr);
  host.StartUpdate();
  host.Recompute();
  FakeFiltered tile("T", &log, &host, 3, nullptr);
  tile.StartUpdate();
  tile.Recompute();
  const int generation = tile.GetGeneration();
  NamedLink link("T", &log);
  tile.AddUser(&link);
  FilterThreadManager manager(1009, &owner, nullptr);
  tile.Update(false);
  manager.Enqueue(&tile);
  log.Clear();

  // New threads get a default stack no machine can give: creating the worker fails for real.
  pthread_attr_t old, huge;
  ASSERT_EQ(0, pthread_getattr_default_np(&old));
  pthread_attr_init(&huge);
  ASSERT_EQ(0, pthread_attr_setstacksize(&huge, size_t(1) << 46));
  ASSERT_EQ(0, pthread_setattr_default_np(&huge));
  manager.StartNextJob();
  ASSERT_EQ(0, pthread_setattr_default_np(&old));
  pthread_attr_destroy(&huge);
  pthread_attr_destroy(&old);

  EXPECT_EQ(&tile, manager.GetRunningJob());
  RecordingOwner::Completion done;
  ASSERT_TRUE(owner.Next(&done, 1000)) << "the failed start must still report the job finished";
  EXPECT_EQ(&tile, done.buffer);
  manager.OnJobFinished(done.buffer, true);
  EXPECT_FALSE(manager.IsBusy());
  EXPECT_EQ("", log.Text());  // nothing filled, nothing announced
  EXPECT_EQ(generation, tile.GetGeneration());
  EXPECT_TRUE(tile.IsReady());       // the old contents stay drawable
  EXPECT_FALSE(tile.IsUpToDate());   // and are filled at the next enqueue
  manager.Enqueue(&tile);
  manager.StartNextJob();
  ASSERT_TRUE(owner.Next(&done));
  manager.OnJobFinished(done.buffer, true);
  EXPECT_EQ("fill T worker; show T", log.Text());
  EXPECT_TRUE(PreviewBufferFilterThread::WaitUntilNoneLive(5000));
  tile.RemoveUser(&link);
}

// What a worker's thread still runs after its object is deleted (the toolkit's own clean-up there)
// stands in here as a thread_local of the fill that takes its time to go. Whoever waits for the
// workers before cleaning the toolkit up or exiting must find that done.
std::atomic<bool> g_lingeringEnded{false};
struct Lingering {
  bool armed = false;
  ~Lingering() {
    if (!armed) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_lingeringEnded = true;
  }
};

class LingeringFill : public FakeFiltered {
 public:
  using FakeFiltered::FakeFiltered;
  bool Fill() override {
    static thread_local Lingering lingering;
    lingering.armed = !wxThread::IsMain();
    return FakeFiltered::Fill();
  }
};

TEST(FilterThreadManager, AWorkerIsWaitedForUntilItsThreadHasEnded) {
  RecordingOwner owner;
  Log log;
  FakeHost host("H", nullptr);
  host.StartUpdate();
  host.Recompute();
  LingeringFill tile("T", &log, &host, 3, nullptr);
  FilterThreadManager manager(1009, &owner, nullptr);
  manager.Enqueue(&tile);
  manager.StartNextJob();
  RecordingOwner::Completion done;
  ASSERT_TRUE(owner.Next(&done));
  manager.OnJobFinished(done.buffer, true);
  EXPECT_EQ("fill T worker", log.Text());
  ASSERT_TRUE(PreviewBufferFilterThread::WaitUntilNoneLive(5000));
  EXPECT_TRUE(g_lingeringEnded) << "the wait ended while the worker's thread still ran";
  EXPECT_EQ(0, PreviewBufferFilterThread::GetLiveCount());
}

// A fill that throws on the worker: the toolkit ends that thread as usual. The job is a failed
// fill, and the worker is counted off once, so later waits for the workers still end.
class ThrowingFill : public FakeFiltered {
 public:
  using FakeFiltered::FakeFiltered;
  bool Fill() override {
    FakeFiltered::Fill();
    throw std::runtime_error("no memory for the tile");
  }
};

TEST(FilterThreadManager, AFillThatThrowsOnTheWorkerFailsAndItsWorkerEndsOnce) {
  RecordingOwner owner;
  Log log;
  FakeHost host("H", nullptr);
  host.StartUpdate();
  host.Recompute();
  ThrowingFill tile("T", &log, &host, 3, nullptr);
  FilterThreadManager manager(1009, &owner, nullptr);
  manager.Enqueue(&tile);
  manager.StartNextJob();
  RecordingOwner::Completion done;
  ASSERT_TRUE(owner.Next(&done));
  EXPECT_EQ(&tile, done.buffer);
  manager.OnJobFinished(done.buffer, true);
  EXPECT_EQ("fill T worker", log.Text());
  EXPECT_EQ(1, manager.GetFailedFills());
  EXPECT_TRUE(PreviewBufferFilterThread::WaitUntilNoneLive(5000));
  EXPECT_EQ(0, PreviewBufferFilterThread::GetLiveCount());
}

TEST(FilterThreadManager, TheWaitForWorkersGivesUpAndSaysSoWhileOneStillRuns) {
  RecordingOwner owner;
  Gate gate;
  FakeHost host("H", nullptr);
  host.StartUpdate();
  host.Recompute();
  FakeFiltered tile("T", nullptr, &host, 3, &gate);
  FilterThreadManager manager(1009, &owner, nullptr);
  manager.Enqueue(&tile);
  manager.StartNextJob();
  EXPECT_EQ(1, PreviewBufferFilterThread::GetLiveCount());
  EXPECT_FALSE(PreviewBufferFilterThread::WaitUntilNoneLive(20)) << "the worker is held in its fill";
  gate.Open();
  RecordingOwner::Completion done;
  ASSERT_TRUE(owner.Next(&done));
  manager.OnJobFinished(done.buffer, true);
  EXPECT_TRUE(PreviewBufferFilterThread::WaitUntilNoneLive(5000));
}

}  // namespace

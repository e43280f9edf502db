// The thread pool behind tav::ForEachBand.
#include "tavThreads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace tav {

namespace {

std::atomic<int32_t> g_override{0};

int32_t EnvironmentCount() {
  static const int32_t count = [] {
    const char* text = std::getenv("TAV_THREADS");
    if (text != nullptr && *text != '\0') {
      char* end = nullptr;
      const long n = std::strtol(text, &end, 10);
      if (end != text && *end == '\0' && n > 0) return int32_t(std::min<long>(n, 256));
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return int32_t(cores == 0 ? 1 : std::min(cores, 256u));
  }();
  return count;
}

thread_local bool t_inBand = false;

// One split at a time: workers join it, take bands from a shared counter and leave when the
// bands run out. The caller closes the split and waits for the workers that joined.
class Pool {
 public:
  static Pool& Instance() {
    static Pool* pool = new Pool;  // never destroyed: workers may outlive static destruction
    return *pool;
  }

  // False when another caller holds the pool.
  bool TryRun(int32_t threads, int32_t bands, int32_t count, int32_t grain, const BandWork& work,
              const std::atomic<bool>* stop) {
    std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      while (int32_t(m_workers.size()) < threads - 1) m_workers.emplace_back([this] { WorkerLoop(); });
      m_job = Job{&work, stop, count, grain, bands, threads - 1};
      m_next = 0;
      m_open = true;
      ++m_generation;
    }
    m_wake.notify_all();
    TakeBands(true);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_open = false;
    m_done.wait(lock, [this] { return m_active == 0; });
    return true;
  }

 private:
  struct Job {
    const BandWork* work = nullptr;
    const std::atomic<bool>* stop = nullptr;
    int32_t count = 0, grain = 1, bands = 0, seats = 0;
  };

  void TakeBands(bool onCaller) {
    const Job& job = m_job;
    for (;;) {
      if (job.stop != nullptr && job.stop->load(std::memory_order_relaxed)) return;
      const int32_t b = m_next.fetch_add(1, std::memory_order_relaxed);
      if (b >= job.bands) return;
      // Band b covers [b * count / bands, (b + 1) * count / bands), in 64 bits.
      const int32_t begin = int32_t(int64_t(b) * job.count / job.bands);
      const int32_t end = int32_t(int64_t(b + 1) * job.count / job.bands);
      t_inBand = true;
      (*job.work)(begin, end, onCaller);
      t_inBand = false;
    }
  }

  void WorkerLoop() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return m_generation != seen; });
      seen = m_generation;
      if (!m_open || m_active >= m_job.seats) continue;
      ++m_active;
      lock.unlock();
      TakeBands(false);
      lock.lock();
      if (--m_active == 0) m_done.notify_all();
    }
  }

  std::mutex m_busy;   // held by the caller of the running split
  std::mutex m_mutex;  // guards everything below
  std::condition_variable m_wake, m_done;
  std::vector<std::thread> m_workers;
  Job m_job;
  std::atomic<int32_t> m_next{0};
  bool m_open = false;
  int32_t m_active = 0;
  uint64_t m_generation = 0;
};

}  // namespace

int32_t ThreadCount() {
  const int32_t o = g_override.load(std::memory_order_relaxed);
  return o > 0 ? o : EnvironmentCount();
}

void SetThreadCount(int32_t count) { g_override.store(std::clamp(count, 0, 256), std::memory_order_relaxed); }

void ForEachBand(int32_t count, int32_t grain, const BandWork& work, const std::atomic<bool>* stop) {
  if (count <= 0) return;
  grain = std::max(grain, 1);
  const int64_t most = (int64_t(count) + grain - 1) / grain;
  const int32_t threads = std::min<int64_t>(ThreadCount(), most);
  if (threads > 1 && !t_inBand) {
    // A few bands per thread even out rows of unequal cost.
    const int32_t bands = int32_t(std::min<int64_t>(most, int64_t(threads) * 4));
    if (Pool::Instance().TryRun(threads, bands, count, grain, work, stop)) return;
  }
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
  work(0, count, true);
}

}  // namespace tav

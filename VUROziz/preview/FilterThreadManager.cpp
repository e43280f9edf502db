// The filter job manager: one job at a time, the whole-image buffer first.
#include "FilterThreadManager.h"

#include "PreviewBufferFiltered.h"
#include "PreviewBufferPS.h"

namespace {

void Post(wxEvtHandler* handler, int id, PreviewBuffer* buffer) {
  if (!handler) return;
  wxCommandEvent event(wxEVT_COMMAND_ENTER, id);
  event.SetInt(0);
  event.SetClientData(buffer);
  handler->AddPendingEvent(event);
}

PreviewBuffer* SourceOf(PreviewBuffer* buffer) {
  PreviewBufferFiltered* filtered = dynamic_cast<PreviewBufferFiltered*>(buffer);
  return filtered ? filtered->GetSourceBuffer() : nullptr;
}

}  // namespace

FilterThreadManager::FilterThreadManager(int completionId, wxEvtHandler* handler, PreviewBuffer* wholeImage)
    : m_completionId(completionId), m_handler(handler), m_wholeImage(wholeImage) {}

FilterThreadManager::~FilterThreadManager() { m_queue.Clear(); }

int FilterThreadManager::Enqueue(PreviewBuffer* buffer) {
  if (!buffer) return 0;
  int wait = 0;
  if (buffer != m_running) {
    int extra = 0;
    if (m_wholeImageRefreshes > 3) {
      const int cost = m_wholeImage ? m_wholeImage->GetCost() : 0;
      extra = 3 * cost + 3;
      if (m_wholeImageRefreshes > 6) extra *= 2;
    }
    wait = extra + (buffer->IsQueued() ? buffer->GetQueueOffset() : m_queuedCost);
  }
  if (!buffer->IsQueued()) {
    buffer->SetQueued(true);
    m_queue.Append(buffer);
    buffer->SetQueueOffset(m_queuedCost);
    buffer->SetQueuedCost(buffer->GetCost());
    m_queuedCost += buffer->GetCost();
  }
  return wait + buffer->GetCost();
}

void FilterThreadManager::Dequeue(PreviewBuffer* buffer) {
  buffer->SetQueued(false);
  buffer->SetQueueOffset(0);
  m_queuedCost -= buffer->GetQueuedCost();
  if (m_queuedCost < 0) m_queuedCost = 0;
  // Taken off once: a later dequeue of the same buffer (a release after its start) must not take
  // its cost off the other buffers' total again.
  buffer->SetQueuedCost(0);
  m_queue.DeleteObject(buffer);
}

void FilterThreadManager::SetRunning(PreviewBuffer* buffer) {
  m_running = buffer;
  m_runningSource = SourceOf(buffer);
  m_runningFailed = false;
}

void FilterThreadManager::PostCompletion(PreviewBuffer* buffer) { Post(m_handler, m_completionId, buffer); }

void FilterThreadManager::StartNextJob() {
  if (m_paused || m_running) return;
  if (m_wholeImage && !m_wholeImage->IsUpToDate()) {
    SetRunning(m_wholeImage);
    ++m_wholeImageRefreshes;
    m_wholeImage->Preprocess();
    RunSynchronously(m_wholeImage);
    return;
  }
  while (!m_running && !m_queue.IsEmpty()) {
    BufferList::compatibility_iterator head = m_queue.GetFirst();
    PreviewBuffer* buffer = head->GetData();
    if (!buffer) {
      m_queue.Erase(head);
      continue;
    }
    m_wholeImageRefreshes = 0;
    if (buffer->IsKindOf(wxCLASSINFO(PreviewBufferPS))) {
      Dequeue(buffer);
      RunSynchronously(buffer);
      continue;
    }
    PreviewBuffer* source = SourceOf(buffer);
    if (source && source->IsKindOf(wxCLASSINFO(PreviewBufferPS)) && !source->IsUpToDate()) {
      // The host source first; the filtered buffer stays at the head and starts after it.
      Dequeue(source);
      RunSynchronously(source);
      continue;
    }
    Dequeue(buffer);
    StartThread(buffer);
  }
}

void FilterThreadManager::RunSynchronously(PreviewBuffer* buffer) {
  SetRunning(buffer);
  buffer->StartUpdate();
  buffer->SetBusy(true);
  buffer->Recompute();
  PostCompletion(buffer);
}

void FilterThreadManager::StartThread(PreviewBuffer* buffer) {
  SetRunning(buffer);
  buffer->StartUpdate();
  buffer->SetBusy(true);
  auto* thread = new PreviewBufferFilterThread(m_completionId, buffer, m_handler);
  bool started = thread->Create() == wxTHREAD_NO_ERROR;
  if (started) {
    thread->SetPriority(wxPRIORITY_MIN);
    started = thread->Run() == wxTHREAD_NO_ERROR;
  }
  if (!started) {
    // A worker that cannot start still reports the job finished, as failed: nothing is published
    // and the buffer stays outdated, so its next enqueue fills it. Nobody waits for ever.
    delete thread;
    m_runningFailed = true;
    buffer->Update(false);
    PostCompletion(buffer);
  }
}

bool FilterThreadManager::ReleaseBuffer(PreviewBuffer* buffer) {
  if (!buffer) return true;
  Dequeue(buffer);
  if (buffer == m_runningSource) {
    m_deferredSource = buffer;
    return false;
  }
  if (buffer == m_running) {
    m_deferredBuffer = buffer;
    return false;
  }
  return true;
}

void FilterThreadManager::DeleteAfterJob(wxObject* object) {
  if (!object) return;
  if (!m_running) {
    delete object;  // no job can be using it
    return;
  }
  m_deferredObjects.push_back(object);
}

void FilterThreadManager::DeleteDeferred() {
  // The job before what it read: a filtered buffer lets go of its source when it is deleted.
  delete m_deferredBuffer;
  delete m_deferredSource;
  for (wxObject* object : m_deferredObjects) delete object;
  m_deferredBuffer = m_deferredSource = nullptr;
  m_deferredObjects.clear();
}

void FilterThreadManager::OnJobFinished(PreviewBuffer* buffer, bool goOn) {
  if (!goOn) m_paused = true;
  if (buffer) {
    buffer->SetBusy(false);
    // A deferred job buffer is deleted unpublished. A source or object released alone during the
    // job is deleted too, or it would never be.
    const bool publish = !m_deferredBuffer && !m_runningFailed;
    if (publish && buffer->IsValid()) {
      if (dynamic_cast<PreviewBufferFiltered*>(buffer)) buffer->CommitConversion();
      buffer->UpdateDisplayCopy();
      buffer->NotifyLinks(0);
    } else if (publish && dynamic_cast<PreviewBufferFiltered*>(buffer)) {
      ++m_failedFills;
    }
    DeleteDeferred();
    m_running = nullptr;
    m_runningSource = nullptr;
    m_runningFailed = false;
  }
  StartNextJob();
}

std::atomic<int> PreviewBufferFilterThread::s_live{0};

PreviewBufferFilterThread::PreviewBufferFilterThread(int completionId, PreviewBuffer* buffer, wxEvtHandler* handler)
    : wxThread(wxTHREAD_DETACHED), m_completionId(completionId), m_buffer(buffer), m_handler(handler) {
  ++s_live;
}

PreviewBufferFilterThread::~PreviewBufferFilterThread() {
  // A worker that ran is counted until its thread ends (Entry); one that never ran ends here.
  if (!m_countEndsWithThread) --s_live;
}

bool PreviewBufferFilterThread::WaitUntilNoneLive(int timeoutMs) {
  for (int waited = 0; s_live.load() != 0; ++waited) {
    if (waited >= timeoutMs) return false;
    wxMilliSleep(1);
  }
  return true;
}

namespace {

// Counts a worker off at the end of its thread. After the worker object is deleted, the toolkit
// still runs its own clean-up on that thread (its thread bookkeeping and per-thread data, which
// reads the toolkit's globals); a process that cleaned the toolkit up or exited meanwhile crashed
// there. The thread's thread_local destructors run after all of that (only the C library's key
// destructors, which touch none of those globals, come later).
struct EndOfWorkerThread {
  std::atomic<int>* live = nullptr;
  ~EndOfWorkerThread() {
    if (live) --*live;
  }
};

}  // namespace

wxThread::ExitCode PreviewBufferFilterThread::Entry() {
  static thread_local EndOfWorkerThread end;
  end.live = &s_live;
  m_countEndsWithThread = true;
  m_buffer->Recompute();
  return nullptr;
}

void PreviewBufferFilterThread::OnExit() { Post(m_handler, m_completionId, m_buffer); }

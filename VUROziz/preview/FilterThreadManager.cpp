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
  PreviewBufferFiltered* filtered = wxDynamicCast(buffer, PreviewBufferFiltered);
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
  m_queue.DeleteObject(buffer);
}

void FilterThreadManager::SetRunning(PreviewBuffer* buffer) {
  m_running = buffer;
  m_runningSource = SourceOf(buffer);
}

void FilterThreadManager::PostCompletion(PreviewBuffer* buffer) { Post(m_handler, m_completionId, buffer); }

void FilterThreadManager::StartNextJob() {
  if (m_paused || m_running) return;
  if (m_wholeImage && !m_wholeImage->IsUpToDate()) {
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
    // A worker that cannot start still reports the job finished (not filled), so nobody waits
    // for ever.
    delete thread;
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

void FilterThreadManager::OnJobFinished(PreviewBuffer* buffer, bool goOn) {
  if (!goOn) m_paused = true;
  if (buffer) {
    buffer->SetBusy(false);
    if (m_deferredBuffer) {
      delete m_deferredBuffer;
      delete m_deferredSource;
      delete m_deferredObject;
      m_deferredBuffer = m_deferredSource = nullptr;
      m_deferredObject = nullptr;
    } else {
      if (buffer->IsValid()) {
        if (wxDynamicCast(buffer, PreviewBufferFiltered)) buffer->CommitConversion();
        buffer->UpdateDisplayCopy();
        buffer->NotifyLinks(0);
      }
      // A source released alone during the job would otherwise never be deleted.
      if (m_deferredSource) {
        delete m_deferredSource;
        delete m_deferredObject;
        m_deferredSource = nullptr;
        m_deferredObject = nullptr;
      }
    }
    m_running = nullptr;
    m_runningSource = nullptr;
  }
  StartNextJob();
}

wxThread::ExitCode PreviewBufferFilterThread::Entry() {
  m_buffer->Recompute();
  return nullptr;
}

void PreviewBufferFilterThread::OnExit() { Post(m_handler, m_completionId, m_buffer); }

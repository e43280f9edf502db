// Decides which preview buffer is filled next and where: host buffers and the whole-image
// filtered buffer on the GUI thread, tile filtered buffers on one detached worker thread at a
// time. Every job ends with a completion event (wxEVT_COMMAND_ENTER, the completion id, client
// data the buffer) posted to the owner, who hands it back through OnJobFinished. The manager also
// takes over the deletion of buffers a running job still uses.
#ifndef TAV_FILTER_THREAD_MANAGER_H
#define TAV_FILTER_THREAD_MANAGER_H

#include <atomic>
#include <vector>

#include <wx/event.h>
#include <wx/thread.h>

#include "PreviewBuffer.h"

class FilterThreadManager {
 public:
  FilterThreadManager(int completionId, wxEvtHandler* handler, PreviewBuffer* wholeImage);
  // Deletes no buffer and waits for no worker.
  virtual ~FilterThreadManager();
  FilterThreadManager(const FilterThreadManager&) = delete;
  FilterThreadManager& operator=(const FilterThreadManager&) = delete;

  void SetSourceBuffer(PreviewBuffer* wholeImage) { m_wholeImage = wholeImage; }
  bool IsBusy() const { return m_running != nullptr; }
  // Queues the buffer (once) and answers its estimated wait plus its cost, in cost units.
  int Enqueue(PreviewBuffer* buffer);
  void StartNextJob();
  // True: delete the buffer now; false: the manager deletes it when the running job completes.
  bool ReleaseBuffer(PreviewBuffer* buffer);
  // Deleted when the running job completes (at once when none runs): the job may still use it.
  // Every object handed over is deleted, a second one too.
  void DeleteAfterJob(wxObject* object);
  void OnJobFinished(PreviewBuffer* buffer, bool goOn);

  PreviewBuffer* GetRunningJob() const { return m_running; }
  size_t GetQueueLength() const { return m_queue.GetCount(); }
  bool IsPaused() const { return m_paused; }
  int GetQueuedCost() const { return m_queuedCost; }
  // Finished filtered-buffer jobs whose fill failed (nothing of them was published) since the
  // manager was made.
  int GetFailedFills() const { return m_failedFills; }

 private:
  void Dequeue(PreviewBuffer* buffer);
  void RunSynchronously(PreviewBuffer* buffer);
  void StartThread(PreviewBuffer* buffer);
  void SetRunning(PreviewBuffer* buffer);
  void PostCompletion(PreviewBuffer* buffer);
  void DeleteDeferred();

  BufferList m_queue;
  PreviewBuffer* m_running = nullptr;
  PreviewBuffer* m_runningSource = nullptr;
  PreviewBuffer* m_deferredBuffer = nullptr;
  PreviewBuffer* m_deferredSource = nullptr;
  std::vector<wxObject*> m_deferredObjects;
  // The running job's worker could not be started: its completion publishes nothing.
  bool m_runningFailed = false;
  int m_completionId;
  wxEvtHandler* m_handler;  // not owned
  PreviewBuffer* m_wholeImage;
  int m_wholeImageRefreshes = 0;
  bool m_paused = false;
  int m_queuedCost = 0;
  int m_failedFills = 0;
};

// The worker of one tile job: fills the buffer, then posts the completion event.
class PreviewBufferFilterThread : public wxThread {
 public:
  PreviewBufferFilterThread(int completionId, PreviewBuffer* buffer, wxEvtHandler* handler);
  ~PreviewBufferFilterThread() override;

  // Workers whose threads have not ended (or, never started, whose objects still exist). A
  // detached worker posts its completion and then still unwinds inside the toolkit; whoever
  // cleans the toolkit up or lets the process exit waits for this to reach 0 first.
  static int GetLiveCount() { return s_live.load(); }
  // Waits up to timeoutMs for every worker thread to end; false when one remains.
  static bool WaitUntilNoneLive(int timeoutMs);

 protected:
  ExitCode Entry() override;
  void OnExit() override;

 private:
  int m_completionId;
  PreviewBuffer* m_buffer;
  wxEvtHandler* m_handler;
  bool m_countEndsWithThread = false;  // set on the worker's thread; read there by the destructor
  static std::atomic<int> s_live;
};

#endif  // TAV_FILTER_THREAD_MANAGER_H

// The live preview's pipeline as the dialog and a fitted main preview drive it, without windows:
// a built-in filter on the plug-in's parameter store, the whole-image source at scale 8, the job
// manager, and for every block of the fit-to-window view its host buffer and its filtered buffer,
// queued like the preview's visible tiles. Completion events are handed back as the dialog does
// (the postfilter on a refreshed whole-image buffer, then the manager). Used inside a Start call
// of the stand-in host, by the pipeline's thread test and by its benchmark.
#ifndef TAV_TESTS_PREVIEW_RIG_H
#define TAV_TESTS_PREVIEW_RIG_H

#include <wx/event.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DynamicParametersHostIPM.h"
#include "FilterGeometry.h"
#include "FilterThreadManager.h"
#include "IPMFilterObject.h"
#include "PreviewBufferFiltered.h"
#include "PreviewBufferPS.h"
#include "PreviewGeometry.h"
#include "PreviewImageSource.h"
#include "VUROziz.h"
#include "ipmModule.h"

namespace previewrig {

// The dialog's side of the completion events: they arrive from any thread and wait here.
class Completions : public wxEvtHandler {
 public:
  void QueueEvent(wxEvent* event) override {
    auto* command = dynamic_cast<wxCommandEvent*>(event);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (command && command->GetEventType() == wxEVT_COMMAND_ENTER && command->GetId() == 1009)
        m_buffers.push_back(static_cast<PreviewBuffer*>(command->GetClientData()));
      m_cv.notify_all();
    }
    delete event;
  }
  // The next completed buffer; false after the timeout.
  bool Next(PreviewBuffer** buffer, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_buffers.empty(); }))
      return false;
    *buffer = m_buffers.front();
    m_buffers.pop_front();
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<PreviewBuffer*> m_buffers;
};

// Counts the changes announced for one tile's filtered buffer.
class TileLink : public PreviewBufferLink {
 public:
  void OnBufferChanged(PreviewBuffer* buffer, int how) override {
    if (how == 0)
      ++changes;
    else
      buffer->RemoveUser(this);
  }
  int changes = 0;
};

struct Tile {
  PreviewBufferPS* host = nullptr;
  PreviewBufferFiltered* filtered = nullptr;
  TileLink link;
};

class Rig {
 public:
  // The filter `id` over the record's image; the main preview fits the image into `client`.
  Rig(FilterRecord* record, const std::string& id, const wxSize& client)
      : m_record(record), m_id(id), m_host(record, id, &m_store) {
    for (const ipmBuiltInFilter& f : ipmBuiltInFilters())
      if (id == f.classId) m_filter.reset(f.factory(m_host.GetHostRecord()));
    if (!m_filter) return;
    m_filter->GetDefaultParameters();
    const tavRect filterRect = GetHostFilterRect(record);
    const tavSize size{filterRect.w, filterRect.h};
    m_object = std::make_unique<IPMFilterObject>(m_filter->GetEntryInstance(), &m_store, &size, &filterRect,
                                                 record->imageMode, id);
    m_source = std::make_unique<PreviewImageSource>(record, nullptr, m_object.get(), 8, nullptr, false);
    m_manager = std::make_unique<FilterThreadManager>(1009, &m_completions, m_source->GetFilteredBuffer());
    m_source->SetThreadManager(m_manager.get());

    // The fitted view's blocks, each with a host and a filtered buffer at the view's scale.
    const wxRect image(filterRect.x, filterRect.y, filterRect.w, filterRect.h);
    PreviewGeometry geometry;
    geometry.SetImage(image);
    geometry.SetClientSize(client);
    geometry.SetViewLayout(1);
    geometry.ComputeViewSize();
    m_scale = geometry.GetFitDenominator();
    m_data.reset(m_object->CreateFilterData(m_scale));
    const int block = 256 * m_scale;
    const PreviewGrid::BlockRange range = PreviewGrid::VisibleBlocks(image, image, block);
    for (int row = range.firstRow; row <= range.lastRow; ++row)
      for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
        const wxRect k = PreviewGrid::BlockRect(image, column, row, block);
        const tavRect kt{k.x, k.y, k.width, k.height};
        const tavRect s = m_object->GetPreviewSourceRect(&kt, m_scale);
        auto tile = std::make_unique<Tile>();
        tile->host = new PreviewBufferPS(wxRect(s.x, s.y, s.w, s.h), m_scale, m_object->ChoosePlaneLayout(0),
                                         record->imageMode, record, true);
        tile->filtered =
            m_object->CreatePreviewBuffer(&kt, m_scale, record->imageMode, &s, tile->host, m_data.get(), nullptr);
        tile->filtered->AddUser(&tile->link);
        m_tiles.push_back(std::move(tile));
      }
  }

  ~Rig() {
    // The dialog ends only after the running job's completion; then the tiles, then the source.
    if (m_manager) {
      while (m_manager->IsBusy()) HandleOne(10000, false);
      PreviewBufferFilterThread::WaitUntilNoneLive(10000);
    }
    for (auto& tile : m_tiles) {
      tile->filtered->RemoveUser(&tile->link);
      delete tile->filtered;
      delete tile->host;
    }
    m_tiles.clear();
    m_source.reset();
  }

  bool Ok() const { return m_object && m_source && m_source->GetFilteredBuffer() && !m_tiles.empty(); }
  int Scale() const { return m_scale; }
  std::vector<std::unique_ptr<Tile>>& Tiles() { return m_tiles; }
  PreviewImageSource* Source() { return m_source.get(); }
  FilterThreadManager* Manager() { return m_manager.get(); }
  IPMFilterObject* Object() { return m_object.get(); }
  DynamicParametersHostIPM* Store() { return &m_store; }
  FilterData* Data() { return m_data.get(); }

  // What the central control handler and the previews do after a user change: store the value,
  // tell the filter, mark the whole-image and the tiles' filtered buffers outdated, queue the
  // visible tiles (the host buffers stay valid and are queued only when they are not).
  void SetInt(const std::string& name, int value) {
    long stored = 0;
    m_store.GetInt(wxString(m_id + "." + name), &stored);
    int32_t old = int32_t(stored);
    m_store.SetInt(wxString(m_id + "." + name), value, false);
    int32_t now = value;
    IPM_CALL_UPDATEPARAMETER call{name.c_str(), &old, &now};
    m_object->UpdateParameter(&call);
    m_source->Invalidate();
    for (auto& tile : m_tiles) tile->filtered->Update(false);
    EnqueueTiles();
  }
  void EnqueueTiles() {
    for (auto& tile : m_tiles) {
      if (!tile->host->IsUpToDate()) m_manager->Enqueue(tile->host);
      m_manager->Enqueue(tile->filtered);
      m_manager->StartNextJob();
    }
  }

  // Hands one completion back as the dialog does; false when none came in time.
  bool HandleOne(int timeoutMs, bool goOn = true) {
    PreviewBuffer* buffer = nullptr;
    if (!m_completions.Next(&buffer, timeoutMs)) return false;
    if (buffer == m_source->GetFilteredBuffer()) m_object->PostprocessBuffer(m_source->GetFilteredBuffer());
    m_manager->OnJobFinished(buffer, goOn);
    return true;
  }
  // Until nothing runs and nothing is queued; false when a job never completed.
  bool RunUntilIdle(int timeoutMs = 60000) {
    while (m_manager->IsBusy() || m_manager->GetQueueLength() != 0)
      if (!HandleOne(timeoutMs)) return false;
    return true;
  }

 private:
  FilterRecord* m_record;
  std::string m_id;
  DynamicParametersHostIPM m_store;
  VUROziz m_host;
  std::unique_ptr<ipmFilter> m_filter;
  std::unique_ptr<IPMFilterObject> m_object;
  Completions m_completions;
  std::unique_ptr<PreviewImageSource> m_source;
  std::unique_ptr<FilterThreadManager> m_manager;
  std::unique_ptr<FilterData> m_data;
  int m_scale = 1;
  std::vector<std::unique_ptr<Tile>> m_tiles;
};

}  // namespace previewrig

#endif  // TAV_TESTS_PREVIEW_RIG_H

// The filter object of a filter instance: runs one filter through its entry block over the
// final render's blocks and the preview's buffers, converts 16-bit host samples to the filters'
// range and back, runs the prefilter only when the filter's parameters changed, and blends every
// result through the control-point mask.
//
// Threads: every call into the filter's entry block holds the object's entry mutex. Preprocess
// (user-interface or host thread) publishes a new set of control points; a running filter call
// works on the set it took when it started, which stays alive until it ends.
#ifndef TAV_IPM_FILTER_OBJECT_H
#define TAV_IPM_FILTER_OBJECT_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "ControlPointMask.h"
#include "FilterObject.h"
#include "ipmFilter.h"

class DynamicParametersHostIPM;
class IPMFilterBuffer;

// The control points and base effect that one preprocessing pass read.
struct ControlPointSet {
  std::vector<ControlPointSample> points;
  float baseEffect = 1.0f;
  uint64_t generation = 0;  // the controlPointGeneration this set belongs to
};

class IPMFilterObject : public FilterObjectPreview {
 public:
  // Stored and scripted control-point counts above this are read as this many.
  static constexpr int32_t kMaxControlPoints = 1000;

  IPMFilterObject(_ipmEntryInstance* entry, DynamicParametersCommon* parameters, const tavSize* imageSize,
                  const tavRect* rect, int32_t workingMode, const wxString& filterId);
  ~IPMFilterObject() override;

  // 3 for the 8-bit host modes 1, 3, 4, 9; 11 for the 16-bit modes 10 to 13; -1 otherwise.
  static int32_t WorkingModeFor(int32_t hostMode);

  tavRect GetSourceRect(const tavRect* request, int32_t factor) override;
  // Always with the control points' margin: a preview buffer made before the first point is
  // placed keeps its source, and the mask of a later point reads around the buffer's rectangle.
  tavRect GetPreviewSourceRect(const tavRect* request, int32_t factor) override;
  int32_t ChoosePlaneLayout(int32_t proposed) override;
  bool SupportsImageMode(int32_t mode) override;
  int32_t SelectWorkingMode(int32_t hostMode) override;
  int32_t FilterBlock(int32_t factor, const tavRect* srcRect, int32_t srcColumnStep, int32_t srcRowStride,
                      int32_t srcPlaneDistance, void* srcData, const tavRect* dstRect, int32_t dstColumnStep,
                      int32_t dstRowStride, int32_t dstPlaneDistance, void* dstData, FilterData* data) override;
  FilterData* CreateFilterData(int32_t scale) override;
  int32_t FilterBuffer(PreviewBufferFiltered* dst, FilterData* data) override;
  int32_t Preprocess(PreviewBuffer* source, int32_t) override;
  int32_t PostprocessBuffer(PreviewBufferFiltered* buffer) override;
  PreviewBufferFiltered* CreatePreviewBuffer(const tavRect* imageRect, int32_t scale, int32_t imageMode,
                                             const tavRect* sourceRect, PreviewBuffer* source, FilterData* data,
                                             ColourConverter* converter) override;
  int32_t EstimateCost(FilterData* data) override;

  // The parameter-change entry, serialised with every other call into the filter. A call made on
  // the thread that is already inside it (a store change the filter itself made, echoed back by a
  // bound control) is not passed on: the filter is not told of its own write, and the thread never
  // waits on the lock it holds. Such a call answers 0.
  int32_t UpdateParameter(IPM_CALL_UPDATEPARAMETER* call);
  // True on the thread that is inside UpdateParameter: control events then come from the filter's
  // own store writes, not from the user.
  bool IsTellingFilter() const { return m_tellingThread.load() == std::this_thread::get_id(); }
  // Held by anyone else who calls the filter's entry block.
  std::mutex& GetEntryMutex() { return m_entryMutex; }

  _ipmEntryInstance* GetEntry() const { return m_entry; }
  const wxString& GetFilterId() const { return m_filterId; }
  // The current control points (a snapshot that stays valid while held).
  std::shared_ptr<const ControlPointSet> GetControlPoints() const;
  uint64_t GetControlPointGeneration() const;
  uint64_t GetPrefilterGeneration() const { return m_prefilterGeneration.load(); }

  // Whether a parameter the prefilter may read changed since the last call; records the values.
  bool SyncPrivateParameters();
  // Reads base effect and points from the shared store into out; changed tells whether they differ
  // from old. 0, or 2 for a negative "ControlPointCount".
  int32_t ReadControlPoints(const ControlPointSet& old, ControlPointSet* out, bool* changed) const;

 private:
  struct Snapshot;
  Snapshot TakeSnapshot() const;
  // Whether the current set, or the store's count for the next one, holds any control point.
  bool HasControlPoints() const;
  tavRect SourceRect(const tavRect* request, int32_t factor, bool pointMargin);
  int32_t CallFilter(IPM_CALL_FILTER* call);

  class KeptBuffer;
  std::mutex m_blockMutex;                  // guards m_kept; taken before m_entryMutex
  std::unique_ptr<KeptBuffer[]> m_kept;      // source copy, output copy, mask of FilterBlock

  _ipmEntryInstance* m_entry;  // not owned
  wxString m_filterId;
  std::mutex m_entryMutex;
  std::atomic<std::thread::id> m_tellingThread{};  // the thread inside UpdateParameter, if any

  mutable std::mutex m_stateMutex;  // guards m_points
  std::shared_ptr<const ControlPointSet> m_points;
  std::atomic<uint64_t> m_prefilterGeneration{0};
  std::unique_ptr<DynamicParametersHostIPM> m_private;  // touched only by Preprocess
};

#endif  // TAV_IPM_FILTER_OBJECT_H

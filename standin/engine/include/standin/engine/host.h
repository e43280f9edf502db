// The filter side of the stand-in host: it builds the filter record over one target layer, runs
// the selector sequences a host runs (about, interactive run, repeat, scripted play, a host
// without scripting), serves advanceState and the other callbacks, and records everything.
//
// The record's procs carry no context, so one FilterHost is active per process while it runs a
// sequence; they reach it through a process-wide pointer. Host state that the preview's worker
// thread can reach (advanceState, colour services, logs) is guarded by the host's own mutex.
#ifndef STANDIN_ENGINE_HOST_H
#define STANDIN_ENGINE_HOST_H

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pl/filter_abi.h"
#include "standin/engine/blocks.h"
#include "standin/engine/recorder.h"
#include "standin/image.h"

namespace standin {

class HandleSystem;
class DescriptorProcs;

// Host status codes of the engine (distinct negative values).
enum : int16_t {
  kHostErrNoSuchProperty = -30014,   // property not offered (no EXIF, unknown key or signature)
  kHostErrInjectedFailure = -30015,  // failAdvanceStateAt
  kHostErrBlockTooLarge = -30016,    // a requested block does not fit the record's 32-bit fields
  kHostErrNoSample = -30017,         // sampled point outside the layer
  kHostErrNoSuchSuite = -30018       // a suite the basic suite does not offer
};

// Test knobs of the host; the defaults are an ordinary host.
struct HostKnobs {
  int alignOffset = 0;                   // data pointers sit this many bytes after a 16-byte boundary (0..15)
  int32_t rowPad = 0;                    // extra bytes at the end of every row
  bool zeroPlaneBytes = false;           // report plane bytes 0 for interleaved blocks
  bool zeroColumnBytes = false;          // report column bytes 0 for interleaved blocks
  int16_t tileSize = 256;                // inTileWidth and inTileHeight
  bool supportsAlternateLayouts = true;  // false: every block is interleaved
  bool offerBigDocument = true;          // offer the 32-bit geometry record
  uint32_t hostSig = PL_HOST_SIGNATURE;
  int failAdvanceStateAt = 0;            // the k-th advanceState call fails; 0 never
  int abortAfter = 0;                    // abortProc answers true from its k-th call on; 0 never
  int hostMajorVersion = 11;             // 'vers' answers major << 16
  bool colourServices = true;            // false: the record has no colorServices proc
  bool plainColourMaths = false;         // Lab channels copied 1:1 by the colour services and suite
  bool colourSpaceSuite = true;          // false: the basic suite does not offer the colour-space suite
  bool scripting = true;                 // false: descriptorParameters is null
  int32_t maxSpace = 256 * 1024 * 1024;  // offered before Prepare
  bool actionSuites = true;              // false: the basic suite offers no action suites
  bool smartObject = false;              // the target layer is a smart object
};

enum class Sequence { kAbout, kInteractive, kRepeat, kPlay };

struct RunRequest {
  Sequence sequence = Sequence::kPlay;
  Handle descriptor = nullptr;  // kPlay: the played descriptor, handed over to the host
  int16_t playInfo = kPlPlayDontDisplay;  // kPlay: the dialog option
};

struct SelectorCall {
  int16_t selector;
  int16_t result;
};

struct RunOutcome {
  int16_t status = 0;                 // the last non-zero entry result, else 0
  std::vector<SelectorCall> calls;
  Handle resultDescriptor = nullptr;  // owned by the caller (dispose with the handle system); may be null
  std::vector<std::string> balanceProblems;  // handle leaks and unbalanced locks of the sequence
};

// One committed out block.
struct Commit {
  VRect rect;
  int16_t loPlane;
  int16_t hiPlane;
};

using PluginEntry = int (*)(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);

struct TargetLayerState;

class FilterHost {
 public:
  // The host makes `handles` and its own descriptor procs active for the length of each sequence.
  FilterHost(HandleSystem* handles, Recorder* recorder, const HostKnobs& knobs = HostKnobs());
  ~FilterHost();
  FilterHost(const FilterHost&) = delete;
  FilterHost& operator=(const FilterHost&) = delete;

  // The document the plug-in filters (its layer, selection, path for 'titl' and EXIF block);
  // it must outlive every run.
  void SetDocument(Document* document) { m_document = document; }
  HostKnobs& Knobs() { return m_knobs; }

  // Answers of the colour chooser, used in order: an RGB triple, or a cancel. They come first;
  // with the queue empty the chooser below answers, and without one the answer is a cancel.
  struct Pick {
    bool cancel;
    int16_t rgb[3];
  };
  void QueuePick(const Pick& pick) { m_picks.push_back(pick); }

  // The host's own colour chooser for a person: shown with the prompt, starting at an 8-bit RGB
  // colour (the plug-in's colour converted from the space it gave), it answers true with the colour
  // chosen, or false for a cancel. It runs without the host's lock, so that the plug-in's other
  // threads are served meanwhile.
  using ColourChooser = std::function<bool(const std::string& prompt, const uint8_t start[3], uint8_t chosen[3])>;
  void SetColourChooser(ColourChooser chooser) { m_chooser = std::move(chooser); }

  // What a host keeps per loaded plug-in between runs.
  Handle& Parameters() { return m_parameters; }
  intptr_t& DataSlot() { return m_data; }

  RunOutcome About(PluginEntry entry);
  RunOutcome Run(PluginEntry entry, const RunRequest& request);

  const std::vector<Commit>& Commits() const { return m_commits; }

  // Where the time of the last Run went, in seconds: the whole sequence of calls, and inside it
  // the host's copies into and out of the blocks and its revert copies.
  struct Timings {
    double calls = 0, blockCopies = 0, revertCopies = 0;
  };
  const Timings& LastTimings() const { return m_timings; }
  int32_t WatchSuspension() const { return m_watch; }

  // The record as the plug-in sees it during a run (also for tests that drive the callbacks).
  FilterRecord* Record() { return &m_record; }

  // Callback bodies, reached from the C procs through the active host.
  int16_t AdvanceState();
  bool Abort();
  void Progress(int32_t done, int32_t total);
  int16_t GetProperty(uint32_t signature, uint32_t key, int32_t index, intptr_t* simple, Handle* complex);
  int16_t SetProperty(uint32_t signature, uint32_t key, int32_t index, intptr_t simple, Handle complex);
  int16_t ColourServices(ColorServicesInfo* info);
  int16_t DisplayPixels(const PixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                        void* platformContext);
  int16_t AcquireSuite(const char* name, int32_t version, const void** suite);
  int16_t ReleaseSuite(const char* name, int32_t version);
  // Colour-space suite acquisitions and releases since the host was made.
  int SuiteAcquires() const { return m_suiteAcquires; }
  int SuiteReleases() const { return m_suiteReleases; }
  // Action descriptors and references the plug-in made through the action suites and has not freed.
  int LiveActionObjects() const;
  // Action suites acquired and not released.
  int UnreleasedActionSuites() const;
  // Whether a thread that does not hold the host's lock could take it now (for tests of what the
  // host does under it).
  bool LockFree();

 private:
  struct Block {
    AlignedBlock buffer;
    BlockGeometry geometry;
    VRect rect{0, 0, 0, 0};
    int16_t lo = 0, hi = -1;
    int32_t step = 1;
    bool present = false;
  };

  void BuildRecord();
  int16_t Call(PluginEntry entry, int16_t selector);
  bool RectsPending() const;
  void ReadRequest(VRect* in, VRect* out, VRect* mask) const;
  void FlushOut();
  void DropBlocks();
  int Planes() const;
  // fromSource: an in block, read from the layer as it was before the run's out blocks changed it.
  bool FillBlock(Block* block, const VRect& rect, int16_t lo, int16_t hi, int32_t step, int16_t layout, bool fromSource);
  bool FillMask(Block* block, const VRect& rect, int32_t step);
  void PublishBlocks(int16_t layout);
  void LogDataSlot();
  void BeginActive();
  void EndActive();

  HandleSystem* m_handles;
  Recorder* m_recorder;
  HostKnobs m_knobs;
  Document* m_document = nullptr;
  std::unique_ptr<DescriptorProcs> m_descriptorProcs;
  std::deque<Pick> m_picks;
  ColourChooser m_chooser;

  Handle m_parameters = nullptr;
  intptr_t m_data = 0;

  FilterRecord m_record{};
  BigDocumentStruct m_bigDocument{};
  PIDescriptorParameters m_descriptorParameters{};
  PropertyProcs m_propertyProcs{};
  BasicSuite m_basicSuite{};
  int m_suiteAcquires = 0, m_suiteReleases = 0;
  std::unique_ptr<TargetLayerState> m_targetLayer;

  std::recursive_mutex m_mutex;
  Block m_in, m_out, m_mask;
  std::vector<Commit> m_commits;
  // The rows a run has overwritten, as they were before it, for a revert: a plane's copy is made
  // on its first commit, a row on the first commit that reaches it.
  struct SavedPlane {
    SampleBytes rows;
    std::vector<uint8_t> saved;  // per row: 1 once its original is in `rows`
  };
  std::vector<SavedPlane> m_revert;
  void SaveRows(int plane, int32_t top, int32_t bottom);
  void Revert();
  Plane* LayerPlane(int plane);
  Timings m_timings;
  int m_advanceCalls = 0;
  int m_abortCalls = 0;
  int32_t m_watch = 0;
};

}  // namespace standin

#endif

/*
 * Plays the host for an image filter plug-in: Run fills the record, calls the entry point selector
 * by selector and logs each exchange. The plug-in writes the rectangles it wants into the record,
 * and AdvanceState answers by committing the last out block to the layer, then filling fresh in,
 * out and mask blocks and publishing their pointers. Rows are saved before their first change,
 * which lets a failed render be undone and lets in blocks keep showing the source. The record's
 * plain function pointers find their host through g_active, so BeginActive must come before the
 * entry point is called and EndActive after it.
 */
#include "standin/engine/host.h"

#include "paint_pixels.h"
#include "target_layer.h"

#include "standin/engine/param_handle.h"

#include "pl/colorspace_abi.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "standin/colour.h"
#include "standin/descriptor_procs.h"
#include "standin/error.h"
#include "standin/handles.h"

namespace standin {
namespace {

// The record's procs carry no context: they reach the host that runs the current sequence.
std::mutex g_activeMutex;
// Guarded by g_activeMutex. There is one slot for the whole process, so a host that begins while
// another is active takes over its callbacks.
FilterHost* g_active = nullptr;

// The lock covers only the reading of the pointer. The procs use the host after it is released, so
// the host has to outlive any callback still running.
FilterHost* Active() {
  std::lock_guard<std::mutex> lock(g_activeMutex);
  return g_active;
}

// Like its neighbours, this turns a call made while no host is active into an error code instead
// of a null dereference.
int16_t AdvanceStateProc() {
  FilterHost* host = Active();
  return host ? host->AdvanceState() : int16_t(kPlErrBadParameters);
}
// Without an active host the answer is false, so a late poll does not look like a cancel.
bool AbortProc() {
  FilterHost* host = Active();
  return host ? host->Abort() : false;
}
void ProgressProc(int32_t done, int32_t total) {
  if (FilterHost* host = Active()) host->Progress(done, total);
}
int16_t GetPropertyProc(uint32_t signature, uint32_t key, int32_t index, intptr_t* simple, Handle* complex) {
  FilterHost* host = Active();
  return host ? host->GetProperty(signature, key, index, simple, complex) : int16_t(kPlErrBadParameters);
}
int16_t SetPropertyProc(uint32_t signature, uint32_t key, int32_t index, intptr_t simple, Handle complex) {
  FilterHost* host = Active();
  return host ? host->SetProperty(signature, key, index, simple, complex) : int16_t(kPlErrBadParameters);
}
int16_t ColorServicesProc(ColorServicesInfo* info) {
  FilterHost* host = Active();
  return host ? host->ColourServices(info) : int16_t(kPlErrBadParameters);
}
int16_t DisplayPixelsProc(const PixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                          void* platformContext) {
  FilterHost* host = Active();
  return host ? host->DisplayPixels(source, srcRect, dstRow, dstCol, platformContext) : int16_t(kPlErrBadParameters);
}

// The out pointer is cleared even without a host, so a caller that ignores the status finds null
// and not a stale suite.
int16_t AcquireSuiteProc(const char* name, int32_t version, const void** suite) {
  FilterHost* host = Active();
  if (!host) {
    if (suite) *suite = nullptr;
    return kPlErrBadParameters;
  }
  return host->AcquireSuite(name, version, suite);
}
int16_t ReleaseSuiteProc(const char* name, int32_t version) {
  FilterHost* host = Active();
  return host ? host->ReleaseSuite(name, version) : int16_t(kPlErrBadParameters);
}
// A null name equals nothing, not even another null, which keeps strcmp away from null arguments.
bool IsEqualProc(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The suite procs get no host argument, so the knob is looked up through the active host; with
// none active the standard maths apply.
bool PlainMaths() {
  FilterHost* host = Active();
  return host && host->Knobs().plainColourMaths;
}

// The suite's records: the channels of a space fill the last of four components.
int16_t ConvertRecords(int16_t from, int16_t to, int bits, std::array<int32_t, 4>* records, int16_t count);

// Widens the records to 32 bits, converts the copy and narrows it back. The caller's records are
// written only after success, so a refused space leaves them as they were. A count of 0 still has
// its spaces checked.
int16_t Convert8Proc(int16_t from, int16_t to, uint8_t (*records)[4], int16_t count) {
  if (!records || count < 0) return kPlErrParam;
  std::vector<std::array<int32_t, 4>> wide(static_cast<size_t>(count));
  for (int16_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) wide[size_t(i)][k] = records[i][k];
  const int16_t status = ConvertRecords(from, to, 8, wide.data(), count);
  if (status != 0) return status;
  for (int16_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) records[i][k] = uint8_t(wide[size_t(i)][k]);
  return 0;
}

// Same path as Convert8Proc, but with bits = 16, so ConvertColour works on the 16-bit range.
int16_t Convert16Proc(int16_t from, int16_t to, uint16_t (*records)[4], int16_t count) {
  if (!records || count < 0) return kPlErrParam;
  std::vector<std::array<int32_t, 4>> wide(static_cast<size_t>(count));
  for (int16_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) wide[size_t(i)][k] = records[i][k];
  const int16_t status = ConvertRecords(from, to, 16, wide.data(), count);
  if (status != 0) return status;
  for (int16_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) records[i][k] = uint16_t(wide[size_t(i)][k]);
  return 0;
}

// The monitor is sRGB: 8-bit RGB passes through unchanged.
int16_t ConvertToMonitorRGBProc(int16_t from, const uint8_t (*in)[4], uint8_t (*out)[4], int16_t count) {
  // The whole input is copied before any output is written, so in and out may be the same array.
  if (!in || !out || count < 0) return kPlErrParam;
  std::vector<std::array<int32_t, 4>> wide(static_cast<size_t>(count));
  for (int16_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) wide[size_t(i)][k] = in[i][k];
  const int16_t status = ConvertRecords(from, kPlColorSpaceRGB, 8, wide.data(), count);
  if (status != 0) return status;
  for (int16_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) out[i][k] = uint8_t(wide[size_t(i)][k]);
  return 0;
}

const ColorSpaceSuite kColorSpaceSuite = {Convert8Proc, Convert16Proc, ConvertToMonitorRGBProc};

std::string RectText(const VRect& r) { return Format("(%d,%d,%d,%d)", r.top, r.left, r.bottom, r.right); }

// Inverted rectangles count as empty too, so code behind this check can rely on a positive width
// and height.
bool EmptyRect(const VRect& r) { return r.bottom <= r.top || r.right <= r.left; }

VRect FromRect16(const Rect16& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

// Keeps the low 16 bits of each edge, so a large value wraps: 40000 becomes -25536. BuildRecord
// therefore also puts the full values in the big-document fields when the host offers them.
Rect16 ToRect16(const VRect& r) {
  auto t = [](int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); };
  return Rect16{t(r.top), t(r.left), t(r.bottom), t(r.right)};
}

Point16 ToPoint16(int32_t v, int32_t h) {
  return Point16{static_cast<int16_t>(static_cast<uint16_t>(v)), static_cast<int16_t>(static_cast<uint16_t>(h))};
}

// Two lower-case digits per byte, high half first: 10 and 255 give "0aff".
std::string HexBytes(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Copies n samples of bps bytes from src (contiguous) to dst, dstStep bytes apart.
void ScatterRow(const uint8_t* src, uint8_t* dst, int64_t n, int64_t dstStep, int bps) {
  // Samples that already lie side by side are copied in one go. The other branches know only
  // 1-byte and 2-byte samples, so bps has to be 1 or 2.
  if (dstStep == bps) {
    std::memcpy(dst, src, size_t(n * bps));
  } else if (bps == 1) {
    for (int64_t j = 0; j < n; ++j) dst[j * dstStep] = src[j];
  } else {
    for (int64_t j = 0; j < n; ++j) std::memcpy(dst + j * dstStep, src + 2 * j, 2);
  }
}

// Copies n samples of bps bytes, srcStep bytes apart, to dst (contiguous).
void GatherRow(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t n, int bps) {
  // Mirror of ScatterRow: FlushOut uses it to pull one plane's samples out of a block whose other
  // planes lie between them.
  if (srcStep == bps) {
    std::memcpy(dst, src, size_t(n * bps));
  } else if (bps == 1) {
    for (int64_t j = 0; j < n; ++j) dst[j] = src[j * srcStep];
  } else {
    for (int64_t j = 0; j < n; ++j) std::memcpy(dst + 2 * j, src + j * srcStep, 2);
  }
}

uint16_t GetSample(const uint8_t* p, int bps) {
  if (bps == 1) return *p;
  uint16_t v;
  // Copied bytewise because a sample in a block need not sit on an even address, for example when
  // the buffer is allocated with an alignment offset.
  std::memcpy(&v, p, 2);
  return v;
}

// Colour-services spaces to colour kinds; false for a space the host does not know.
bool KindOfSpace(int16_t space, PlColourKind* kind) {
  switch (space) {
    case kPlSpaceRGB: *kind = kPlColourRGB; return true;
    case kPlSpaceCMYK: *kind = kPlColourCMYK; return true;
    case kPlSpaceLab: *kind = kPlColourLab; return true;
    case kPlSpaceGrey: *kind = kPlColourGrey; return true;
    default: return false;
  }
}

// Converts four components in the 8-bit convention of their spaces.
int16_t ConvertSpaces(int16_t from, int16_t to, const int16_t in[4], int16_t out[4], bool plain) {
  // Both spaces are checked before out is touched, so a refusal leaves the caller's values alone.
  // Copying in to src first also lets in and out be the same array.
  PlColourKind a, b;
  if (!KindOfSpace(from, &a) || !KindOfSpace(to, &b)) return kPlErrParam;
  int32_t src[4] = {in[0], in[1], in[2], in[3]};
  int32_t dst[4] = {0, 0, 0, 0};
  ConvertColour(a, b, 8, src, dst, plain ? ColourMaths::kPlain : ColourMaths::kStandard);
  // Components beyond the planes of the target space are set to 0 so that no leftovers from the
  // source space survive. Here the used components come first, unlike in ConvertRecords.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<int16_t>(i < ColourPlanesOf(b) ? dst[i] : 0);
  return 0;
}

int16_t ConvertRecords(int16_t from, int16_t to, int bits, std::array<int32_t, 4>* records, int16_t count) {
  PlColourKind a, b;
  if (!KindOfSpace(from, &a) || !KindOfSpace(to, &b)) return kPlErrParam;
  const int nIn = ColourPlanesOf(a), nOut = ColourPlanesOf(b);
  const ColourMaths maths = PlainMaths() ? ColourMaths::kPlain : ColourMaths::kStandard;
  for (int16_t i = 0; i < count; ++i) {
    int32_t src[4] = {0, 0, 0, 0}, dst[4] = {0, 0, 0, 0};
    // Records are right-aligned while ConvertColour wants its components from index 0. With nIn =
    // 3, records[i][1..3] go to src[0..2] and the leading component is ignored.
    for (int k = 0; k < nIn; ++k) src[k] = records[i][4 - nIn + k];
    ConvertColour(a, b, bits, src, dst, maths);
    // Shifts the result back to the right end and zeroes the front. With nOut = 3, k = 0 gives 0
    // and k = 1..3 take dst[0..2]; with nOut = 4 no component is zeroed.
    for (int k = 0; k < 4; ++k) records[i][k] = k < 4 - nOut ? 0 : dst[k - (4 - nOut)];
  }
  return 0;
}

// The descriptor handle as one log line.
std::string DescriptorText(HandleSystem& handles, Handle h) {
  // A descriptor that cannot be parsed becomes text in the log instead of ending the run; only
  // DataError is caught here.
  try {
    std::string text = DumpDescriptor(ReadDescriptorHandle(handles, h));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Inner line breaks become '|' after the trailing ones are removed, so the dump fits in a
    // single log entry.
    for (char& c : text)
      if (c == '\n') c = '|';
    return text.empty() ? "(empty)" : text;
  } catch (const DataError& e) {
    return std::string("unreadable: ") + e.what();
  }
}

const char* HandleEventName(HandleEvent::Kind kind) {
  switch (kind) {
    case HandleEvent::kNew: return "new";
    case HandleEvent::kDispose: return "dispose";
    case HandleEvent::kSetSize: return "set-size";
    case HandleEvent::kLock: return "lock";
    case HandleEvent::kUnlock: return "unlock";
    default: return "invalid";
  }
}

// Every handle operation of the sequence, then its balance problems.
void LogHandles(HandleSystem& handles, Recorder* recorder, const std::vector<std::string>& problems) {
  // Replays the handle system's own event list, so handle entries appear in the record after the
  // calls of the sequence and not between them.
  for (const HandleEvent& e : handles.Log())
    recorder->Log("handle", Format("%s #%llu size %lld", HandleEventName(e.kind), static_cast<unsigned long long>(e.id),
                                   static_cast<long long>(e.size)));
  for (const std::string& p : problems) recorder->Log("handles", p);
}

}  // namespace

FilterHost::FilterHost(HandleSystem* handles, Recorder* recorder, const HostKnobs& knobs)
    : m_handles(handles), m_recorder(recorder), m_knobs(knobs),
      m_descriptorProcs(new DescriptorProcs(*handles)) {}

// Takes this host out of g_active if it is still there, so that no callback can reach a destroyed
// object.
FilterHost::~FilterHost() { EndActive(); }

// Alpha counts as one more plane after the colour planes, the same order in which LayerPlane
// numbers them. Without a document there are 0 planes, so m_revert is empty as well.
int FilterHost::Planes() const {
  if (!m_document) return 0;
  return m_document->layer.ColourPlanes() + (m_document->layer.alpha ? 1 : 0);
}

// The handle procs and descriptor procs in the record are plain function pointers too, so their
// owners are made active together with the host.
void FilterHost::BeginActive() {
  m_handles->MakeActive();
  m_descriptorProcs->MakeActive();
  std::lock_guard<std::mutex> lock(g_activeMutex);
  g_active = this;
}

void FilterHost::EndActive() {
  std::lock_guard<std::mutex> lock(g_activeMutex);
  // Clears the slot only if it still holds this host; another host that became active in the
  // meantime keeps its callbacks. Calling this twice does no harm.
  if (g_active == this) g_active = nullptr;
}

// Starts from an empty record for each run, so nothing a plug-in wrote during the last run leaks
// into the next. What does carry over is m_parameters here and m_data, which Call passes
// separately.
void FilterHost::BuildRecord() {
  m_record = FilterRecord{};
  m_bigDocument = BigDocumentStruct{};
  m_record.parameters = m_parameters;
  m_record.handleProcs = m_handles->Procs();
  m_descriptorParameters = PIDescriptorParameters{};
  m_descriptorParameters.readDescriptorProcs = m_descriptorProcs->ReadProcs();
  m_descriptorParameters.writeDescriptorProcs = m_descriptorProcs->WriteProcs();
  // This pointer doubles as the scripting switch: Run tests it to decide whether a descriptor can
  // be handed in or taken back.
  m_record.descriptorParameters = m_knobs.scripting ? &m_descriptorParameters : nullptr;
  m_propertyProcs = PropertyProcs{PL_PROPERTY_PROCS_VERSION, PL_PROPERTY_PROCS_COUNT, GetPropertyProc, SetPropertyProc};
  m_record.propertyProcs = &m_propertyProcs;
  m_basicSuite = BasicSuite{AcquireSuiteProc, ReleaseSuiteProc, IsEqualProc};
  m_record.sSPBasic = &m_basicSuite;
  m_record.hostSig = m_knobs.hostSig;
  m_record.bufferSpace = 0;
  m_record.maxSpace = m_knobs.maxSpace;

  // The record can be built without a document: the sizes are then 0 and the image mode falls back
  // to 8-bit RGB.
  const Image* layer = m_document ? &m_document->layer : nullptr;
  const int32_t w = layer ? layer->width : 0;
  const int32_t h = layer ? layer->height : 0;
  m_record.imageMode = layer ? layer->Mode() : int16_t(kPlModeRGB8);
  VRect filter{0, 0, h, w};
  // The area to filter is the selection's bounding box, or the whole layer if nothing is selected.
  if (m_document && m_document->selection) filter = m_document->selection->bounds;
  m_record.filterRect = ToRect16(filter);
  m_record.imageSize = ToPoint16(h, w);
  m_record.wholeSize = ToPoint16(h, w);
  m_record.floatCoord = ToPoint16(0, 0);
  // Offering the 32-bit fields is only half of the agreement: ReadRequest uses them once the
  // plug-in has set its flag in this structure.
  if (m_knobs.offerBigDocument) {
    m_bigDocument.imageSize32 = VPoint{h, w};
    m_bigDocument.wholeSize32 = VPoint{h, w};
    m_bigDocument.floatCoord32 = VPoint{0, 0};
    m_bigDocument.filterRect32 = filter;
    m_record.bigDocumentData = &m_bigDocument;
  }
  const bool alpha = layer && layer->alpha;
  const bool selection = m_document && m_document->selection;
  // Alpha and selection pick one of four cases. A layer with alpha and no selection, for example,
  // gets the editable transparency case without selection.
  m_record.filterCase = alpha ? (selection ? kPlFilterCaseEditableTransparencyWithSelection
                                           : kPlFilterCaseEditableTransparencyNoSelection)
                              : (selection ? kPlFilterCaseWithSelection : kPlFilterCaseFlatNoSelection);
  m_record.haveMask = selection;
  m_record.inTransparencyMask = alpha ? 1 : 0;
  m_record.inLayerPlanes = layer ? int16_t(layer->ColourPlanes()) : 0;
  m_record.inTileWidth = m_knobs.tileSize;
  m_record.inTileHeight = m_knobs.tileSize;
  // Rates start at 1.0, so a plug-in that leaves them alone gets one block sample per layer pixel.
  m_record.inputRate = PL_FIXED_ONE;
  m_record.maskRate = PL_FIXED_ONE;
  m_record.supportsAlternateLayouts = m_knobs.supportsAlternateLayouts;
  m_record.wantLayout = kPlLayoutInterleaved;
  m_record.advanceState = AdvanceStateProc;
  m_record.abortProc = AbortProc;
  m_record.progressProc = ProgressProc;
  m_record.colorServices = m_knobs.colourServices ? ColorServicesProc : nullptr;
  m_record.displayPixels = DisplayPixelsProc;
  m_record.platformData = nullptr;
}

// The data slot is an integer to the entry point but is read here as a handle; 0 means the plug-in
// has stored nothing.
void FilterHost::LogDataSlot() {
  if (m_data == 0) {
    m_recorder->Log("data", "none");
    return;
  }
  m_recorder->Log("data", HexBytes(m_handles->Bytes(reinterpret_cast<Handle>(m_data))));
}

int16_t FilterHost::Call(PluginEntry entry, int16_t selector) {
  int16_t result = 0;
  // The parameters handle is copied into the record before the call and back out after it, so
  // m_parameters follows whatever the plug-in did and is still there for the next run.
  m_record.parameters = m_parameters;
  m_recorder->Log("call", Format("%d", selector));
  entry(selector, &m_record, &m_data, &result);
  m_parameters = m_record.parameters;  // the plug-in may allocate or replace it
  m_recorder->Log("result", Format("%d %d", selector, result));
  LogDataSlot();
  return result;
}

RunOutcome FilterHost::About(PluginEntry entry) {
  RunOutcome outcome;
  m_handles->BeginSequence();
  BeginActive();
  // The about selector gets its own small record, passed through the same pointer type. The entry
  // point therefore must not read FilterRecord fields during this call, and BuildRecord is not
  // needed.
  PlAboutRecord about{nullptr, nullptr};
  int16_t result = 0;
  m_recorder->Log("call", Format("%d", kFilterSelectorAbout));
  entry(kFilterSelectorAbout, reinterpret_cast<FilterRecord*>(&about), &m_data, &result);
  m_recorder->Log("result", Format("%d %d", kFilterSelectorAbout, result));
  EndActive();
  outcome.calls.push_back({kFilterSelectorAbout, result});
  outcome.status = result;
  // The parameters and data handles are meant to live on between sequences, so they are exempt
  // from the check for handles left over.
  outcome.balanceProblems = m_handles->CheckBalance({m_parameters, reinterpret_cast<Handle>(m_data)});
  LogHandles(*m_handles, m_recorder, outcome.balanceProblems);
  return outcome;
}

// Reads the request the plug-in left in the record. DropBlocks clears the block pointers but not
// these rectangles, so it is up to the plug-in to empty them when it is done.
bool FilterHost::RectsPending() const {
  VRect in, out, mask;
  ReadRequest(&in, &out, &mask);
  return !EmptyRect(in) || !EmptyRect(out) || !EmptyRect(mask);
}

RunOutcome FilterHost::Run(PluginEntry entry, const RunRequest& request) {
  if (request.sequence == Sequence::kAbout) {
    // An about call has no place for a descriptor, so the one handed in is disposed of here.
    if (request.descriptor) m_handles->Dispose(request.descriptor);
    return About(entry);
  }
  RunOutcome outcome;
  m_handles->BeginSequence();
  BuildRecord();
  m_commits.clear();
  m_advanceCalls = 0;
  m_abortCalls = 0;
  // One empty entry per plane; SaveRows allocates the copy when a plane is first written, so
  // untouched planes cost nothing.
  m_revert.assign(size_t(Planes()), SavedPlane{});
  m_timings = Timings{};
  const auto started = std::chrono::steady_clock::now();
  BeginActive();

  Handle descriptorIn = nullptr;
  int16_t playInfo = kPlPlayDontDisplay;
  std::vector<int16_t> selectors;
  // Sets the order of the calls. The parameters selector is what gives the plug-in its chance to
  // ask the user, so a repeat leaves it out and a replay includes it only when playInfo asks for
  // display.
  switch (request.sequence) {
    case Sequence::kInteractive:
      selectors = {kFilterSelectorParameters, kFilterSelectorPrepare, kFilterSelectorStart, kFilterSelectorFinish};
      playInfo = kPlPlayDisplay;
      break;
    case Sequence::kRepeat:
      selectors = {kFilterSelectorPrepare, kFilterSelectorStart, kFilterSelectorFinish};
      break;
    case Sequence::kPlay:
    case Sequence::kAbout:  // handled above
      if (request.playInfo == kPlPlayDisplay) selectors.push_back(kFilterSelectorParameters);
      selectors.insert(selectors.end(), {kFilterSelectorPrepare, kFilterSelectorStart, kFilterSelectorFinish});
      descriptorIn = request.descriptor;
      playInfo = request.playInfo;
      break;
  }
  // Has to follow BuildRecord, which resets the descriptor parameters, and precede the first call,
  // which may already read them.
  if (m_record.descriptorParameters) {
    m_descriptorParameters.playInfo = playInfo;
    m_descriptorParameters.descriptor = descriptorIn;
    if (descriptorIn) m_recorder->Log("descriptor-in", DescriptorText(*m_handles, descriptorIn));
  } else if (descriptorIn) {
    m_handles->Dispose(descriptorIn);  // a host without scripting has nowhere to put it
  }

  // Runs after start and after every continue. The last out block has no later AdvanceState to
  // commit it, so it is flushed here, and the block pointers are then cleared because they do not
  // outlast the call.
  auto finishRender = [&](int16_t result) {
    {
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      FlushOut();
      DropBlocks();
    }
    // The flush above also happened for a failed call; that is harmless because SaveRows kept the
    // old rows, and Revert puts them back.
    if (result != 0 && m_document) {
      Revert();  // a failed or cancelled render leaves the layer as it was
      m_recorder->Log("revert", Format("after result %d", result));
    }
  };

  for (int16_t selector : selectors) {
    int16_t result = Call(entry, selector);
    outcome.calls.push_back({selector, result});
    // Logged after prepare because that is the call in which a plug-in can state its memory needs
    // in these fields.
    if (selector == kFilterSelectorPrepare)
      m_recorder->Log("space", Format("bufferSpace %d maxSpace %d", m_record.bufferSpace, m_record.maxSpace));
    if (selector == kFilterSelectorStart) {
      finishRender(result);
      // Continue while the plug-in still asks for pixels; a bound keeps a runaway plug-in finite.
      for (int guard = 0; result == 0 && RectsPending(); ++guard) {
        // The count starts at 0, so up to 1000000 continue calls are made before this stops. The
        // nonzero result also ends the outer loop, and finish is not sent.
        if (guard == 1000000) {
          result = kPlErrBadParameters;
          m_recorder->Log("continue", "stopped: the plug-in never emptied its rectangles");
          break;
        }
        result = Call(entry, kFilterSelectorContinue);
        outcome.calls.push_back({kFilterSelectorContinue, result});
        finishRender(result);
      }
    }
    // The first nonzero result ends the sequence, whatever its sign: if start fails, finish is not
    // called.
    if (result != 0) {
      outcome.status = result;
      break;
    }
  }

  m_timings.calls = Seconds(started);
  // DropBlocks kept the memory between tiles; the run is over, so it is given back now.
  for (Block* b : {&m_in, &m_out, &m_mask}) b->buffer.Release();
  // From here on the changes to the layer are final, since the saved rows are gone.
  m_revert.clear();
  // Takes whatever handle is in the slot: one the plug-in stored, or the incoming one if it was
  // left there. Ownership moves to the outcome, and the slot is cleared so that the handle has one
  // holder.
  if (m_record.descriptorParameters && m_descriptorParameters.descriptor) {
    outcome.resultDescriptor = m_descriptorParameters.descriptor;
    m_descriptorParameters.descriptor = nullptr;
    m_recorder->Log("descriptor-out", DescriptorText(*m_handles, outcome.resultDescriptor));
  } else {
    m_recorder->Log("descriptor-out", "none");
  }
  if (m_parameters) {
    // Decoded where the handle holds parameter records; otherwise its bytes.
    const std::vector<uint8_t> bytes = m_handles->Bytes(m_parameters);
    std::string text;
    try {
      text = DumpParameterHandle(bytes);
    } catch (const DataError&) {
      // The line break is needed because the loop below logs only text that ends in one.
      text = HexBytes(bytes) + "\n";
    }
    m_recorder->Log("parameters", Format("size %zu", bytes.size()));
    // Cuts the text at each line break and drops whatever follows the last one: "a\nb\n" gives the
    // entries "a" and "b".
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      m_recorder->Log("parameters", text.substr(start, end - start));
  }
  EndActive();
  // These handles are supposed to survive the run; any other handle still alive counts as a
  // balance problem.
  std::vector<Handle> exempt = {m_parameters, reinterpret_cast<Handle>(m_data)};
  if (outcome.resultDescriptor) exempt.push_back(outcome.resultDescriptor);
  outcome.balanceProblems = m_handles->CheckBalance(exempt);
  LogHandles(*m_handles, m_recorder, outcome.balanceProblems);
  return outcome;
}

// ---------------------------------------------------------------------------------------------
// advanceState

void FilterHost::ReadRequest(VRect* in, VRect* out, VRect* mask) const {
  // The plug-in chooses its coordinates by setting the flag. All three rectangles come from the
  // same set, so 16-bit and 32-bit values are not mixed in one request.
  if (m_record.bigDocumentData && m_record.bigDocumentData->PluginUsing32BitCoordinates != 0) {
    *in = m_record.bigDocumentData->inRect32;
    *out = m_record.bigDocumentData->outRect32;
    *mask = m_record.bigDocumentData->maskRect32;
  } else {
    *in = FromRect16(m_record.inRect);
    *out = FromRect16(m_record.outRect);
    *mask = FromRect16(m_record.maskRect);
  }
}

void FilterHost::DropBlocks() {
  // The buffers stay allocated for the next request: fresh memory for every tile would be touched
  // page by page again. They are given back when the run ends.
  for (Block* b : {&m_in, &m_out, &m_mask}) {
    b->present = false;
    b->rect = VRect{0, 0, 0, 0};
    // A range of 0 to -1 holds no planes, so a loop from lo to hi does nothing on a dropped block.
    b->lo = 0;
    b->hi = -1;
  }
  // The record must not keep pointers into dropped blocks, because the next request reuses the
  // same memory. The requested rectangles stay untouched.
  m_record.inData = m_record.outData = m_record.maskData = nullptr;
  m_record.inRowBytes = m_record.inColumnBytes = m_record.inPlaneBytes = 0;
  m_record.outRowBytes = m_record.outColumnBytes = m_record.outPlaneBytes = 0;
  m_record.maskRowBytes = 0;
}

// Numbers the colour planes first and alpha directly after them. Any other index gives null, which
// FillBlock treats as a padding plane; the caller must have checked that a document is set.
Plane* FilterHost::LayerPlane(int plane) {
  Image& layer = m_document->layer;
  if (plane >= 0 && plane < int(layer.planes.size())) return &layer.planes[size_t(plane)];
  if (plane == int(layer.planes.size()) && layer.alpha) return &*layer.alpha;
  return nullptr;
}

// Keeps each row as it was before the run's first change to it. It must be called before the rows
// are written, with a valid plane and with top and bottom already clipped to the layer.
void FilterHost::SaveRows(int plane, int32_t top, int32_t bottom) {
  const auto started = std::chrono::steady_clock::now();
  const Plane& p = *LayerPlane(plane);
  SavedPlane& saved = m_revert[size_t(plane)];
  // An empty flag list means the plane has not been touched in this run. The room for a full plane
  // is set aside now, but rows are copied one by one as they are needed.
  if (saved.saved.empty()) {
    saved.rows.resize(p.bytes().size());
    saved.saved.assign(size_t(p.height()), 0);
  }
  for (int32_t y = top; y < bottom; ++y) {
    // A row already saved must not be saved again, since the layer now holds the plug-in's output.
    // After a commit of rows 0 to 63, one of rows 32 to 95 copies only 64 to 95.
    if (saved.saved[size_t(y)]) continue;
    std::memcpy(saved.rows.data() + size_t(y) * p.rowBytes(), p.Row(y), p.rowBytes());
    saved.saved[size_t(y)] = 1;
  }
  m_timings.revertCopies += Seconds(started);
}

// Writes back the flagged rows only; the others were never changed and have nothing valid in the
// copy.
void FilterHost::Revert() {
  for (size_t plane = 0; plane < m_revert.size(); ++plane) {
    SavedPlane& saved = m_revert[plane];
    if (saved.saved.empty()) continue;
    Plane& p = *LayerPlane(int(plane));
    for (int32_t y = 0; y < p.height(); ++y)
      if (saved.saved[size_t(y)]) std::memcpy(p.Row(y), saved.rows.data() + size_t(y) * p.rowBytes(), p.rowBytes());
  }
  // With the flags reset, in blocks read the layer directly again, and a second Revert does
  // nothing.
  m_revert.assign(m_revert.size(), SavedPlane{});
}

// Moves the finished out block into the layer, limited to the part that overlaps it and blended by
// the selection. Called with no out block present, it does nothing.
void FilterHost::FlushOut() {
  if (!m_out.present || !m_document) return;
  const Block& b = m_out;
  const Image& layer = m_document->layer;
  const int bps = layer.bits / 8;
  const int planes = Planes();
  const Plane* mask = m_document->selection ? &m_document->selection->mask : nullptr;
  // A plug-in may ask for a rectangle that reaches past the layer's edges; only the overlap is
  // written back.
  const int32_t top = std::max(b.rect.top, 0), bottom = std::min(b.rect.bottom, layer.height);
  const int32_t left = std::max(b.rect.left, 0), right = std::min(b.rect.right, layer.width);
  for (int p = b.lo; p <= b.hi; ++p) {
    if (p < 0 || p >= planes || top >= bottom || left >= right) continue;  // padding planes and areas
    // Has to come before the writes below, or the saved copy would contain the new pixels.
    SaveRows(p, top, bottom);
    const auto started = std::chrono::steady_clock::now();
    Plane& plane = *LayerPlane(p);
    for (int32_t y = top; y < bottom; ++y) {
      // Offsets are relative to the block's own corner. With rect.left = -8 and left = 0, the copy
      // starts at column 8 of the block, past the padding.
      const uint8_t* s = b.buffer.Data() + SampleOffset(b.geometry, p - b.lo, y - b.rect.top, left - b.rect.left);
      uint8_t* d = plane.Row(y) + size_t(left) * size_t(bps);
      if (!mask) {
        GatherRow(s, b.geometry.columnBytes, d, right - left, bps);
        continue;
      }
      // Selected pixels take the result, unselected ones keep the layer, partial ones blend.
      for (int32_t x = left; x < right; ++x) {
        const uint16_t v = GetSample(s + int64_t(x - left) * b.geometry.columnBytes, bps);
        const uint32_t m = mask->At(x, y);
        const uint16_t was = plane.At(x, y);
        // Weighted mean, with 127 added to round to nearest. For v = 200, was = 100 and m = 128:
        // 25600 + 12700 + 127 = 38427, and 38427 / 255 = 150. Weights 255 and 0 give exactly v and
        // was, and 16-bit samples still fit: 65535 * 255 is below 2^32.
        plane.Set(x, y, static_cast<uint16_t>((uint32_t(v) * m + uint32_t(was) * (255 - m) + 127) / 255));
      }
    }
    m_timings.blockCopies += Seconds(started);
  }
  // The commit list and the log keep the rectangle and planes as requested, not the clipped part.
  m_commits.push_back({b.rect, b.lo, b.hi});
  m_recorder->Log("commit", Format("%s planes %d..%d", RectText(b.rect).c_str(), b.lo, b.hi));
  // Makes a block commit just once, although both AdvanceState and the end of the render call this
  // method.
  m_out.present = false;
}

// Lays out a block for planes lo to hi and copies the layer into it, taking every step-th pixel.
// With fromSource set, rows changed earlier in the run are read from their saved copies; without
// it the layer is read as it stands. False means the block cannot be laid out or allocated, and
// the caller must then drop the blocks.
bool FilterHost::FillBlock(Block* block, const VRect& rect, int16_t lo, int16_t hi, int32_t step, int16_t layout,
                           bool fromSource) {
  const int bps = m_document->layer.bits / 8;
  // The subtraction is done in 64 bits because the edges come from the plug-in: right = 2147483647
  // with left = -1 would overflow 32 bits.
  const int64_t w64 = int64_t(rect.right) - rect.left, h64 = int64_t(rect.bottom) - rect.top;
  if (w64 > INT32_MAX || h64 > INT32_MAX) return false;
  const int n = hi - lo + 1;
  if (!ComputeBlockGeometry(layout, n, int32_t(w64), int32_t(h64), bps, m_knobs.rowPad, &block->geometry))
    return false;
  // A block the layer fills completely is written whole by the copy below, its row padding
  // included, and needs no zeroing first (which would touch every byte twice).
  const BlockGeometry& g = block->geometry;
  const Image& source = m_document->layer;
  // Requires step 1, since rect is in layer pixels only then, and every plane and edge inside the
  // layer. If any part falls outside, the buffer is zeroed instead and the padding stays 0.
  const bool covered = step == 1 && lo >= 0 && hi < Planes() && rect.top >= 0 && rect.left >= 0 &&
                       rect.bottom <= source.height && rect.right <= source.width;
  if (!block->buffer.Allocate(g.totalBytes, m_knobs.alignOffset, !covered)) return false;
  if (covered) {
    // The bytes of each row past its samples (alignment and --row-pad) read as 0.
    const int64_t used = (layout == kPlLayoutPlanar) ? w64 * bps : w64 * n * bps;
    // In the planar layout each plane has its own run of rows, each with its own tail; in the
    // other layouts one row holds all the planes. Ten pixels of three 8-bit planes use 30 bytes,
    // so with 32 bytes per row the last two are cleared.
    const int rowsPerPlane = layout == kPlLayoutPlanar ? n : 1;
    for (int k = 0; k < rowsPerPlane; ++k)
      for (int64_t i = 0; i < h64; ++i)
        std::memset(block->buffer.Data() + int64_t(k) * g.planeBytes + i * g.rowBytes + used, 0,
                    size_t(g.rowBytes - used));
  }
  block->rect = rect;
  block->lo = lo;
  block->hi = hi;
  block->step = step;
  block->present = true;
  const auto started = std::chrono::steady_clock::now();
  const Image& layer = m_document->layer;
  const int64_t w = w64, column = block->geometry.columnBytes;
  // The columns j whose layer column step * (left + j) lies inside the layer; the rest stay padding
  // (the buffer starts zeroed).
  const int64_t x0 = int64_t(step) * rect.left;
  // Rounds up to the first column inside the layer. With step 2 and left -3, x0 is -6 and (6 + 1)
  // / 2 = 3, and column 3 reads layer column 2 * (-3 + 3) = 0.
  const int64_t jlo = std::min(w, std::max<int64_t>(0, (-x0 + step - 1) / step));
  // One past the last usable column. In the same example a layer 7 wide gives (7 + 6 + 1) / 2 = 7,
  // so column 6 reads layer column 6. The outer max leaves an empty range when the rectangle
  // misses the layer.
  const int64_t jhi = std::max(jlo, std::min(w, (int64_t(layer.width) - x0 + step - 1) / step));
  for (int k = 0; k < n; ++k) {
    // The plug-in may ask for planes the layer does not have; those stay zero.
    const Plane* plane = (lo + k) >= 0 ? LayerPlane(lo + k) : nullptr;
    if (!plane) continue;
    // An in block reads rows that earlier out blocks of this run already changed as they were
    // before the run: a plug-in reading around its tile sees the source, not its own output.
    const SavedPlane* before = fromSource && size_t(lo + k) < m_revert.size() && !m_revert[size_t(lo + k)].saved.empty()
                                   ? &m_revert[size_t(lo + k)]
                                   : nullptr;
    for (int32_t i = 0; i < int32_t(h64); ++i) {
      const int64_t y = int64_t(step) * (int64_t(rect.top) + i);
      // Rows above or below the layer keep their zeros, just like the columns outside jlo to jhi.
      if (y < 0 || y >= layer.height || jlo >= jhi) continue;
      uint8_t* d = block->buffer.Data() + SampleOffset(block->geometry, k, i, int32_t(jlo));
      // Decided row by row: a row without its flag has not been written in this run, so the layer
      // itself still holds the source.
      const uint8_t* row = before && before->saved[size_t(y)]
                               ? before->rows.data() + size_t(y) * plane->rowBytes()
                               : plane->Row(int32_t(y));
      const uint8_t* s = row + (x0 + step * jlo) * bps;
      if (step == 1) {
        ScatterRow(s, d, jhi - jlo, column, bps);
      } else {
        // Picks single samples without averaging, so a reduced view shows every step-th pixel as
        // it is.
        for (int64_t j = 0; j < jhi - jlo; ++j) std::memcpy(d + j * column, s + j * step * bps, size_t(bps));
      }
    }
  }
  m_timings.blockCopies += Seconds(started);
  return true;
}

// Mask blocks are one 8-bit plane whatever the depth or layout of the image. The caller must have
// checked that there is a selection.
bool FilterHost::FillMask(Block* block, const VRect& rect, int32_t step) {
  const int64_t w64 = int64_t(rect.right) - rect.left, h64 = int64_t(rect.bottom) - rect.top;
  if (w64 > INT32_MAX || h64 > INT32_MAX) return false;
  if (!ComputeBlockGeometry(kPlLayoutInterleaved, 1, int32_t(w64), int32_t(h64), 1, m_knobs.rowPad, &block->geometry))
    return false;
  if (!block->buffer.Allocate(block->geometry.totalBytes, m_knobs.alignOffset)) return false;
  block->rect = rect;
  block->step = step;
  block->present = true;
  for (int32_t i = 0; i < int32_t(h64); ++i) {
    const int64_t y = int64_t(step) * (int64_t(rect.top) + i);
    for (int32_t j = 0; j < int32_t(w64); ++j) {
      const int64_t x = int64_t(step) * (int64_t(rect.left) + j);
      const Plane& mask = m_document->selection->mask;
      uint8_t v = 0;
      // Positions outside the mask read as 0, the value for unselected, so padding around the
      // layer is not taken as part of the selection.
      if (y >= 0 && y < mask.height() && x >= 0 && x < mask.width()) v = uint8_t(mask.At(int32_t(x), int32_t(y)));
      block->buffer.Data()[SampleOffset(block->geometry, 0, i, j)] = v;
    }
  }
  return true;
}

// Hands the blocks over through the record. A block that is not present gets a null pointer and
// zero strides.
void FilterHost::PublishBlocks(int16_t layout) {
  // Any layout other than the two named here counts as interleaved. The knobs that report a column
  // or plane stride as 0 apply only then; the block itself is laid out as usual.
  const bool interleaved = layout != kPlLayoutRowsPlanesColumns && layout != kPlLayoutPlanar;
  auto publish = [&](const Block& b, void** data, int32_t* row, int32_t* column, int32_t* plane) {
    if (!b.present) {
      *data = nullptr;
      *row = *column = *plane = 0;
      return;
    }
    *data = const_cast<uint8_t*>(b.buffer.Data());
    *row = b.geometry.rowBytes;
    *column = (interleaved && m_knobs.zeroColumnBytes) ? 0 : b.geometry.columnBytes;
    *plane = (interleaved && m_knobs.zeroPlaneBytes) ? 0 : b.geometry.planeBytes;
  };
  publish(m_in, &m_record.inData, &m_record.inRowBytes, &m_record.inColumnBytes, &m_record.inPlaneBytes);
  publish(m_out, &m_record.outData, &m_record.outRowBytes, &m_record.outColumnBytes, &m_record.outPlaneBytes);
  // Without a selection no mask block is made, so a plug-in that asked for a mask rectangle still
  // finds null here.
  m_record.maskData = m_mask.present ? m_mask.buffer.Data() : nullptr;
  m_record.maskRowBytes = m_mask.present ? m_mask.geometry.rowBytes : 0;
}

int16_t FilterHost::AdvanceState() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // 1. The previous out block goes back into the layer before anything else is read.
  FlushOut();
  // Done before any check below, so on every error path the plug-in is left with null pointers and
  // not with the previous tile.
  DropBlocks();
  ++m_advanceCalls;

  VRect in, out, mask;
  ReadRequest(&in, &out, &mask);
  // The layout is settled once per request, so the in and out blocks share it.
  const int16_t layout = DeliveredLayout(m_record.supportsAlternateLayouts, m_record.wantLayout);
  m_recorder->Log("request",
                  Format("%d in %s planes %d..%d rate 0x%x pad %d out %s planes %d..%d mask %s rate 0x%x pad %d "
                         "layout %d",
                         m_advanceCalls, RectText(in).c_str(), m_record.inLoPlane, m_record.inHiPlane,
                         unsigned(m_record.inputRate), m_record.inputPadding, RectText(out).c_str(),
                         m_record.outLoPlane, m_record.outHiPlane, RectText(mask).c_str(), unsigned(m_record.maskRate),
                         m_record.maskPadding, layout));
  // Counts from 1 within a run. The previous out block is already committed at this point, so an
  // injected failure also puts the revert path to the test.
  if (m_knobs.failAdvanceStateAt > 0 && m_advanceCalls == m_knobs.failAdvanceStateAt) {
    m_recorder->Log("request", Format("%d fails (injected)", m_advanceCalls));
    return kHostErrInjectedFailure;
  }
  if (!m_document) return kPlErrBadParameters;

  // The step is the whole number of layer pixels per block sample; 0 stands for a rate that cannot
  // be served.
  const int32_t inStep = WholeRateStep(m_record.inputRate);
  const int32_t maskStep = WholeRateStep(m_record.maskRate);
  if (inStep == 0 || maskStep == 0) {
    m_recorder->Log("request", Format("%d refused: rate not a whole multiple of 1.0", m_advanceCalls));
    return kPlErrParam;
  }
  // An empty rectangle or an inverted plane range means the plug-in wants no block of this kind;
  // that is not an error.
  if (!EmptyRect(in) && m_record.inLoPlane <= m_record.inHiPlane) {
    if (!FillBlock(&m_in, in, m_record.inLoPlane, m_record.inHiPlane, inStep, layout, true)) {
      // Drops everything on failure, so the plug-in does not get half a request and no unfinished
      // out block is committed later.
      DropBlocks();
      return kHostErrBlockTooLarge;
    }
  }
  // The out block is filled with the current layer, so pixels the plug-in does not write go back
  // with the value they had. Its step is fixed at 1 because the input rate does not apply to
  // output.
  if (!EmptyRect(out) && m_record.outLoPlane <= m_record.outHiPlane) {
    if (!FillBlock(&m_out, out, m_record.outLoPlane, m_record.outHiPlane, 1, layout, false)) {
      DropBlocks();
      return kHostErrBlockTooLarge;
    }
  }
  if (!EmptyRect(mask) && m_document->selection) {
    if (!FillMask(&m_mask, mask, maskStep)) {
      DropBlocks();
      return kHostErrBlockTooLarge;
    }
  }
  PublishBlocks(layout);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Abort, progress, properties, colour services, display

bool FilterHost::Abort() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ++m_abortCalls;
  const bool answer = m_knobs.abortAfter > 0 && m_abortCalls >= m_knobs.abortAfter;
  m_recorder->Log("abort", Format("%d %s", m_abortCalls, answer ? "true" : "false"));
  return answer;
}

void FilterHost::Progress(int32_t done, int32_t total) {
  m_recorder->Log("progress", Format("%d of %d", done, total));
}

// Simple values go through one pointer and handles through the other. A key asked for with the
// wrong pointer null is reported as unknown. A returned handle becomes the caller's to dispose of,
// and Run's balance check will list it otherwise.
int16_t FilterHost::GetProperty(uint32_t signature, uint32_t key, int32_t index, intptr_t* simple, Handle* complex) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  int16_t status = kHostErrNoSuchProperty;
  std::string what;
  if (signature == PL_HOST_SIGNATURE && index == 0) {
    if (key == PL_PROP_WATCH_SUSPENSION && simple) {
      *simple = m_watch;
      what = Format("%d", m_watch);
      status = 0;
    } else if (key == PL_PROP_VERSION && simple) {
      *simple = intptr_t(m_knobs.hostMajorVersion) << 16;
      // The major version sits above the low 16 bits, so 12 is logged as 0xc0000.
      what = Format("0x%lx", static_cast<long>(*simple));
      status = 0;
    } else if (key == PL_PROP_TITLE && complex) {
      // Without a document the title is an empty handle, not an error, whereas missing EXIF data
      // counts as no such property.
      const std::string title = m_document ? m_document->path : std::string();
      *complex = m_handles->NewFromBytes(title.data(), title.size());
      what = Format("%zu bytes", title.size());
      status = *complex ? 0 : kPlErrOutOfMemory;
    } else if (key == PL_PROP_EXIF && complex && m_document && !m_document->exif.empty()) {
      *complex = m_handles->NewFromBytes(m_document->exif.data(), m_document->exif.size());
      what = Format("%zu bytes", m_document->exif.size());
      status = *complex ? 0 : kPlErrOutOfMemory;
    }
  }
  m_recorder->Log("property", Format("get '%s' '%s' %d -> %d %s", FourCCText(signature).c_str(),
                                     FourCCText(key).c_str(), index, status, what.c_str()));
  return status;
}

int16_t FilterHost::SetProperty(uint32_t signature, uint32_t key, int32_t index, intptr_t simple, Handle) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  int16_t status = kHostErrNoSuchProperty;
  // The watch setting is the one property a plug-in can change. Run does not reset it, so it holds
  // for later runs of this host.
  if (signature == PL_HOST_SIGNATURE && index == 0 && key == PL_PROP_WATCH_SUSPENSION) {
    m_watch = static_cast<int32_t>(simple);
    status = 0;
  }
  m_recorder->Log("property", Format("set '%s' '%s' %d %ld -> %d", FourCCText(signature).c_str(),
                                     FourCCText(key).c_str(), index, static_cast<long>(simple), status));
  return status;
}

// Tells whether the calling thread can take the lock at this moment. The mutex is recursive, so a
// thread that already holds it can get true as well; ask from a different thread to learn whether
// another one is holding it.
bool FilterHost::LockFree() {
  if (!m_mutex.try_lock()) return false;
  m_mutex.unlock();
  return true;
}

int16_t FilterHost::ColourServices(ColorServicesInfo* info) {
  std::unique_lock<std::recursive_mutex> lock(m_mutex);
  // The size is compared before any other field is read, so a record of another layout is not
  // misinterpreted.
  if (info == nullptr || info->infoSize != PL_COLOUR_SERVICES_INFO_SIZE) {
    m_recorder->Log("colour", "refused: bad record");
    return kPlErrParam;
  }
  int16_t status = 0;
  // Work is done on a copy. The plug-in's components change only if the whole request succeeds.
  int16_t c[4] = {info->colorComponents[0], info->colorComponents[1], info->colorComponents[2],
                  info->colorComponents[3]};
  std::string what;
  switch (info->selector) {
    case kPlColourServicesChoose: {
      // Queued picks go first, and the interactive chooser is asked only when the queue is empty.
      // With neither, the request counts as cancelled.
      if (m_picks.empty() && m_chooser) {
        // The chooser starts at the plug-in's colour, in RGB; a space the host does not know is
        // refused before anything is shown.
        int16_t rgb[4] = {0, 0, 0, 0};
        status = ConvertSpaces(info->sourceSpace, kPlSpaceRGB, info->colorComponents, rgb, m_knobs.plainColourMaths);
        int16_t unused[4];
        // A trial run whose result is thrown away: it only finds out whether the answer could be
        // given in the plug-in's space.
        if (status == 0) status = ConvertSpaces(kPlSpaceRGB, info->resultSpace, rgb, unused, false);
        if (status != 0) {
          what = "choose in an unknown space";
          break;
        }
        uint8_t start[3], chosen[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) start[i] = uint8_t(std::clamp<int>(rgb[i], 0, 255));
        // The prompt carries its length in the first byte: 4 followed by "Pick" gives those four
        // characters, with no terminator needed.
        const unsigned char* p = info->selectorParameter.prompt;
        const std::string prompt = p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
        // Copied while the lock is held, because m_chooser could be replaced once the lock is
        // released.
        const ColourChooser chooser = m_chooser;
        // A person takes their time: the plug-in's other threads (its preview) go on meanwhile.
        lock.unlock();
        const bool ok = chooser(prompt, start, chosen);
        // The lock is taken again before the result is handled, so the rest of the method and its
        // log entry run under it as on the other paths.
        lock.lock();
        if (!ok) {
          status = kPlErrUserCancelled;
          what = "choose cancelled";
        } else {
          const int16_t answer[4] = {chosen[0], chosen[1], chosen[2], 0};
          status = ConvertSpaces(kPlSpaceRGB, info->resultSpace, answer, c, m_knobs.plainColourMaths);
          what = "choose";
        }
        break;
      }
      if (m_picks.empty() || m_picks.front().cancel) {
        status = kPlErrUserCancelled;
        what = "choose cancelled";
      } else {
        int16_t rgb[4] = {m_picks.front().rgb[0], m_picks.front().rgb[1], m_picks.front().rgb[2], 0};
        status = ConvertSpaces(kPlSpaceRGB, info->resultSpace, rgb, c, m_knobs.plainColourMaths);
        what = "choose";
      }
      // Each request uses up one pick, including a cancelling one and one whose conversion fails,
      // so the queue stays in step with the requests.
      if (!m_picks.empty()) m_picks.pop_front();
      break;
    }
    case kPlColourServicesConvert:
      status = ConvertSpaces(info->sourceSpace, info->resultSpace, info->colorComponents, c,
                             m_knobs.plainColourMaths);
      what = "convert";
      break;
    case kPlColourServicesSample: {
      const Point16* pt = info->selectorParameter.samplePoint;
      // v is the row and h the column. Both are checked against the layer because the sample below
      // is read at exactly that place.
      if (!pt || !m_document || pt->v < 0 || pt->h < 0 || pt->v >= m_document->layer.height ||
          pt->h >= m_document->layer.width) {
        status = kHostErrNoSample;
        what = "sample outside the layer";
        break;
      }
      const Image& layer = m_document->layer;
      int16_t sample[4] = {0, 0, 0, 0};
      for (int p = 0; p < layer.ColourPlanes() && p < 4; ++p) {
        const uint16_t s = layer.planes[size_t(p)].At(pt->h, pt->v);
        // The colour services speak the 8-bit convention of each space.
        sample[p] = static_cast<int16_t>(layer.bits == 16 ? Depth16To8(s) : s);
      }
      // Indexed by the layer's colour kind, so the order has to match the values of that enum; a
      // new kind needs an entry here.
      static const int16_t kSpaceOfKind[] = {kPlSpaceGrey, kPlSpaceRGB, kPlSpaceCMYK, kPlSpaceLab};
      status = ConvertSpaces(kSpaceOfKind[layer.colour], info->resultSpace, sample, c, m_knobs.plainColourMaths);
      what = Format("sample (%d,%d)", pt->v, pt->h);
      break;
    }
    default:
      status = kPlErrParam;
      what = Format("unknown selector %d", info->selector);
      break;
  }
  // On failure the components keep the plug-in's own values, and the log line below then shows
  // those.
  if (status == 0)
    for (int i = 0; i < 4; ++i) info->colorComponents[i] = c[i];
  m_recorder->Log("colour", Format("%s %d->%d (%d,%d,%d,%d) -> %d", what.c_str(), info->sourceSpace,
                                   info->resultSpace, info->colorComponents[0], info->colorComponents[1],
                                   info->colorComponents[2], info->colorComponents[3], status));
  return status;
}

// Every valid call is logged and reports success, whether or not something is drawn. Painting
// needs a platform context as well as the right host version, so without one the call has no
// visible effect.
int16_t FilterHost::DisplayPixels(const PixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                                  void* platformContext) {
  if (!source || !srcRect) {
    m_recorder->Log("display", "refused: no pixel map");
    return kPlErrParam;
  }
  std::string context = "none";
  if (platformContext) context = RectText(static_cast<const PlDisplayContext*>(platformContext)->rect);
  m_recorder->Log("display", Format("bounds %s src %s rowBytes %d dst (%d,%d) context %s", RectText(source->bounds).c_str(),
                                    RectText(*srcRect).c_str(), source->rowBytes, dstRow, dstCol, context.c_str()));
  // From version 12 on the plug-in leaves the drawing of its pictures to the host.
  if (m_knobs.hostMajorVersion >= 12 && platformContext)
    PaintPixelMap(*source, *srcRect, dstRow, dstCol, static_cast<const PlDisplayContext*>(platformContext)->graphicsContext);
  return 0;
}

int FilterHost::LiveActionObjects() const { return m_targetLayer ? m_targetLayer->liveObjects : 0; }
// Suites acquired but not yet given back; 0 as well when no action suite was ever handed out.
int FilterHost::UnreleasedActionSuites() const {
  return m_targetLayer ? m_targetLayer->acquired - m_targetLayer->released : 0;
}

int16_t FilterHost::AcquireSuite(const char* name, int32_t version, const void** suite) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // Cleared first, so every refusal below leaves the caller with null.
  if (suite) *suite = nullptr;
  if (suite && m_knobs.actionSuites) {
    // Created on the first request that could need it and then kept, so its counters add up over
    // all later calls. The suite lookup receives this state, so it must not be replaced while a
    // suite is in use.
    if (!m_targetLayer) m_targetLayer = std::make_unique<TargetLayerState>();
    m_targetLayer->smartObject = m_knobs.smartObject;
    // The action suites are tried first; a name they do not know falls through to the colour space
    // suite.
    if (const void* found = TargetLayerSuite(name, version, m_targetLayer.get())) {
      ++m_targetLayer->acquired;
      *suite = found;
      return 0;
    }
  }
  if (!suite || !name || !m_knobs.colourSpaceSuite || std::strcmp(name, kColorSpaceSuiteName) != 0 ||
      version != kColorSpaceSuiteVersion)
    return kHostErrNoSuchSuite;
  *suite = &kColorSpaceSuite;
  ++m_suiteAcquires;
  return 0;
}

// Mirrors AcquireSuite's lookup and only counts: nothing is freed, and a suite pointer held by the
// plug-in stays usable. Name and version must match those used to acquire it.
int16_t FilterHost::ReleaseSuite(const char* name, int32_t version) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (m_knobs.actionSuites && m_targetLayer && TargetLayerSuite(name, version, m_targetLayer.get())) {
    ++m_targetLayer->released;
    return 0;
  }
  if (!name || std::strcmp(name, kColorSpaceSuiteName) != 0 || version != kColorSpaceSuiteVersion)
    return kHostErrNoSuchSuite;
  ++m_suiteReleases;
  return 0;
}

}  // namespace standin

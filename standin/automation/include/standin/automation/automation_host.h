// The automation side of the stand-in host: the basic suite with the action descriptor,
// reference and control suites, a document model with layers, masks, channels, tools, colours and
// undo, the events a palette plays, the notifier, and the automation plug-in's messages.
//
// The suites' C procs carry no context, so one AutomationHost is active per process (the last one
// constructed, or the one made active). Everything runs on the host's main thread.
//
// Notifications. After each event played at depth 0 (by the user, an action or a script), every
// registered notifier is called with the event, a descriptor of its own that it may change during
// the call, and the dialog option. An event that answered a result descriptor (a filter's) is
// notified with that result, as a recorded action would hold it. Events that a plug-in plays from
// inside one of its own calls (a message, a notifier, a toolkit pass) are not notified: a palette
// that undoes every foreign event while the user paints would otherwise undo its own steps, and
// its own play of a filter would come back to it as the user's run of that filter. The knob
// `notifyNestedPlays` notifies those too. A document the user opens is the current one before
// "Opn " is notified, so a notifier that closes the current document closes the one just opened.
//
// What the recorder holds, one line per entry ("<area> <details>"):
//   message   "SP Interface/Startup -> 0"
//   suite     "acquire <name> v2 -> 0", "release <name> v2 -> 0" (" unacquired" when nothing was held)
//   notifier  "add 'All ' -> 0", "remove 'All ' -> 0"
//   play      "depth 0 'Dplc' {<descriptor>} option 0 -> 0" (then " result {<descriptor>}" when there is one)
//   notify    "'Ntfy' {<descriptor>} option 0"
//   strid     "\"filterFX\" -> 0x70000000"
//   get       "{'null' refr [enum 'capp' 'Ordn' 'Trgt']} -> 0"
//   doc       a snapshot of the current document after each play that succeeded
#ifndef STANDIN_AUTOMATION_AUTOMATION_HOST_H
#define STANDIN_AUTOMATION_AUTOMATION_HOST_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pl/action_abi.h"
#include "standin/descriptor.h"
#include "standin/engine/recorder.h"
#include "standin/image.h"

namespace standin {

// Host status codes of the automation host.
enum : int16_t {
  kAutoErrMissingKey = -30010,    // the key is absent
  kAutoErrWrongType = -30011,     // the item holds another type
  kAutoErrNoSuchObject = -30012,  // no such layer, channel or document
  kAutoErrBadObject = -30019,     // a null or freed descriptor or reference
  kAutoErrFilterFailed = -30020,  // the filter's process ended or broke off during the play
  kAutoErrLimitedGet = -1,        // the Get of the application on a limited host
  kAutoErrRefused = -25920        // merge refused; no mask to select; a mask already present
};

struct AutoLayer {
  std::string name;
  Image pixels;               // the document's depth, colour kind and size, with alpha
  std::optional<Plane> mask;  // 8-bit layer mask, 255 shows the layer
  bool smartObject = false;
};

struct AutoColour {
  double r = 0, g = 0, b = 0;
  bool operator==(const AutoColour& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct AutoDocument {
  std::string name;
  int32_t width = 0, height = 0;
  int bits = 8;                      // 8 or 16, as the picture opened
  PlColourKind colour = kPlColourRGB;  // grey, RGB, CMYK or Lab, as the picture opened
  bool alpha = true;                 // the picture opened with an alpha channel
  std::vector<AutoLayer> layers;  // bottom first
  int target = -1;                // index into layers
  bool maskSelected = false;      // the selected channel: the target's mask, else the composite
  uint32_t tool = 0;              // the class of the selected tool ('PbTl', 'ErTl'), 0 none
  AutoColour foreground{0, 0, 0};
  AutoColour background{255, 255, 255};
  int nextLayerNumber = 1;        // "Layer N" of the next new layer
  std::vector<AutoDocument> undo; // one snapshot per played event, newest last; bounded (PushUndo)
};

// What the application object answers to a Get (the host-limits knob).
struct HostLimits {
  enum Kind { kLimitedKey, kVersion, kFail } kind = kVersion;
  bool limited = false;  // kLimitedKey: the "limited" key's value
  int32_t major = 10;    // kVersion: "HstV" { "VrsM" }
};

struct AutomationKnobs {
  HostLimits hostLimits;
  bool offerHandleSuite = true;
  bool notifyNestedPlays = false;  // notify events played from inside a plug-in call too
  bool refuseMrg2Apply = false;    // "Mrg2" answers -25920
  int16_t addNotifyStatus = 0;     // non-zero: AddNotify fails with it
  // The undo history's bound in bytes of pixels, masks included (the newest snapshot is always kept).
  uint64_t undoBytes = uint64_t(256) << 20;
};

// Runs the filter plug-in's event on a layer: the played descriptor (null when none), the dialog
// option, the layer's pixels (changed in place), and the result descriptor (none when absent).
using FilterRunner =
    std::function<int16_t(const Descriptor* played, int32_t option, Image* layer, std::optional<Descriptor>* result)>;

// A filter that never touches pixels: it answers with the played descriptor's text items and
// 'dRes' = the next of `replies` (the last one repeats).
FilterRunner FakeFilter(std::vector<int32_t> replies);

class AutomationHost {
 public:
  explicit AutomationHost(Recorder* recorder, const AutomationKnobs& knobs = AutomationKnobs());
  ~AutomationHost();  // frees every live descriptor and reference
  AutomationHost(const AutomationHost&) = delete;
  AutomationHost& operator=(const AutomationHost&) = delete;

  void MakeActive();
  static AutomationHost* Active();

  AutomationKnobs& Knobs() { return m_knobs; }
  Recorder* GetRecorder() { return m_recorder; }
  const BasicSuite* Basic() const { return &m_basic; }
  const ActionDescriptorSuite* DescriptorSuite() const;
  const ActionReferenceSuite* ReferenceSuite() const;
  const ActionControlSuite* ControlSuite() const;

  // ---- documents ----
  // Opens a document whose one layer, "Background", holds `image` at its depth and in its colour
  // kind (given an opaque alpha plane when it has none: the document remembers that it had none);
  // it becomes the current document. Every event keeps the document's depth and colour kind.
  AutoDocument& OpenDocument(const Image& image, const std::string& name = "Untitled");
  std::vector<AutoDocument>& Documents() { return m_documents; }
  AutoDocument* Current();
  int CurrentIndex() const { return m_current; }
  // "Background, Layer 1*, Layer 1 copy[mask]" bottom-up: '*' the target, "[mask]" a layer mask,
  // then " | channel mask|composite tool 'PbTl' fg 0,0,0 bg 255,255,255".
  static std::string Describe(const AutoDocument& doc);

  // A stroke of the user's current tool over a rectangle of the current document, clipped to it.
  // A stroke is no action event: it is kept in the undo history but notified to nobody. The
  // paintbrush paints the foreground colour into the target's mask when the mask channel is
  // selected (the red component as the grey level), else into the target's pixels (in the
  // document's depth and colour kind); the eraser makes the target's pixels transparent. False
  // without a document, a target layer or a tool.
  bool UserPaints(int32_t x, int32_t y, int32_t width, int32_t height);
  // The current document as seen: every layer over the ones below, through its alpha and mask,
  // at the document's depth and in its colour kind, with alpha. An empty image without a document.
  Image Composite();
  // The current document as it is saved: the composite, without alpha when the picture it opened
  // had none and it is opaque everywhere. *gainsAlpha tells a composite that keeps an alpha the
  // picture had not (the user made it transparent somewhere). An empty image without a document.
  Image ToSave(bool* gainsAlpha);

  // ---- the filter plug-in's event ----
  void SetFilter(uint32_t eventId, FilterRunner runner);
  uint32_t FilterEvent() const { return m_filterEvent; }

  // ---- events ----
  // Plays an event as the control suite does (the descriptor is copied; null for none).
  int16_t Play(uint32_t event, const Descriptor* descriptor, int32_t option, std::optional<Descriptor>* result = nullptr);
  // Tells every registered notifier about an event the host did not play itself ("Ntfy", "Opn ").
  void Notify(uint32_t event, const Descriptor* descriptor = nullptr, int32_t option = 0);
  // Opens a document as the user would: it becomes current, then "Opn " is notified.
  void UserOpens(const Image& image, const std::string& name);

  // ---- the automation plug-in ----
  void SetPlugin(PlAutomationEntry entry, void* pluginRef = nullptr);
  // Sends one message; the basic suite may be left out to test the entry's checks.
  int32_t SendMessage(const char* caller, const char* selector, int32_t playInfo = 0, bool withBasicSuite = true);
  int32_t Startup() { return SendMessage(kSPInterfaceCaller, kSPStartupSelector); }
  int32_t Shutdown() { return SendMessage(kSPInterfaceCaller, kSPShutdownSelector); }
  int32_t About() { return SendMessage(kSPInterfaceCaller, kSPAboutSelector); }
  int32_t DoIt(int32_t playInfo) { return SendMessage(kEditorCaller, kEditorDoItSelector, playInfo); }
  int NotifierCount() const { return int(m_notifiers.size()); }

  // Marks a call into the plug-in (messages, notifiers, toolkit passes): plays made meanwhile are nested.
  class PluginCall {
   public:
    explicit PluginCall(AutomationHost* host) : m_host(host) { ++m_host->m_pluginDepth; }
    ~PluginCall() { --m_host->m_pluginDepth; }
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;

   private:
    AutomationHost* m_host;
  };

  // ---- accounting ----
  int LiveDescriptors() const { return int(m_descriptors.size()); }
  int LiveReferences() const { return int(m_references.size()); }
  // Acquires minus releases per suite name; releases of suites never held are counted apart.
  std::map<std::string, int> HeldSuites() const { return m_held; }
  int UnacquiredReleases() const { return m_unacquiredReleases; }
  uint32_t StringID(const std::string& id);  // StringIDToTypeID without logging

  // ---- the C procs' bodies (public for the trampolines) ----
  int16_t AcquireSuite(const char* name, int32_t version, const void** suite);
  int16_t ReleaseSuite(const char* name, int32_t version);
  Descriptor* Desc(PlActionDescriptor d);
  Reference* Ref(PlActionReference r);
  PlActionDescriptor NewDescriptor(Descriptor d = Descriptor());
  PlActionReference NewReference(Reference r = Reference());
  int16_t FreeDescriptor(PlActionDescriptor d);
  int16_t FreeReference(PlActionReference r);
  int16_t ControlPlay(PlActionDescriptor* result, uint32_t event, PlActionDescriptor descriptor, int32_t option);
  int16_t ControlGet(PlActionDescriptor* result, PlActionReference reference);
  int16_t StringIDToTypeID(const char* id, uint32_t* type);
  int16_t TypeIDToStringID(uint32_t type, char* id, uint32_t maxLength);
  int16_t AddNotify(void* pluginRef, uint32_t eventClass, PlNotifierProc proc, void* data);
  int16_t RemoveNotify(void* pluginRef, uint32_t eventClass);

 private:
  struct Notifier {
    void* pluginRef;
    uint32_t eventClass;
    PlNotifierProc proc;
    void* data;
  };

  int16_t Execute(uint32_t event, Descriptor* descriptor, int32_t option, std::optional<Descriptor>* result);
  int16_t Get(const Reference& reference, Descriptor* out);
  void Deliver(uint32_t event, Descriptor* descriptor, int32_t option);

  Recorder* m_recorder;
  AutomationKnobs m_knobs;
  BasicSuite m_basic{};
  std::map<std::string, int> m_held;
  int m_unacquiredReleases = 0;
  std::map<PlActionDescriptor, std::unique_ptr<Descriptor>> m_descriptors;
  std::map<PlActionReference, std::unique_ptr<Reference>> m_references;
  std::map<std::string, uint32_t> m_stringIds;
  std::map<uint32_t, std::string> m_typeIds;
  uint32_t m_nextTypeId = 0x70000000u;
  std::vector<Notifier> m_notifiers;
  std::vector<AutoDocument> m_documents;
  int m_current = -1;
  uint32_t m_filterEvent = 0;
  FilterRunner m_filter;
  PlAutomationEntry m_entry = nullptr;
  void* m_pluginRef = nullptr;
  int m_pluginDepth = 0;
  int m_playDepth = 0;
};

// One line of a descriptor's dump: "{'dRes' intg 4; 'p001' TEXT \"...\"}", "null" for none.
std::string OneLineDump(const Descriptor* d);

}  // namespace standin

#endif  // STANDIN_AUTOMATION_AUTOMATION_HOST_H

// What the plug-in's entry asks of the subsystems around it, each behind one seam.
//
// The entry (selectors, final render, About) is complete on its own; the filter registry, the
// filter object of a filter instance, the main dialog, the warning box and the about window come
// with their own subsystems. Each is reached through exactly one function or interface here, and
// those subsystems fill it in:
//   - CreateEntryRegistry: the filter registry of one Start or About call (the module's filter
//     registry and the filter objects of its instances; tests may put their own in its place);
//   - RunMainDialogWindow: the main dialog, shown modally, answering its end code;
//   - ShowMessageDialogWindow: the warning box, answering its end code (5113: closed with the
//     do-not-show-again choice ticked);
//   - ShowAboutWindow: the about window, shown modally.
// Until a subsystem installs its function, the default stands in (see each declaration).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/string.h>

#include "FilterGeometry.h"
#include "pl/filter_abi.h"

class ColourConverter;
class DynamicParametersHostIPM;
class ControlPointTypeMap;
class IPMFilterRegistry;
class wxWindow;

// Run codes: the dialog's end code, the run block's run code and the value Finish writes.
enum RunCode : int32_t {
  kRunApply = 5100,
  kRunCancel = 5101,
  kRunBrush = 5102,
  kRunSeparateLayer = 5103,
  kRunApplied = 5104,
  kRunAppliedBrush = 5105,
  kRunAppliedSeparateLayer = 5106
};

// The end code of a warning closed with the do-not-show-again choice ticked.
constexpr int kMessageDoNotShowAgain = 5113;

// What the final render asks of the selected filter's filter object, in the filter object's own
// terms. Filter data stays opaque here: the filter object makes it and takes it back.
class RenderFilterObject {
 public:
  virtual ~RenderFilterObject() = default;
  virtual tavRect GetSourceRect(const tavRect* request, int factor) = 0;
  virtual int ChoosePlaneLayout(int proposed) = 0;
  virtual bool SupportsImageMode(int mode) = 0;
  virtual int GetImageMode() const = 0;
  // The preprocessing pass: a host-image buffer of region at 1/scale in layout and the record's
  // image mode, averaged from full-resolution host tiles by the buffer itself; when converter is
  // given, with a second representation in the filter object's working mode. Then the filter
  // object's Preprocess. False when the host could not deliver the region (nothing preprocessed).
  virtual bool PreprocessHostRegion(FilterRecord* record, const tavRect& region, int scale, int layout,
                                    ColourConverter* converter) = 0;
  virtual void* CreateFilterData(int scale) = 0;
  virtual void DeleteFilterData(void* data) = 0;
  // The render's notification with its filter data and no buffer.
  virtual void NotifyBuffer(void* data) = 0;
  virtual int FilterBlock(int factor, const tavRect* srcRect, int srcColumnStep, int srcRowStride,
                          int srcPlaneDistance, void* srcData, const tavRect* dstRect, int dstColumnStep,
                          int dstRowStride, int dstPlaneDistance, void* dstData, void* data) = 0;
};

// The filter registry of one Start or About call.
class EntryRegistry {
 public:
  virtual ~EntryRegistry() = default;
  virtual bool LoadFilterList(const wxString& path) = 0;
  virtual void SetLocalizationPrefix(const wxString& prefix) = 0;
  // 0 when the filters could be loaded.
  virtual int Load(const wxString& path, bool useModule) = 0;
  // The filter object of id, made on first use and owned by the registry; null for no such filter.
  virtual RenderFilterObject* GetFilterObject(const wxString& id) = 0;
  // The filter's control-point types by name, which the dialog fills; null for no such filter.
  virtual ControlPointTypeMap* GetControlPointTypes(const wxString&) { return nullptr; }
  virtual wxString GetProductCode() = 0;
  // The module's filter registry behind this one, which the main dialog works on; null for a
  // registry without one (the dialog cannot be shown over it).
  virtual IPMFilterRegistry* GetFilterRegistry() { return nullptr; }
};

struct EntryRegistryArgs {
  FilterRecord* record = nullptr;
  DynamicParametersHostIPM* store = nullptr;
  tavSize imageSize{0, 0};
  tavRect filterRect{0, 0, 0, 0};
  int imageMode = 0;
};

using EntryRegistryFactory = std::function<std::unique_ptr<EntryRegistry>(const EntryRegistryArgs&)>;
// Replaces the registry the entry makes (tests); null restores the filter registry of the module.
void SetEntryRegistryFactory(EntryRegistryFactory factory);
// The filter registry over the module's filters, with their filter objects.
std::unique_ptr<EntryRegistry> CreateFilterRegistry(const EntryRegistryArgs& args);
std::unique_ptr<EntryRegistry> CreateEntryRegistry(const EntryRegistryArgs& args);

// The main dialog over the store, the record and the registry; answers its end code.
// Default: the main dialog (VUROzizDialog), shown modally; over a registry without the module's
// filter registry (a test's own) it cannot be shown, and the answer is 5100 as if OK were pressed.
// Tests may put their own in its place.
using MainDialogWindowFn = std::function<int(wxWindow* parent, DynamicParametersHostIPM* store,
                                             FilterRecord* record, EntryRegistry* registry)>;
void SetMainDialogWindow(MainDialogWindowFn fn);
int RunMainDialogWindow(wxWindow* parent, DynamicParametersHostIPM* store, FilterRecord* record,
                        EntryRegistry* registry);

// The warning box; style 1 adds the do-not-show-again choice. Answers its end code.
// Default: the kit's message box (MessageDialog), shown modally; in a toolkit started without
// windows, "title: message" on standard error and OK. Tests may put their own in its place.
using MessageDialogWindowFn =
    std::function<int(wxWindow* parent, const wxString& title, const wxString& message, int style)>;
void SetMessageDialogWindow(MessageDialogWindowFn fn);
int ShowMessageDialogWindow(wxWindow* parent, const wxString& title, const wxString& message, int style);

// Everything the about window shows.
struct AboutWindowInfo {
  wxBitmap bitmaps[3];  // left logo, right logo, centre picture
  wxString versionText;
  wxString pluginFolder;
  wxString localizationPrefix;
  wxString productCode;  // the product's constant
  wxString moduleCode;   // the registry's answer
  wxString productName;
};
// Default: the about window (SplashScreen) with bitmaps[0] as its left logo, bitmaps[1] as its
// right logo and bitmaps[2] as its centre picture, shown modally; tests may put their own in its
// place.
using AboutWindowFn = std::function<void(const AboutWindowInfo& info)>;
void SetAboutWindow(AboutWindowFn fn);
void ShowAboutWindow(const AboutWindowInfo& info);

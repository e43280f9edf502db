// The entry's registry over the filter registry: filter objects of filter instances, made on first
// use, with the render's preprocessing pass over the host's own pixels.
#include <map>
#include <memory>

#include "DynamicParametersHostIPM.h"
#include "EntryServices.h"
#include "HostRegionPixels.h"
#include "IPMFilterObject.h"
#include "IPMFilterRegistry.h"

namespace {

// Adapts an IPMFilterObject to the render's interface, mostly by plain forwarding. Per-buffer data
// crosses that interface as void*, so NotifyBuffer, FilterBlock and DeleteFilterData cast it back
// to FilterData and must be given only what CreateFilterData returned.
class IPMRenderFilterObject : public RenderFilterObject {
 public:
  explicit IPMRenderFilterObject(std::unique_ptr<IPMFilterObject> object) : object_(std::move(object)) {}
  tavRect GetSourceRect(const tavRect* request, int factor) override { return object_->GetSourceRect(request, factor); }
  int ChoosePlaneLayout(int proposed) override { return object_->ChoosePlaneLayout(proposed); }
  bool SupportsImageMode(int mode) override { return object_->SupportsImageMode(mode); }
  int GetImageMode() const override { return object_->GetImageMode(); }
  // Reads the region from the host into a local HostRegionPixels and runs the filter's
  // preprocessing on it. The pixels live only for this call. A failed Fill gives -1 before the
  // filter sees anything; otherwise the filter's own result is passed on.
  int PreprocessHostRegion(FilterRecord* record, const tavRect& region, int scale, int,
                           RenderColourConverter* converter) override {
    HostRegionPixels pixels(region, scale, record);
    if (!pixels.Fill(converter)) return -1;
    return object_->Preprocess(&pixels, 0);
  }
  void* CreateFilterData(int scale) override { return object_->CreateFilterData(scale); }
  // The cast must come before the delete: deleting through void* is undefined and would run no
  // destructor.
  void DeleteFilterData(void* data) override { delete static_cast<FilterData*>(data); }
  void NotifyBuffer(void* data) override { object_->NotifyBuffer(static_cast<FilterData*>(data), nullptr); }
  int FilterBlock(int factor, const tavRect* srcRect, int srcColumnStep, int srcRowStride, int srcPlaneDistance,
                  void* srcData, const tavRect* dstRect, int dstColumnStep, int dstRowStride, int dstPlaneDistance,
                  void* dstData, void* data) override {
    return object_->FilterBlock(factor, srcRect, srcColumnStep, srcRowStride, srcPlaneDistance, srcData, dstRect,
                                dstColumnStep, dstRowStride, dstPlaneDistance, dstData, static_cast<FilterData*>(data));
  }

 private:
  std::unique_ptr<IPMFilterObject> object_;
};

class IPMEntryRegistry : public EntryRegistry {
 public:
  // The registry gets the addresses of the size and rectangle in args_, not in the caller's args,
  // so they stay valid for as long as this object does.
  explicit IPMEntryRegistry(const EntryRegistryArgs& args)
      : args_(args),
        registry_(args.record, args.store, &args_.imageSize, &args_.filterRect, args.imageMode) {}
  ~IPMEntryRegistry() override { objects_.clear(); }  // before the instances they run

  bool LoadFilterList(const wxString& path) override { return registry_.LoadFilterList(path); }
  void SetLocalizationPrefix(const wxString& prefix) override { registry_.SetLocalizationPrefix(prefix); }
  int Load(const wxString& path, bool useModule) override { return registry_.Load(path, useModule); }
  // The map keeps ownership, so the returned pointer is good until the registry is destroyed, and
  // a repeated id yields the same object. An id without an instance gives null and is not
  // remembered, so the next request asks again.
  RenderFilterObject* GetFilterObject(const wxString& id) override {
    auto it = objects_.find(id);
    if (it != objects_.end()) return it->second.get();
    _ipmEntryInstance* instance = registry_.GetFilterInstance(id);
    if (!instance) return nullptr;
    auto object = std::make_unique<IPMFilterObject>(instance, args_.store, &args_.imageSize, &args_.filterRect,
                                                    IPMFilterObject::WorkingModeFor(args_.imageMode), id);
    auto& slot = objects_[id];
    slot = std::make_unique<IPMRenderFilterObject>(std::move(object));
    return slot.get();
  }
  wxString GetProductCode() override { return registry_.GetProductCode(); }

 private:
  // Must stay declared before registry_: members are built in this order, and registry_ is
  // constructed from pointers into this one.
  EntryRegistryArgs args_;
  IPMFilterRegistry registry_;
  std::map<wxString, std::unique_ptr<IPMRenderFilterObject>> objects_;
};

}  // namespace

std::unique_ptr<EntryRegistry> CreateFilterRegistry(const EntryRegistryArgs& args) {
  return std::make_unique<IPMEntryRegistry>(args);
}

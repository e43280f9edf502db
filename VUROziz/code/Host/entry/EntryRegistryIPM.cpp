// The entry's registry over the filter registry: the registry makes and owns the filter objects of
// the filter instances; here they are seen as the render sees them, with the render's
// preprocessing pass over a host-image buffer.
#include <map>
#include <memory>

#include "EntryServices.h"
#include "FinalRender.h"
#include "IPMFilterObject.h"
#include "IPMFilterRegistry.h"
#include "PreviewBufferPS.h"

// Builds the reduced host-image buffer on the stack, fills it and hands it to the object's
// Preprocess, so the buffer lives only for this call and the object must not keep its address. A
// null object or record answers false, the same as a failed read.
bool PreprocessReducedCopy(FilterObjectPreview* object, FilterRecord* record, const tavRect& region, int scale,
                           int layout, ColourConverter* converter) {
  if (!object || !record) return false;
  PreviewBufferPS buffer(wxRect(region.x, region.y, region.w, region.h), scale, layout, record->imageMode, record,
                         true);
  // The conversion mode is set before the update starts, so the recompute already knows that a
  // second representation is wanted.
  if (converter) buffer.SetConversionMode(object->GetImageMode(), converter);
  buffer.StartUpdate();
  // After a failed recompute the object's Preprocess is not called, so its state is never derived
  // from an incomplete picture.
  if (!buffer.Recompute()) return false;
  object->Preprocess(&buffer, 0);
  return true;
}

namespace {

// Adapter that forwards the render's calls to one filter object. Filter data crosses this
// interface as void pointers, which are cast back to FilterData here.
class IPMRenderFilterObject : public RenderFilterObject {
 public:
  explicit IPMRenderFilterObject(IPMFilterObject* object) : object_(object) {}
  tavRect GetSourceRect(const tavRect* request, int factor) override { return object_->GetSourceRect(request, factor); }
  int ChoosePlaneLayout(int proposed) override { return object_->ChoosePlaneLayout(proposed); }
  bool SupportsImageMode(int mode) override { return object_->SupportsImageMode(mode); }
  int GetImageMode() const override { return object_->GetImageMode(); }
  bool PreprocessHostRegion(FilterRecord* record, const tavRect& region, int scale, int layout,
                            ColourConverter* converter) override {
    return PreprocessReducedCopy(object_, record, region, scale, layout, converter);
  }
  void* CreateFilterData(int scale) override { return object_->CreateFilterData(scale); }
  // The cast is needed because deleting through a void pointer would run no destructor. The
  // pointer must come from CreateFilterData.
  void DeleteFilterData(void* data) override { delete static_cast<FilterData*>(data); }
  void NotifyBuffer(void* data) override { object_->NotifyBuffer(static_cast<FilterData*>(data), nullptr); }
  int FilterBlock(int factor, const tavRect* srcRect, int srcColumnStep, int srcRowStride, int srcPlaneDistance,
                  void* srcData, const tavRect* dstRect, int dstColumnStep, int dstRowStride, int dstPlaneDistance,
                  void* dstData, void* data) override {
    return object_->FilterBlock(factor, srcRect, srcColumnStep, srcRowStride, srcPlaneDistance, srcData, dstRect,
                                dstColumnStep, dstRowStride, dstPlaneDistance, dstData, static_cast<FilterData*>(data));
  }

 private:
  IPMFilterObject* object_;  // the registry's
};

// Owns the filter registry together with one adapter per filter id that has been asked for.
class IPMEntryRegistry : public EntryRegistry {
 public:
  // The registry gets the addresses of the size and rectangle inside args_, this object's own
  // copy, so the caller's args may go away after construction. The object must stay where it was
  // built, or those addresses would no longer point into it.
  explicit IPMEntryRegistry(const EntryRegistryArgs& args)
      : args_(args),
        registry_(args.record, args.store, &args_.imageSize, &args_.filterRect, args.imageMode) {}

  bool LoadFilterList(const wxString& path) override { return registry_.LoadFilterList(path); }
  void SetLocalizationPrefix(const wxString& prefix) override { registry_.SetLocalizationPrefix(prefix); }
  // Adapters handed out earlier by GetFilterObject are destroyed here, so callers must ask for
  // them again after a Load.
  int Load(const wxString& path, bool useModule) override {
    objects_.clear();  // the registry releases the filter objects they show
    return registry_.Load(path, useModule);
  }
  RenderFilterObject* GetFilterObject(const wxString& id) override {
    auto it = objects_.find(id);
    if (it != objects_.end()) return it->second.get();
    IPMFilterObject* object = registry_.GetFilterObject(id);
    if (object == nullptr) return nullptr;
    // The map entry is made only once the registry has found the filter, so an unknown id leaves
    // no null adapter behind for the next lookup to return.
    auto& slot = objects_[id];
    slot = std::make_unique<IPMRenderFilterObject>(object);
    return slot.get();
  }
  ControlPointTypeMap* GetControlPointTypes(const wxString& id) override { return registry_.GetControlPointTypes(id); }
  wxString GetProductCode() override { return registry_.GetProductCode(); }
  IPMFilterRegistry* GetFilterRegistry() override { return &registry_; }

 private:
  // Member order matters: args_ is built before registry_, which takes addresses inside it, and
  // objects_ is destroyed before the registry whose filter objects it points to.
  EntryRegistryArgs args_;
  IPMFilterRegistry registry_;
  // Views of the registry's filter objects, dropped with them.
  std::map<wxString, std::unique_ptr<IPMRenderFilterObject>> objects_;
};

}  // namespace

std::unique_ptr<EntryRegistry> CreateFilterRegistry(const EntryRegistryArgs& args) {
  return std::make_unique<IPMEntryRegistry>(args);
}

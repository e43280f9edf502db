// A filter object and a registry made for the entry's tests: "test::Invert" (max - value on every
// RGB plane) and "test::Copy", working in planar RGB at the host's depth, recording what the
// render asks of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EntryServices.h"

namespace entry_test {

// Stands in for real filters so that the entry's render can be tested on both its pixels and its
// calls. InstallTestRegistry makes the entry build a TestRegistry, which creates filter objects by
// id on first request and keeps them. Each object computes real samples in FilterBlock and notes
// what it was asked in a FilterLog. Registries and objects share that one log through a plain
// pointer, so the test must keep it alive longer than the registries.
struct FilterLog {
  std::vector<tavRect> preprocessRegions;
  std::vector<int> preprocessScales;
  std::vector<bool> preprocessConverted;
  std::vector<tavRect> tiles;
  std::vector<tavRect> sources;
  std::vector<int> columnSteps;  // of the source block handed to the filter
  std::vector<bool> aligned;     // both data pointers on 16-byte boundaries
  int dataMade = 0, dataDeleted = 0, notified = 0;
  int failAtTile = 0;  // FilterBlock answers 1 at this tile (1-based); 0 never
};

// One class serves three ids: invert_ and margin_ choose the arithmetic. With margin 0 the mean
// covers a single pixel, so without invert_ the block is a plain copy.
class TestFilterObject : public RenderFilterObject {
 public:
  // margin > 0: a box mean over (2 margin + 1)^2 pixels of the source, which reaches margin pixels
  // around each tile (positions outside the source block repeat its edge).
  TestFilterObject(bool invert, int hostMode, FilterLog* log, int margin = 0)
      : invert_(invert), hostMode_(hostMode), log_(log), margin_(margin) {}

  // Left and top stop at 0, while right and bottom are not cut, as the object does not know the
  // image size. The width is measured from the clamped left edge: margin 3 with x = 1, w = 10
  // gives x = 0, w = 1 + 10 + 3 - 0 = 14.
  tavRect GetSourceRect(const tavRect* request, int factor) override {
    if (factor == 1 && margin_ > 0) {
      const int x = std::max(0, request->x - margin_), y = std::max(0, request->y - margin_);
      return tavRect{x, y, request->x + request->w + margin_ - x, request->y + request->h + margin_ - y};
    }
    if (factor == 1) return *request;
    // At a reduced scale the margin is dropped. The origin rounds down and the size rounds up: a
    // width of 10 at factor 4 becomes 3.
    return tavRect{request->x / factor, request->y / factor, (request->w + factor - 1) / factor,
                   (request->h + factor - 1) / factor};
  }
  int ChoosePlaneLayout(int) override { return 5; }
  bool SupportsImageMode(int mode) override { return mode == kPlModeRGB8 || mode == kPlModeRGB16; }
  int GetImageMode() const override {
    // Depends on the 16-bit modes lying in one run from grey to CMYK; a mode outside that run is
    // treated as 8-bit.
    return (hostMode_ >= kPlModeGrey16 && hostMode_ <= kPlModeCMYK16) ? kPlModeRGB16 : kPlModeRGB8;
  }
  bool PreprocessHostRegion(FilterRecord*, const tavRect& region, int scale, int,
                            ColourConverter* converter) override {
    log_->preprocessRegions.push_back(region);
    log_->preprocessScales.push_back(scale);
    // Only the presence of a converter is noted, so the log holds no pointer into the render's
    // data.
    log_->preprocessConverted.push_back(converter != nullptr);
    return true;
  }
  void* CreateFilterData(int scale) override {
    ++log_->dataMade;
    // A heap int gives each creation something that DeleteFilterData must release with the same
    // type; the two counters show whether the calls balance.
    return new int(scale);
  }
  void DeleteFilterData(void* data) override {
    ++log_->dataDeleted;
    delete static_cast<int*>(data);
  }
  void NotifyBuffer(void*) override { ++log_->notified; }
  int FilterBlock(int, const tavRect* srcRect, int srcColumnStep, int srcRowStride, int srcPlaneDistance,
                  void* srcData, const tavRect* dstRect, int dstColumnStep, int dstRowStride, int dstPlaneDistance,
                  void* dstData, void*) override {
    // Logged before the failure check, so a failing tile is recorded too and the list's size is
    // its 1-based number. The count runs on across objects that share the log.
    log_->tiles.push_back(*dstRect);
    log_->sources.push_back(*srcRect);
    log_->columnSteps.push_back(srcColumnStep);
    log_->aligned.push_back(reinterpret_cast<uintptr_t>(srcData) % 16 == 0 &&
                            reinterpret_cast<uintptr_t>(dstData) % 16 == 0);
    if (log_->failAtTile == int(log_->tiles.size())) return 1;
    const bool deep = GetImageMode() == kPlModeRGB16;
    const int bpc = deep ? 2 : 1;
    // White at 16 bits is 32768, so inverting 32768 gives 0 and inverting 0 gives 32768.
    const uint32_t max = deep ? 32768 : 255;
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < dstRect->h; ++y)
        for (int x = 0; x < dstRect->w; ++x) {
          // Both rectangles share one coordinate system: a tile at x = 10 with a source block
          // starting at 7 reads its first pixel from column 3 of the block.
          const int sx = dstRect->x - srcRect->x + x, sy = dstRect->y - srcRect->y + y;
          auto at = [&](int cx, int cy) {
            cx = std::clamp(cx, 0, srcRect->w - 1);
            cy = std::clamp(cy, 0, srcRect->h - 1);
            // Strides and plane distance count bytes, so the address is built on a byte pointer
            // and a 16-bit sample is fetched with memcpy.
            const uint8_t* s = static_cast<const uint8_t*>(srcData) + int64_t(p) * srcPlaneDistance +
                               int64_t(cy) * srcRowStride + int64_t(cx) * srcColumnStep;
            if (bpc == 1) return uint32_t(*s);
            uint16_t t;
            std::memcpy(&t, s, 2);
            return uint32_t(t);
          };
          uint8_t* d = static_cast<uint8_t*>(dstData) + int64_t(p) * dstPlaneDistance + int64_t(y) * dstRowStride +
                       int64_t(x) * dstColumnStep;
          uint32_t v = 0;
          for (int j = -margin_; j <= margin_; ++j)
            for (int i = -margin_; i <= margin_; ++i) v += at(sx + i, sy + j);
          // The sum fits 32 bits: margin 3 adds 49 samples, at most 49 * 32768 = 1605632 for
          // samples up to white. The division drops the fraction.
          v /= uint32_t((2 * margin_ + 1) * (2 * margin_ + 1));
          if (invert_) v = max - v;
          if (bpc == 1) {
            *d = uint8_t(v);
          } else {
            const uint16_t t = uint16_t(v);
            std::memcpy(d, &t, 2);
          }
        }
    return 0;
  }

 private:
  bool invert_;
  int hostMode_;
  FilterLog* log_;
  int margin_;
};

class TestRegistry : public EntryRegistry {
 public:
  // loadResult is what Load answers when the module is used; without the module Load answers 0.
  TestRegistry(int hostMode, FilterLog* log, int loadResult) : hostMode_(hostMode), log_(log), loadResult_(loadResult) {}
  bool LoadFilterList(const wxString&) override { return false; }
  void SetLocalizationPrefix(const wxString& prefix) override { prefix_ = prefix; }
  int Load(const wxString&, bool useModule) override { return useModule ? loadResult_ : 0; }
  RenderFilterObject* GetFilterObject(const wxString& id) override {
    auto it = objects_.find(id.ToStdString());
    // The map owns the objects, so a repeated id gets the same pointer, valid as long as the
    // registry lives.
    if (it != objects_.end()) return it->second.get();
    if (id != "test::Invert" && id != "test::Copy" && id != "test::Box") return nullptr;
    auto& slot = objects_[id.ToStdString()];
    slot = std::make_unique<TestFilterObject>(id == "test::Invert", hostMode_, log_, id == "test::Box" ? 3 : 0);
    return slot.get();
  }
  wxString GetProductCode() override { return "8263"; }

 private:
  int hostMode_;
  FilterLog* log_;
  int loadResult_;
  wxString prefix_;
  std::map<std::string, std::unique_ptr<TestFilterObject>> objects_;
};

// Installs the test registry as the entry's registry; every registry made logs into log.
inline void InstallTestRegistry(FilterLog* log, int loadResult = 0) {
  // The log pointer and result are captured by value because the factory runs after this function
  // has returned.
  SetEntryRegistryFactory([log, loadResult](const EntryRegistryArgs& args) {
    return std::unique_ptr<EntryRegistry>(new TestRegistry(args.imageMode, log, loadResult));
  });
}

}  // namespace entry_test

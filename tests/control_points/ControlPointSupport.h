// Helpers of the control-point suites: a view at a given scale, a listener that writes down what
// a list tells, and a value-slider type of known range.
#pragma once

#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "ControlPointType.h"
#include "PreviewChildObject.h"

namespace cptest {

// The whole image visible from (0, 0) at num : denom, no scroll offset.
inline PreviewViewInfo View(int visibleWidth, int visibleHeight, int num = 1, int denom = 1, long flags = 0) {
  PreviewViewInfo v{};
  v.imageWidth = v.visibleWidth = visibleWidth;
  v.imageHeight = v.visibleHeight = visibleHeight;
  v.scaleNum = num;
  v.scaleDenom = denom;
  v.displayFactor = 1.0;
  v.flags = flags;
  return v;
}

struct Told {
  int code = 0;
  bool apply = false;  // code 1
  std::string name;    // code 7
  double value = 0.0;  // code 7
  wxRect area;
  PreviewChildObject* object = nullptr;
};

class ListRecorder : public PreviewUpdateListener {
 public:
  explicit ListRecorder(PreviewChildObjectList* list) : list_(list) { list_->AddListener(this); }
  ~ListRecorder() override { list_->RemoveListener(this); }
  void Update(PreviewChildObjectList*, PreviewChildEvent* event, PreviewChildObject* object, wxRect area) override {
    Told t;
    t.code = event->GetCode();
    t.area = area;
    t.object = object;
    if (auto* u = dynamic_cast<PreviewChildEventUpdate*>(event)) t.apply = u->GetApply();
    if (auto* v = dynamic_cast<PreviewChildEventUpdateVal*>(event)) {
      t.name = v->GetName().ToStdString();
      t.value = v->GetValue();
    }
    told.push_back(t);
  }
  std::vector<int> Codes() const {
    std::vector<int> out;
    for (const Told& t : told) out.push_back(t.code);
    return out;
  }
  std::vector<Told> told;

 private:
  PreviewChildObjectList* list_;
};

}  // namespace cptest

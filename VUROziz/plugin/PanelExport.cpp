// Writes the panel description of every built-in filter into the bundle's resources, one file
// per class ("<folder>/<class id with :: as .>.xml"), so that a host can learn the filters'
// parameter ranges from the bundle without loading it or calling more than its entry.
//
// Usage: tav_panel_export FOLDER
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "ipmFilter.h"
#include "ipmModule.h"
#include "tavHost.h"

namespace {

// A host record whose store keeps nothing: the filters are made only to hand out their panels.
// Every read answers "no such parameter" (16), every write succeeds.
template <typename F>
struct Stub;
template <typename... A>
struct Stub<int (*)(_tavHost*, A...)> {
  static int Get(_tavHost*, A...) { return 16; }
  static int Set(_tavHost*, A...) { return 0; }
};
#define TAV_STUB(suite, field, kind) suite.field = &Stub<decltype(suite.field)>::kind

bool Cancel(_tavHost*) { return false; }

std::string FileName(const std::string& classId) {
  std::string name;
  for (size_t i = 0; i < classId.size(); ++i) {
    if (classId.compare(i, 2, "::") == 0) {
      name += '.';
      ++i;
    } else {
      name += classId[i];
    }
  }
  return name + ".xml";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tav_panel_export FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "tav_panel_export: cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
    return 1;
  }
  tavParameterSuite params{};
  params.version = 1;
  TAV_STUB(params, getIntParameter, Get);
  TAV_STUB(params, setIntParameter, Set);
  TAV_STUB(params, getDoubleParameter, Get);
  TAV_STUB(params, setDoubleParameter, Set);
  TAV_STUB(params, getBoolParameter, Get);
  TAV_STUB(params, setBoolParameter, Set);
  TAV_STUB(params, getColorParameter, Get);
  TAV_STUB(params, setColorParameter, Set);
  TAV_STUB(params, getPointParameter, Get);
  TAV_STUB(params, setPointParameter, Set);
  TAV_STUB(params, getCurveParameter, Get);
  TAV_STUB(params, setCurveParameter, Set);
  TAV_STUB(params, getHistogramParameter, Get);
  TAV_STUB(params, setHistogramParameter, Set);
  TAV_STUB(params, getLUTParameter, Get);
  TAV_STUB(params, setLUTParameter, Set);
  TAV_STUB(params, getBitmapHandleParameter, Get);
  TAV_STUB(params, setBitmapHandleParameter, Set);
  TAV_STUB(params, getStringParameter, Get);
  TAV_STUB(params, setStringParameter, Set);
  TAV_STUB(params, getBeaconHandleParameter, Get);
  TAV_STUB(params, setBeaconHandleParameter, Set);
  TAV_STUB(params, getBinaryParameter, Get);
  TAV_STUB(params, setBinaryParameter, Set);
  TAV_STUB(params, getImageInfoData, Get);
  TAV_STUB(params, getStringArrayParameter, Get);
  TAV_STUB(params, setStringArrayParameter, Set);
  TAV_STUB(params, removeParameter, Set);
  tavImageSuite images{};
  images.version = 1;
  _tavHost host{};
  host.version = 1;
  host.hostId = kTavBuiltInHostId;
  host.cancel = &Cancel;
  host.parameterSuite = &params;
  host.imageSuite = &images;

  int written = 0;
  for (const ipmFilterNode* node = ipmGetModuleInfo()->filters; node; node = node->next) {
    std::unique_ptr<ipmFilter> filter(node->factory(&host));
    IPM_CALL_GETUIDESCRIPTION call{nullptr};
    if (!filter || filter->GetUIDescription(&call) != 0 || !call.text) {
      std::fprintf(stderr, "tav_panel_export: %s gave no panel description\n", node->classId);
      return 1;
    }
    const std::string path = folder + "/" + FileName(node->classId);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << call.text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "tav_panel_export: cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  return written > 0 ? 0 : 1;
}

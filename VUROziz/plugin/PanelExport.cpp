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
int GetInt(_tavHost*, const char*, int*) { return 16; }
int SetInt(_tavHost*, const char*, int) { return 0; }
int GetColor(_tavHost*, const char*, tavColor*) { return 16; }
int SetColor(_tavHost*, const char*, const tavColor*) { return 0; }
int GetPoint(_tavHost*, const char*, tavPoint*) { return 16; }
int SetPoint(_tavHost*, const char*, const tavPoint*) { return 0; }
int GetImageInfo(_tavHost*, tavImageInfo*) { return 0; }
int SetString(_tavHost*, const char*, const char*) { return 0; }
int SetBitmap(_tavHost*, const char*, const _tavBitmapHandle*) { return 0; }
int SetHistogram(_tavHost*, const char*, _tavHistogram*) { return 0; }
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
  params.getIntParameter = &GetInt;
  params.setIntParameter = &SetInt;
  params.getColorParameter = &GetColor;
  params.setColorParameter = &SetColor;
  params.getPointParameter = &GetPoint;
  params.setPointParameter = &SetPoint;
  params.getImageInfoData = &GetImageInfo;
  params.setStringParameter = &SetString;
  params.setBitmapHandleParameter = &SetBitmap;
  params.setHistogramParameter = &SetHistogram;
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

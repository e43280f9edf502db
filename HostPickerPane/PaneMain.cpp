// The bundle's entry: the installer runner asks it for the page.
#include <exception>

#include "HostPickerPane.h"
#include "pl/bundle.h"

namespace {
constexpr const char* kIdentifier = "com.tavsoftware.HostPickerPane";
}

extern "C" __attribute__((visibility("default"))) pl::InstallerPane* PlCreateInstallerPane(const pl::PaneHost* host) {
  try {
    if (host && host->version < pl::kPaneHostVersion) return nullptr;
    pl::BundleStandardPaths paths(kIdentifier);
    return new HostPickerPane(host, paths.GetResourcesDir());
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The str values a run would hand the plug-in from a file (a state, a descriptor): checked before
// the run that the plug-in would keep each as it is stored.
#ifndef TAVHOST_STORED_TEXTS_H
#define TAVHOST_STORED_TEXTS_H

#include <string>

#include "standin/descriptor.h"
#include "standin/state_file.h"

namespace tavhost {

// Each throws standin::DataError naming the file and the parameter at the first str value that is
// not UTF-8 text or that a NUL byte cuts short.
void CheckStoredTexts(const standin::HostState& state, const std::string& file);
void CheckDescriptorTexts(const standin::Descriptor& descriptor, const std::string& file);

}  // namespace tavhost

#endif

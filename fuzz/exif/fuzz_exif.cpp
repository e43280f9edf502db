// Any bytes as an EXIF block: the walk must end and stay inside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ExifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that any read past the end is caught.
    std::vector<uint8_t> block(data, data + size);
    for (int tag : {272, 34855, 34665, 0}) {
        GetExifTagText(block.data(), block.size(), tag);
    }
    return 0;
}

/*
 * Asks the host for document properties through its callback tables and turns them into text. Both
 * the title and the EXIF lookups go through WithComplexProperty, which checks the tables, fetches
 * and locks a handle, lends its bytes to a callback and releases the handle. The bytes are valid
 * only during that callback, so each caller converts them to its own string there. GetDocumentInfo
 * combines these lookups for the outputs the caller wants.
 */
#include "DocumentInfo.h"

#include <string>
#include <vector>

#include "ExifReader.h"

namespace {

// The version and count must match exactly before the procedure pointer is relied on.
bool PropertyProcsUsable(const FilterRecord* record) {
    const PropertyProcs* procs = record->propertyProcs;
    return procs && procs->propertyProcsVersion == PL_PROPERTY_PROCS_VERSION &&
           procs->numPropertyProcs == PL_PROPERTY_PROCS_COUNT && procs->getPropertyProc;
}

bool HandleProcsUsable(const FilterRecord* record) {
    const HandleProcs* procs = record->handleProcs;
    return procs && procs->handleProcsVersion == PL_HANDLE_PROCS_VERSION &&
           procs->numHandleProcs == PL_HANDLE_PROCS_COUNT && procs->getSizeProc && procs->lockProc &&
           procs->unlockProc && procs->disposeProc;
}

// Gets a complex '8BIM' property and hands its bytes to use; the handle is always given back.
template <class Use>
bool WithComplexProperty(FilterRecord* record, uint32_t key, Use use) {
    if (!record || !PropertyProcsUsable(record) || !HandleProcsUsable(record)) {
        return false;
    }
    intptr_t simple = 0;
    Handle handle = nullptr;
    // On an error or a null handle there is nothing to release, so this return skips the dispose
    // below.
    if (record->propertyProcs->getPropertyProc(PL_HOST_SIGNATURE, key, 0, &simple, &handle) != kPlNoErr || !handle) {
        return false;
    }
    const HandleProcs* procs = record->handleProcs;
    const int32_t size = procs->getSizeProc(handle);
    const auto* bytes = static_cast<const uint8_t*>(procs->lockProc(handle, true));
    bool used = false;
    // A failed lock skips both the callback and the unlock, but the handle is still disposed of
    // and the result is false.
    if (bytes) {
        use(bytes, size > 0 ? static_cast<size_t>(size) : 0);
        used = true;
        procs->unlockProc(handle);
    }
    procs->disposeProc(handle);
    return used;
}

}  // namespace

// AfterLast returns the whole string when the separator is absent, so a bare name passes through.
// "a/b\c.tif" becomes "b\c.tif", then "c.tif".
wxString FileNameFromTitle(const wxString& title) {
    wxString name = title.AfterLast('/');
    return name.AfterLast('\\');
}

bool GetHostDocumentTitle(FilterRecord* record, wxString* title) {
    return WithComplexProperty(record, PL_PROP_TITLE, [&](const uint8_t* bytes, size_t size) {
        // The title is read as a NUL-terminated string.
        std::vector<char> buffer(bytes, bytes + size);
        // Guarantees that the length search stops inside the buffer, even for an empty or
        // unterminated property.
        buffer.push_back('\0');
        const size_t length = std::char_traits<char>::length(buffer.data());
        wxString text = wxString::FromUTF8(buffer.data(), length);
        // FromUTF8 yields an empty string for invalid UTF-8, so empty text from a non-zero length
        // means the bytes need the 8-bit decoding.
        if (text.empty() && length > 0) {
            text = DecodeEightBit(buffer.data(), length);
        }
        *title = text;
    });
}

wxString GetHostExifTagText(FilterRecord* record, int tag) {
    wxString text;
    WithComplexProperty(record, PL_PROP_EXIF,
                        [&](const uint8_t* bytes, size_t size) { text = GetExifTagText(bytes, size, tag); });
    return text;
}

#if __has_include("FilterGeometry.h")
#include "FilterGeometry.h"
#define TAV_HAVE_HOST_GEOMETRY 1
#endif

void GetDocumentInfo(FilterRecord* record, wxString* title, wxString* fileName, wxString* isoSpeed,
                     wxString* cameraModel, tavSize* imageSize) {
    if (!record) {
        return;
    }
    if (title || fileName) {
        wxString text;
        if (GetHostDocumentTitle(record, &text)) {
            if (title) *title = text;
            if (fileName) *fileName = FileNameFromTitle(text);
        }
    }
#ifdef TAV_HAVE_HOST_GEOMETRY
    if (imageSize) {
        *imageSize = GetHostImageSize(record);
    }
#else
    (void)imageSize;
#endif
    if (isoSpeed) {
        *isoSpeed = GetHostExifTagText(record, tav::kExifTagISOSpeedRatings);
    }
    // An EXIF string can hold several NUL-separated parts, which the reader joins with newlines;
    // only the first part is kept.
    if (cameraModel) {
        *cameraModel = GetHostExifTagText(record, tav::kExifTagModel).BeforeFirst('\n');
    }
}

/*
 * Runs GetDocumentInfo and GetHostExifTagText against an in-memory imitation of the plug-in host.
 * The fixture fills the handle and property tables with plain functions and hangs them on a
 * FilterRecord. Those functions take no context argument, so they reach the current test's
 * FakeHost through gHost, which has to be set before any of them runs. Tests store property bytes,
 * call the reader, then compare both the returned text and the counts of handles given out and
 * returned.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DocumentInfo.h"
#include "exif_writer.h"

namespace {

// A host with malloc-backed handles and a property table; it counts what it hands out and
// what comes back.
struct FakeHandle {
    std::vector<uint8_t> bytes;
    int locks = 0;
};

struct FakeHost {
    // A missing key makes GetProperty fail, while a key with no bytes yields an empty handle.
    std::map<uint32_t, std::vector<uint8_t>> properties;
    // Counted in GetProperty and not in NewHandle, so it equals disposed only while property
    // handles are the sole ones being freed.
    int handed = 0;
    int disposed = 0;
    int unlocked = 0;
    bool failLock = false;
};
FakeHost* gHost = nullptr;

Handle NewHandle(int32_t size) {
    auto* h = new FakeHandle;
    h->bytes.resize(static_cast<size_t>(size));
    return reinterpret_cast<Handle>(h);
}
void DisposeHandle(Handle h) {
    gHost->disposed++;
    delete reinterpret_cast<FakeHandle*>(h);
}
int32_t GetSize(Handle h) { return static_cast<int32_t>(reinterpret_cast<FakeHandle*>(h)->bytes.size()); }
// Refuses every resize, so a reader cannot depend on growing a handle.
int16_t SetSize(Handle, int32_t) { return kPlErrOutOfMemory; }
void* Lock(Handle h, bool) {
    if (gHost->failLock) return nullptr;
    auto* fake = reinterpret_cast<FakeHandle*>(h);
    fake->locks++;
    return fake->bytes.data();
}
void Unlock(Handle h) {
    gHost->unlocked++;
    reinterpret_cast<FakeHandle*>(h)->locks--;
}
void Stub() {}

// Each successful call allocates a fresh copy that the caller must dispose. A wrong signature, a
// nonzero index or an unknown key returns -1 with no handle made and the output untouched.
int16_t GetProperty(uint32_t signature, uint32_t key, int32_t index, intptr_t*, Handle* complex) {
    auto it = gHost->properties.find(key);
    if (signature != PL_HOST_SIGNATURE || index != 0 || it == gHost->properties.end()) return -1;
    Handle h = NewHandle(static_cast<int32_t>(it->second.size()));
    // An empty vector's data() may be null, and memcpy must not get a null pointer even for zero
    // bytes.
    if (!it->second.empty()) {
        std::memcpy(reinterpret_cast<FakeHandle*>(h)->bytes.data(), it->second.data(), it->second.size());
    }
    gHost->handed++;
    *complex = h;
    return 0;
}
int16_t SetProperty(uint32_t, uint32_t, int32_t, intptr_t, Handle) { return 0; }

class DocumentInfo : public testing::Test {
protected:
    void SetUp() override {
        gHost = &host;
        handleProcs = {PL_HANDLE_PROCS_VERSION, PL_HANDLE_PROCS_COUNT, NewHandle, DisposeHandle, GetSize, SetSize,
                       Lock, Unlock, Stub, Stub};
        propertyProcs = {PL_PROPERTY_PROCS_VERSION, PL_PROPERTY_PROCS_COUNT, GetProperty, SetProperty};
        // Clears any fields left by an earlier setup, since one test calls SetUp repeatedly on the
        // same record.
        std::memset(&record, 0, sizeof record);
        record.handleProcs = &handleProcs;
        record.propertyProcs = &propertyProcs;
    }
    void TearDown() override {
        // Runs after each test body, so a leaked or doubly disposed property handle fails
        // whichever test caused it.
        EXPECT_EQ(host.handed, host.disposed) << "every handle is disposed";
        gHost = nullptr;
    }
    void SetText(uint32_t key, const std::string& text) {
        host.properties[key] = std::vector<uint8_t>(text.begin(), text.end());
    }
    void SetExif(const std::string& model, uint16_t iso) {
        // The blocks must not overlap. Two 12-byte entries plus the count and next-offset fields
        // take 30 bytes, so the first directory spans 8 to 38; the second, with one entry, spans
        // 60 to 78; the model text starts at 100. Its count includes the closing NUL.
        ExifWriter w(true);
        w.header(8).ifd(8, {{272, 2, static_cast<uint32_t>(model.size() + 1), {}, 100}, {34665, 4, 1, {}, 60}}, 0);
        w.ifd(60, {{34855, 3, 1, w.short2(iso)}}, 0).text(100, model + std::string(1, '\0'));
        host.properties[PL_PROP_EXIF] = w.data();
    }

    FakeHost host;
    HandleProcs handleProcs{};
    PropertyProcs propertyProcs{};
    FilterRecord record{};
};

}  // namespace

TEST_F(DocumentInfo, ReadsTitleFileNameModelAndIso) {
    SetText(PL_PROP_TITLE, "/home/user/photos/Beach Day.tif");
    // The explicit length keeps the embedded NUL: 5 + 1 + 11 = 17 bytes.
    SetExif(std::string("Cam 1\0second line", 17), 400);
    wxString title = "?", fileName = "?", iso = "?", model = "?";
    GetDocumentInfo(&record, &title, &fileName, &iso, &model, nullptr);
    EXPECT_EQ(title, "/home/user/photos/Beach Day.tif");
    EXPECT_EQ(fileName, "Beach Day.tif");
    EXPECT_EQ(iso, "400");
    EXPECT_EQ(model, "Cam 1");  // the camera model keeps its first line
    // The raw tag text shows the inner NUL as a newline, which is where the model above is cut.
    EXPECT_EQ(GetHostExifTagText(&record, 272), "Cam 1\nsecond line");
    EXPECT_EQ(host.unlocked, host.handed);
}

TEST_F(DocumentInfo, FileNamesAndTitleEncodings) {
    struct Case {
        std::string title;
        const char* expectTitle;
        const char* expectFile;
    };
    // Both slash kinds separate, and the last one wins. In the 8-bit row, E9 followed by a dot is
    // not valid UTF-8, so it is read as a single character and comes out as C3 A9.
    const Case cases[] = {
        {"C:\\Users\\me\\shot.jpg", "C:\\Users\\me\\shot.jpg", "shot.jpg"},
        {"/mixed/dir\\name.png", "/mixed/dir\\name.png", "name.png"},
        {"plain", "plain", "plain"},
        {"/trailing/", "/trailing/", ""},
        {"caf\xC3\xA9.tif", "caf\xC3\xA9.tif", "caf\xC3\xA9.tif"},  // valid UTF-8
        {"caf\xE9.tif", "caf\xC3\xA9.tif", "caf\xC3\xA9.tif"},      // 8-bit
        {std::string("cut\0rest", 8), "cut", "cut"},
    };
    for (const Case& c : cases) {
        SetText(PL_PROP_TITLE, c.title);
        wxString title, fileName;
        GetDocumentInfo(&record, &title, &fileName, nullptr, nullptr, nullptr);
        EXPECT_EQ(title.utf8_string(), c.expectTitle) << c.title;
        EXPECT_EQ(fileName.utf8_string(), c.expectFile) << c.title;
    }
}

TEST_F(DocumentInfo, UnusableHostLeavesOutputsUnchanged) {
    SetText(PL_PROP_TITLE, "/a/b.tif");
    SetExif("Cam", 100);
    struct Case {
        const char* name;
        void (*spoil)(FilterRecord&, HandleProcs&, PropertyProcs&, FakeHost&);
    };
    // Each row breaks one thing; the lambdas capture nothing, so they convert to the plain
    // function pointer.
    const Case cases[] = {
        {"no property procs", [](FilterRecord& r, HandleProcs&, PropertyProcs&, FakeHost&) { r.propertyProcs = nullptr; }},
        {"property procs version", [](FilterRecord&, HandleProcs&, PropertyProcs& p, FakeHost&) { p.propertyProcsVersion = 2; }},
        {"property procs count", [](FilterRecord&, HandleProcs&, PropertyProcs& p, FakeHost&) { p.numPropertyProcs = 1; }},
        {"no get proc", [](FilterRecord&, HandleProcs&, PropertyProcs& p, FakeHost&) { p.getPropertyProc = nullptr; }},
        {"no handle procs", [](FilterRecord& r, HandleProcs&, PropertyProcs&, FakeHost&) { r.handleProcs = nullptr; }},
        {"handle procs count", [](FilterRecord&, HandleProcs& h, PropertyProcs&, FakeHost&) { h.numHandleProcs = 7; }},
        {"lock fails", [](FilterRecord&, HandleProcs&, PropertyProcs&, FakeHost& f) { f.failLock = true; }},
        {"no properties", [](FilterRecord&, HandleProcs&, PropertyProcs&, FakeHost& f) { f.properties.clear(); }},
    };
    for (const Case& c : cases) {
        // Rebuilds the record and both tables that the preceding row spoiled. The handle counts
        // carry on as running totals, which must still match after every row.
        SetUp();
        SetText(PL_PROP_TITLE, "/a/b.tif");
        SetExif("Cam", 100);
        c.spoil(record, handleProcs, propertyProcs, host);
        // The "?" marker tells an output left alone from one set to empty text.
        wxString title = "?", fileName = "?", iso = "?", model = "?";
        GetDocumentInfo(&record, &title, &fileName, &iso, &model, nullptr);
        EXPECT_EQ(title, "?") << c.name;
        EXPECT_EQ(fileName, "?") << c.name;
        // A host that cannot give the EXIF text gives "".
        EXPECT_EQ(iso, "") << c.name;
        EXPECT_EQ(model, "") << c.name;
        EXPECT_EQ(host.handed, host.disposed) << c.name;
    }
    // Passes by returning at all: a null record with null outputs must not be dereferenced.
    GetDocumentInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

#if __has_include("FilterGeometry.h")
#include "FilterGeometry.h"

TEST_F(DocumentInfo, ImageSizeComesFromTheHostGeometry) {
    record.imageSize = {300, 400};  // v, h
    // Starting at -1 exposes a size that was never written, and unequal sides expose swapped ones.
    tavSize size{-1, -1};
    GetDocumentInfo(&record, nullptr, nullptr, nullptr, nullptr, &size);
    EXPECT_EQ(size.width, 400);
    EXPECT_EQ(size.height, 300);
}
#endif

/*
 * Checks GetExifTagText against small TIFF-structured blocks that the tests assemble in memory
 * with ExifWriter. The parameterised tests run twice, once per byte order, and drive tables of
 * cases: one covers how a value is turned into text, the other how the reader moves between IFDs.
 * Each case starts from a fresh writer, lays out the block, optionally damages it, and compares
 * the returned text, where an empty string stands for nothing readable. The remaining tests cover
 * broken headers and replay the files of a corpus directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ExifReader.h"
#include "exif_writer.h"

namespace {

constexpr uint16_t kModel = 272;
constexpr uint16_t kIso = 34855;
constexpr uint16_t kExifIfd = 34665;
constexpr uint16_t kMake = 271;

// Converts the result to UTF-8 so that expectations can be plain byte strings: the Latin-1 byte E9
// is expected back as C3 A9.
std::string Text(const ExifWriter& w, int tag) {
    return GetExifTagText(w.data().data(), w.data().size(), tag).utf8_string();
}

struct ValueCase {
    const char* name;
    ExifEntry entry;                                  // tag 272
    // Left empty when the value sits in the entry's own field; otherwise it adds the bytes the
    // offset refers to, or cuts the block.
    std::function<void(ExifWriter&)> extra;           // values at offsets
    const char* text;
};

// The parameter is the writer's bigEndian flag.
class ExifValues : public testing::TestWithParam<bool> {};

}  // namespace

// Each value is written in an IFD at offset 8 in both byte orders; values that do not fit the
// field are placed at offset 64.
TEST_P(ExifValues, FormatsEachTypeFromTheFieldOrItsOffset) {
    const bool big = GetParam();
    // Only lends its byte order to short2 while the table is built; the blocks under test come
    // from other writers.
    const ExifWriter order(big);
    // The out-of-range rows sit on exact limits. Two longs at 72 need 80 bytes and the block has
    // 79. The offset 0xFFFFFFF8 plus 9 would wrap to 1 in 32 bits, and 0xFFFFFFFF rationals of 8
    // bytes from offset 64 would wrap to 56, inside the block, so a 32-bit bounds check would
    // wrongly accept both.
    const ValueCase cases[] = {
        {"ascii model", {kModel, 2, 9, {}, 64}, [](ExifWriter& w) { w.text(64, std::string("Camera 8\0", 9)); },
         "Camera 8"},
        {"ascii count 2", {kModel, 2, 2, {'Q', 0}}, nullptr, "Q"},
        {"ascii count 4 in field", {kModel, 2, 4, {'a', 'b', 'c', 0}}, nullptr, "abc"},
        {"ascii embedded nul", {kModel, 2, 6, {}, 64}, [](ExifWriter& w) { w.text(64, std::string("AB\0CD\0", 6)); },
         "AB\nCD"},
        {"ascii count 1", {kModel, 2, 1, {0}}, nullptr, ""},
        {"ascii latin-1", {kModel, 2, 3, {'x', 0xE9, 0}}, nullptr, "x\xC3\xA9"},
        {"byte", {kModel, 1, 3, {1, 2, 255}}, nullptr, "1 2 255"},
        {"byte at offset", {kModel, 1, 5, {}, 64}, [](ExifWriter& w) { w.bytes(64, {9, 8, 7, 6, 5}); },
         "9 8 7 6 5"},
        {"short in field", {kModel, 3, 1, order.short2(400)}, nullptr, "400"},
        {"two shorts in field", {kModel, 3, 2, order.short2(65535, 7)}, nullptr, "65535 7"},
        {"three shorts at offset", {kModel, 3, 3, {}, 64},
         [](ExifWriter& w) { w.u16(64, 1).u16(66, 2).u16(68, 3); }, "1 2 3"},
        {"long in field", {kModel, 4, 1, {}, 0xFFFFFFFFu}, nullptr, "4294967295"},
        {"two longs at offset", {kModel, 4, 2, {}, 64}, [](ExifWriter& w) { w.u32(64, 5).u32(68, 0x80000000u); },
         "5 2147483648"},
        {"slong minus one", {kModel, 9, 1, {0xFF, 0xFF, 0xFF, 0xFF}}, nullptr, "-1"},
        {"slong extremes at offset", {kModel, 9, 2, {}, 64},
         [](ExifWriter& w) { w.u32(64, 0x80000000u).u32(68, 0x7FFFFFFF); }, "-2147483648 2147483647"},
        {"rational at offset", {kModel, 5, 2, {}, 64},
         [](ExifWriter& w) { w.u32(64, 1).u32(68, 250).u32(72, 28).u32(76, 10); }, "1/250 28/10"},
        {"rational count 1 still at offset", {kModel, 5, 1, {}, 64},
         [](ExifWriter& w) { w.u32(64, 0xFFFFFFFFu).u32(68, 1); }, "4294967295/1"},
        {"srational", {kModel, 10, 1, {}, 64}, [](ExifWriter& w) { w.u32(64, 0xFFFFFFFFu).u32(68, 3); }, "-1/3"},
        {"undefined", {kModel, 7, 40, {}, 0xFFFFFFF0u}, nullptr, "UNDEFINED"},
        {"unknown type", {kModel, 12, 2, {}, 0xFFFFFFF0u}, nullptr, "unknown type"},
        {"count 0", {kModel, 3, 0, {}, 0}, nullptr, ""},
        {"count 0 undefined", {kModel, 7, 0, {}, 0}, nullptr, ""},
        {"values past the end", {kModel, 4, 2, {}, 72}, [](ExifWriter& w) { w.u32(72, 1).truncate(79); }, ""},
        {"offset past the end", {kModel, 2, 9, {}, 0xFFFFFFF8u}, nullptr, ""},
        {"huge count", {kModel, 10, 0xFFFFFFFFu, {}, 64}, [](ExifWriter& w) { w.u32(64, 1).u32(68, 1); }, ""},
        {"huge count of bytes", {kModel, 1, 0x80000000u, {}, 8}, nullptr, ""},
    };
    for (const ValueCase& c : cases) {
        ExifWriter w(big);
        // The kMake entry comes first, so the reader has to step over an entry that does not
        // match. Two entries end at 8 + 2 + 24 + 4 = 38, clear of the values at 64.
        w.header(8).ifd(8, {{kMake, 2, 2, {'M', 0}}, c.entry}, 0);
        // Runs after the IFD is written, because a truncate must act on the finished block.
        // Calling an empty std::function would throw, hence the test.
        if (c.extra) c.extra(w);
        EXPECT_EQ(Text(w, kModel), c.text) << c.name << (big ? " (MM)" : " (II)");
    }
}

TEST_P(ExifValues, WalksChainsAndTheExifSubIfd) {
    const bool big = GetParam();
    // The two ISO values differ so that the text shows which entry was read.
    const ExifEntry iso{kIso, 3, 1, ExifWriter(big).short2(200)};
    const ExifEntry iso800{kIso, 3, 1, ExifWriter(big).short2(800)};
    struct WalkCase {
        const char* name;
        std::function<void(ExifWriter&)> build;
        const char* text;
    };
    const WalkCase cases[] = {
        {"only in the sub-IFD",
         [&](ExifWriter& w) { w.header(8).ifd(8, {{kExifIfd, 4, 1, {}, 100}}, 0).ifd(100, {iso}, 0); }, "200"},
        {"second IFD of the chain before the sub-IFD",
         [&](ExifWriter& w) {
             // The chain is searched before the sub-IFD: 800 at offset 60 wins over 200 at offset
             // 100, although the pointer to 100 is met first.
             w.header(8).ifd(8, {{kExifIfd, 4, 1, {}, 100}}, 60).ifd(60, {iso800}, 0).ifd(100, {iso}, 0);
         },
         "800"},
        {"first entry wins", [&](ExifWriter& w) { w.header(8).ifd(8, {iso800, iso}, 0); }, "800"},
        {"last sub-IFD pointer counts",
         [&](ExifWriter& w) {
             // Both targets hold an ISO value, so 200 can only come from the second pointer.
             w.header(8).ifd(8, {{kExifIfd, 4, 1, {}, 100}, {kExifIfd, 4, 1, {}, 140}}, 0);
             w.ifd(100, {iso800}, 0).ifd(140, {iso}, 0);
         },
         "200"},
        {"tag 0 ends the chain",
         [&](ExifWriter& w) { w.header(8).ifd(8, {{0, 3, 1, {}, 0}}, 60).ifd(60, {iso}, 0); }, ""},
        {"tag 0 ends the chain, sub-IFD still read",
         [&](ExifWriter& w) {
             // The pointer stands after the tag 0 entry in the same IFD, so the rest of that IFD
             // still counts; only the next IFD, with 800, is left out.
             w.header(8).ifd(8, {{0, 3, 1, {}, 0}, {kExifIfd, 4, 1, {}, 100}}, 60).ifd(60, {iso800}, 0);
             w.ifd(100, {iso}, 0);
         },
         "200"},
        {"not present", [&](ExifWriter& w) { w.header(8).ifd(8, {{kMake, 2, 2, {'M', 0}}}, 0); }, ""},
        {"IFD pointing at itself", [&](ExifWriter& w) { w.header(8).ifd(8, {{kMake, 2, 2, {'M', 0}}}, 8); }, ""},
        {"two IFDs pointing at each other",
         [&](ExifWriter& w) { w.header(8).ifd(8, {}, 60).ifd(60, {{kMake, 2, 1, {0}}}, 8); }, ""},
        {"sub-IFD pointing back at the first",
         [&](ExifWriter& w) { w.header(8).ifd(8, {{kExifIfd, 4, 1, {}, 8}}, 0); }, ""},
        {"sub-IFD leading back into its own chain",
         [&](ExifWriter& w) {
             // Two loops at once: the sub-IFD names itself as its sub-IFD and the first IFD as its
             // next.
             w.header(8).ifd(8, {{kExifIfd, 4, 1, {}, 100}}, 0).ifd(100, {{kExifIfd, 4, 1, {}, 100}}, 8);
         },
         ""},
        {"first IFD past the end", [&](ExifWriter& w) { w.header(0xFFFFFFFFu).truncate(8); }, ""},
        {"IFD count past the end", [&](ExifWriter& w) { w.header(8).ifd(8, {iso}, 0).truncate(9); }, ""},
        {"entries past the end", [&](ExifWriter& w) { w.header(8).ifd(8, {iso}, 0).u16(8, 0xFFFF); }, ""},
        {"next offset cut off, sub-IFD still read",
         [&](ExifWriter& w) {
             // The entries end at 214 and the cut falls at 216, leaving two of the four bytes of
             // the next offset. The pointer already read must still lead to the IFD at 8.
             w.header(200).ifd(8, {iso}, 0).ifd(200, {{kExifIfd, 4, 1, {}, 8}}, 0).truncate(200 + 2 + 12 + 2);
         },
         "200"},
        {"next offset cut off", [&](ExifWriter& w) { w.header(8).ifd(8, {{kMake, 2, 1, {0}}}, 0).truncate(8 + 14); },
         ""},
        {"next offset past the end", [&](ExifWriter& w) { w.header(8).ifd(8, {}, 0xFFFFFFF0u); }, ""},
        {"bad magic", [&](ExifWriter& w) { w.header(8, 43).ifd(8, {iso}, 0); }, ""},
    };
    for (const WalkCase& c : cases) {
        ExifWriter w(big);
        c.build(w);
        // For the looping cases, returning at all is half of the check; a reader that kept
        // following offsets would hang here.
        EXPECT_EQ(Text(w, kIso), c.text) << c.name << (big ? " (MM)" : " (II)");
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifValues, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Becomes the suffix of the test names, where GoogleTest accepts only
                             // letters, digits and underscores.
                             return info.param ? std::string("BigEndian") : std::string("LittleEndian");
                         });

TEST(ExifReader, RejectsBadHeaders) {
    ExifWriter w(false);
    w.header(8).ifd(8, {{kIso, 3, 1, w.short2(100)}}, 0);
    // A copy, so that the damaged version below differs from a block known to be readable in one
    // byte only.
    std::vector<uint8_t> good = w.data();
    EXPECT_EQ(GetExifTagText(good.data(), good.size(), kIso), "100");

    std::vector<uint8_t> bad = good;
    bad[0] = 'X';
    EXPECT_EQ(GetExifTagText(bad.data(), bad.size(), kIso), "");
    // One byte less than the 8-byte header.
    EXPECT_EQ(GetExifTagText(good.data(), 7, kIso), "");
    EXPECT_EQ(GetExifTagText(nullptr, 0, kIso), "");
    // The tag is compared as a 16-bit number.
    EXPECT_EQ(GetExifTagText(good.data(), good.size(), kIso + 65536), "100");
}

TEST(ExifReader, RegressionInputsEndCleanly) {
    int replayed = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(TAV_CORPUS_DIR))) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Besides the tags used above, takes both ends of the 16-bit range. The braces turn the
        // constants into int, since the list needs a single element type.
        for (int tag : {0, int{kModel}, int{kIso}, int{kExifIfd}, 0xFFFF}) {
            // The text is dropped because no particular answer is expected; the call only has to
            // return.
            GetExifTagText(data.data(), data.size(), tag);
        }
        ++replayed;
    }
    // Without this, an empty corpus directory would pass unnoticed.
    EXPECT_GT(replayed, 0);
}

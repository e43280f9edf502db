/*
 * Finds one tag in an EXIF block and renders its values as text. GetExifTagText reads the byte
 * order from the header, then walks the directories; at the first matching entry it passes the
 * type, count and value field to FormatExifValue, which locates the values and formats them.
 * Offsets are relative to the start of the block and are compared with its length before the bytes
 * there are read. Malformed input ends in an empty string.
 */
#include "ExifReader.h"

#include <set>
#include <string>

namespace {

// Assembling the value from single bytes works at any alignment and on any machine's byte order:
// 2A 00 read as little-endian gives 42.
uint16_t Read16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>((p[1] << 8) | p[0]);
}

uint32_t Read32(const uint8_t* p, bool bigEndian) {
    if (bigEndian) {
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
    }
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

// Bytes per value, 0 for the types whose values are never read.
uint64_t ValueSize(int type) {
    switch (type) {
    case tav::kExifByte:
    case tav::kExifAscii: return 1;
    case tav::kExifShort: return 2;
    case tav::kExifLong:
    case tav::kExifSLong: return 4;
    case tav::kExifRational:
    case tav::kExifSRational: return 8;
    default: return 0;
    }
}

}  // namespace

wxString DecodeEightBit(const char* bytes, size_t length) {
    if (length == 0) {
        return wxString();
    }
    wxString text(bytes, wxConvLibc, length);
    // An empty result from non-empty input means the locale could not convert the bytes; Latin-1
    // maps every byte to a character.
    if (text.empty()) {
        text = wxString(bytes, wxConvISO8859_1, length);
    }
    return text;
}

wxString FormatExifValue(int type, uint32_t count, const uint8_t* valueField, bool bigEndian,
                         const uint8_t* block, size_t length) {
    if (count == 0 || !valueField || !block) {
        return wxString();
    }
    if (type == tav::kExifUndefined) {
        return "UNDEFINED";
    }
    const uint64_t size = ValueSize(type);
    if (size == 0) {
        return "unknown type";
    }

    // Where the values lie, as an offset from the start of the block, checked in 64 bits.
    const uint64_t fieldOffset = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(valueField) -
                                                       reinterpret_cast<uintptr_t>(block));
    // The pointer comparison comes first because the subtraction above wraps when the field lies
    // before the block.
    if (valueField < block || fieldOffset + 4 > length) {
        return wxString();
    }
    const uint64_t total = size * count;
    // Values of up to 4 bytes sit in the field itself; larger ones are stored elsewhere and the
    // field holds their offset. Two shorts (4 bytes) are read in place, three (6 bytes) through
    // the offset.
    const uint64_t start = total > 4 ? Read32(valueField, bigEndian) : fieldOffset;
    // Testing start first keeps length - start from wrapping below zero.
    if (start > length || total > length - start) {
        return wxString();
    }
    const uint8_t* p = block + start;

    if (type == tav::kExifAscii) {
        // The last byte is the terminator; a NUL before it separates lines.
        std::string bytes;
        // Count 4 with "A", NUL, "B", NUL gives "A", a newline and "B". Count 1 gives an empty
        // string.
        for (uint32_t i = 0; i + 1 < count; ++i) {
            bytes.push_back(p[i] == 0 ? '\n' : static_cast<char>(p[i]));
        }
        return DecodeEightBit(bytes.data(), bytes.size());
    }

    std::string text;
    for (uint32_t i = 0; i < count; ++i, p += size) {
        if (i > 0) {
            text.push_back(' ');
        }
        switch (type) {
        case tav::kExifByte: text += std::to_string(unsigned{p[0]}); break;
        case tav::kExifShort: text += std::to_string(unsigned{Read16(p, bigEndian)}); break;
        case tav::kExifLong: text += std::to_string(Read32(p, bigEndian)); break;
        case tav::kExifSLong: text += std::to_string(static_cast<int32_t>(Read32(p, bigEndian))); break;
        case tav::kExifRational:
            // Rationals are printed as stored, neither reduced nor divided, so 10/600 stays
            // "10/600" and a zero denominator does no harm.
            text += std::to_string(Read32(p, bigEndian)) + "/" + std::to_string(Read32(p + 4, bigEndian));
            break;
        case tav::kExifSRational:
            text += std::to_string(static_cast<int32_t>(Read32(p, bigEndian))) + "/" +
                    std::to_string(static_cast<int32_t>(Read32(p + 4, bigEndian)));
            break;
        default: break;
        }
    }
    return wxString::FromAscii(text.c_str());
}

wxString GetExifTagText(const uint8_t* block, size_t length, int tag) {
    // The header takes 8 bytes: byte order (2), the number 42 (2) and the first directory's offset
    // (4).
    if (!block || length < 8) {
        return wxString();
    }
    bool bigEndian;
    if (block[0] == 'M') {
        bigEndian = true;
    } else if (block[0] == 'I') {
        bigEndian = false;
    } else {
        return wxString();
    }
    if (Read16(block + 2, bigEndian) != 42) {
        return wxString();
    }
    const uint16_t wanted = static_cast<uint16_t>(tag);

    uint64_t offset = Read32(block + 4, bigEndian);
    // Offset of the Exif sub-directory, held back until the main chain is exhausted; 0 means none.
    uint64_t pending = 0;
    // Offsets that lead back to a directory already scanned end the walk.
    std::set<uint64_t> visited;
    for (;;) {
        if (!visited.insert(offset).second) {
            return wxString();
        }
        if (offset > length || length - offset < 2) {
            return wxString();
        }
        const uint64_t n = Read16(block + offset, bigEndian);
        // A directory is a 2-byte count followed by 12-byte entries: 3 entries at offset 8 end at
        // 8 + 2 + 36 = 46. Checking this end once covers the entry reads in the loop below.
        const uint64_t entriesEnd = offset + 2 + 12 * n;
        if (entriesEnd > length) {
            return wxString();
        }
        bool endOfChain = false;
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t* entry = block + offset + 2 + 12 * i;
            const uint16_t entryTag = Read16(entry, bigEndian);
            // The search stops at the first match, even if its value turns out to be unreadable
            // and gives an empty string.
            if (entryTag == wanted) {
                return FormatExifValue(Read16(entry + 2, bigEndian), Read32(entry + 4, bigEndian), entry + 8,
                                       bigEndian, block, length);
            }
            if (entryTag == tav::kExifTagExifIFD) {
                pending = Read32(entry + 8, bigEndian);
            } else if (entryTag == 0) {
                // A zero tag only stops the next-directory link from being followed; the remaining
                // entries are still scanned, and a pending sub-directory is still visited.
                endOfChain = true;
            }
        }
        // A next-IFD offset cut off by the end of the block ends the chain.
        uint64_t next = 0;
        if (!endOfChain && entriesEnd + 4 <= length) {
            next = Read32(block + entriesEnd, bigEndian);
        }
        if (next != 0) {
            offset = next;
        } else if (pending != 0) {
            // The sub-directory is then walked like any other, including its own chain. Clearing
            // pending lets the walk end once that chain runs out.
            offset = pending;
            pending = 0;
        } else {
            return wxString();
        }
    }
}

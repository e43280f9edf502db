// A tiny writer of TIFF-structured EXIF blocks for the tests, in either byte order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExifEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> field;  // up to four bytes written into the value field as given
    uint32_t value = 0;          // written as a 32-bit number when field is empty
};

class ExifWriter {
public:
    explicit ExifWriter(bool bigEndian) : big_(bigEndian) {}

    // Header: byte order, 42, offset of the first IFD.
    ExifWriter& header(uint32_t firstIfd, uint16_t magic = 42) {
        bytes(0, big_ ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'});
        u16(2, magic);
        u32(4, firstIfd);
        return *this;
    }

    ExifWriter& ifd(uint32_t at, const std::vector<ExifEntry>& entries, uint32_t next) {
        u16(at, static_cast<uint16_t>(entries.size()));
        uint32_t p = at + 2;
        for (const ExifEntry& e : entries) {
            u16(p, e.tag);
            u16(p + 2, e.type);
            u32(p + 4, e.count);
            if (e.field.empty()) {
                u32(p + 8, e.value);
            } else {
                std::vector<uint8_t> field = e.field;
                field.resize(4, 0);
                bytes(p + 8, field);
            }
            p += 12;
        }
        u32(p, next);
        return *this;
    }

    ExifWriter& u16(size_t at, uint16_t v) {
        return big_ ? bytes(at, {uint8_t(v >> 8), uint8_t(v)}) : bytes(at, {uint8_t(v), uint8_t(v >> 8)});
    }
    ExifWriter& u32(size_t at, uint32_t v) {
        return big_ ? bytes(at, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)})
                    : bytes(at, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    ExifWriter& text(size_t at, const std::string& s) { return bytes(at, std::vector<uint8_t>(s.begin(), s.end())); }
    ExifWriter& bytes(size_t at, const std::vector<uint8_t>& b) {
        if (data_.size() < at + b.size()) data_.resize(at + b.size(), 0);
        for (size_t i = 0; i < b.size(); ++i) data_[at + i] = b[i];
        return *this;
    }
    ExifWriter& truncate(size_t length) {
        data_.resize(length);
        return *this;
    }

    // A SHORT value as it sits in a value field, in this writer's byte order.
    std::vector<uint8_t> short2(uint16_t a, uint16_t b = 0) const {
        return big_ ? std::vector<uint8_t>{uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 8), uint8_t(b)}
                    : std::vector<uint8_t>{uint8_t(a), uint8_t(a >> 8), uint8_t(b), uint8_t(b >> 8)};
    }

    const std::vector<uint8_t>& data() const { return data_; }

private:
    bool big_;
    std::vector<uint8_t> data_;
};

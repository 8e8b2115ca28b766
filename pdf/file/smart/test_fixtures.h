#pragma once

// Small PDF files built in memory for the reader, writer and merge tests, and a memory stream.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pdf/file/base/stream.h"

namespace pdf::test {

struct FixtureObject {
    std::int32_t number;
    std::string body;  // the text between "N 0 obj\n" and "\nendobj"
};

struct CompressedEntry {
    std::int32_t number;
    std::int32_t stream;
    std::int32_t index;
};

// A classic file: header, the objects, a table over 0..max (missing numbers free) and a trailer
// holding /Size and `trailerEntries`. `prefix` goes in front without moving the offsets.
inline std::string BuildClassicFile(const std::vector<FixtureObject>& objects,
                                    const std::string& trailerEntries, const std::string& prefix = "") {
    std::string file = "%PDF-1.4\n";
    std::map<std::int32_t, std::size_t> offsets;
    std::int32_t max = 0;
    for (const FixtureObject& o : objects) {
        offsets[o.number] = file.size();
        file += std::to_string(o.number) + " 0 obj\n" + o.body + "\nendobj\n";
        max = std::max(max, o.number);
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(max + 1) + "\n";
    for (std::int32_t i = 0; i <= max; ++i) {
        char line[32];
        if (offsets.count(i) != 0) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i]);
        } else {
            std::snprintf(line, sizeof line, "0000000000 %05d f \n", i == 0 ? 65535 : 0);
        }
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(max + 1) + " " + trailerEntries + " >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return prefix + file;
}

// A file with a cross-reference stream (number xrefNumber, /W [1 4 2], no filter) that lists the
// uncompressed objects and the compressed entries.
inline std::string BuildXRefStreamFile(const std::vector<FixtureObject>& objects,
                                       const std::vector<CompressedEntry>& compressed,
                                       std::int32_t xrefNumber, const std::string& trailerEntries) {
    std::string file = "%PDF-1.5\n";
    std::map<std::int32_t, std::string> rows;
    const auto row = [](int type, std::uint32_t field2, std::uint32_t field3) {
        std::string r(1, static_cast<char>(type));
        for (int shift = 24; shift >= 0; shift -= 8) {
            r.push_back(static_cast<char>((field2 >> shift) & 0xFF));
        }
        r.push_back(static_cast<char>((field3 >> 8) & 0xFF));
        r.push_back(static_cast<char>(field3 & 0xFF));
        return r;
    };
    for (const FixtureObject& o : objects) {
        rows[o.number] = row(1, static_cast<std::uint32_t>(file.size()), 0);
        file += std::to_string(o.number) + " 0 obj\n" + o.body + "\nendobj\n";
    }
    for (const CompressedEntry& c : compressed) {
        rows[c.number] = row(2, static_cast<std::uint32_t>(c.stream), static_cast<std::uint32_t>(c.index));
    }
    const std::size_t xref = file.size();
    rows[xrefNumber] = row(1, static_cast<std::uint32_t>(xref), 0);
    const std::int32_t size = rows.rbegin()->first + 1;
    std::string data;
    for (std::int32_t i = 0; i < size; ++i) {
        data += rows.count(i) != 0 ? rows[i] : row(0, 0, i == 0 ? 65535 : 0);
    }
    file += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /W [ 1 4 2 ] /Size " + std::to_string(size) +
            " /Length " + std::to_string(data.size()) + " " + trailerEntries + " >>\nstream\n" + data +
            "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

// A growing in-memory stream; `limit` makes every write beyond that many bytes short.
class MemoryStream final : public TStream {
  public:
    explicit MemoryStream(std::int64_t limit = -1) : limit_(limit) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(count, Size() - position_));
        std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (count <= 0) {
            return 0;
        }
        std::int64_t n = count;
        if (limit_ >= 0) {
            n = std::max<std::int64_t>(0, std::min(count, limit_ - position_));
        }
        if (position_ + n > Size()) {
            data_.resize(static_cast<std::size_t>(position_ + n));
        }
        std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                                  : origin == TSeekOrigin::soCurrent ? position_
                                                                     : Size();
        if (base + offset < 0) {
            return -1;
        }
        position_ = base + offset;
        return position_;
    }
    void SetSize(std::int64_t size) override { data_.resize(static_cast<std::size_t>(size)); }
    const std::string& Data() const { return data_; }

  private:
    std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()); }
    std::string data_;
    std::int64_t position_ = 0;
    std::int64_t limit_;
};

}  // namespace pdf::test

/*
 * Writes PDF files as strings and records each object's byte offset from the file's start, so
 * cross-reference sections can point at it. Body lays down the header and the objects and refills
 * offsets. Classic and XRefStream each call Body first, then append a table or a stream over those
 * offsets, followed by startxref and %%EOF. WithUpdate appends an incremental section to an
 * existing file. PageContentUpdate builds a classic file and then uses WithUpdate to replace its
 * object 4.
 */
#include "testsupport/pdf_builder.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {
namespace {

// One cross-reference stream row of the widths 1, 4 and 2.
std::string StreamRow(int type, std::int64_t field2, std::int64_t field3) {
    // Big-endian fields of 1, 4 and 2 bytes; higher bits are cut off. For example, StreamRow(1,
    // 0x1234, 0) gives the bytes 01 00 00 12 34 00 00.
    std::string row(1, static_cast<char>(type));
    for (int shift = 24; shift >= 0; shift -= 8) {
        row += static_cast<char>((field2 >> shift) & 0xFF);
    }
    row += static_cast<char>((field3 >> 8) & 0xFF);
    row += static_cast<char>(field3 & 0xFF);
    return row;
}

std::string TableLine(std::int64_t offset, int generation, char kind) {
    char line[32];
    // Each entry is exactly 20 bytes, as a classic table needs. Offset 9, generation 0, kind 'n'
    // gives "0000000009 00000 n \n".
    std::snprintf(line, sizeof line, "%010lld %05d %c \n", static_cast<long long>(offset), generation, kind);
    return line;
}

}  // namespace

std::string PdfFixture::Body() {
    std::string out = head;
    // Clearing drops entries left from an earlier call. If two objects share a number, the later
    // one's offset stays.
    offsets.clear();
    for (const PdfObject& o : objects) {
        // Offsets count from the file's start, so any junk placed in `head` moves every offset.
        offsets[o.number] = static_cast<std::int64_t>(out.size());
        out += std::to_string(o.number) + " 0 obj\n" + o.body + "\nendobj\n";
    }
    return out;
}

std::string PdfFixture::Classic(const std::map<std::int32_t, std::int64_t>& moved) {
    std::string out = Body();
    // size is the largest number plus 1, and at least 1. Objects 1, 2 and 5 give size 6, and
    // numbers 3 and 4 are written free.
    std::int32_t size = 1;
    for (const auto& [n, o] : offsets) {
        size = std::max(size, n + 1);
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n" + TableLine(0, 65535, 'f');
    for (std::int32_t n = 1; n < size; ++n) {
        const auto m = moved.find(n);
        const auto o = offsets.find(n);
        // A moved entry wins over the real offset. A number below size that is only in `moved` is
        // still listed as in use.
        if (m != moved.end() || o != offsets.end()) {
            out += TableLine(m != moved.end() ? m->second : o->second, 0, 'n');
        } else {
            out += TableLine(0, 0, 'f');
        }
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string PdfFixture::XRefStream(const CompressedEntries& compressed, std::int32_t self) {
    std::string out = Body();
    const auto xref = static_cast<std::int64_t>(out.size());
    std::string data;
    // Rows run over 0..self, so /Size is self + 1. The stream's own row holds xref, where "self 0
    // obj" begins, because the stream is appended right after Body.
    for (std::int32_t n = 0; n <= self; ++n) {
        const auto c = compressed.find(n);
        if (n == self) {
            data += StreamRow(1, xref, 0);
        } else if (c != compressed.end()) {
            // Type 2 rows hold the object stream's number and the index within it.
            data += StreamRow(2, c->second.first, c->second.second);
        } else if (offsets.count(n) != 0) {
            // operator[] cannot insert a number here, because count has just found it.
            data += StreamRow(1, offsets[n], 0);
        } else {
            data += StreamRow(0, 0, 0);
        }
    }
    // With no filter, /Length is the raw size of the rows. startxref points at the stream object
    // itself.
    out += std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(self + 1) +
           " /W [1 4 2] /Length " + std::to_string(data.size()) + " " + trailer + " >>\nstream\n" + data +
           "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The map iterates in ascending number, so the objects come out sorted.
std::vector<PdfObject> PdfObjects(const std::map<std::int32_t, std::string>& bodies) {
    std::vector<PdfObject> objects;
    for (const auto& [number, body] : bodies) {
        objects.push_back({number, body});
    }
    return objects;
}

std::string ClassicPdf(std::vector<PdfObject> objects, std::string trailerEntries, std::string head) {
    PdfFixture fixture;
    fixture.objects = std::move(objects);
    fixture.trailer = std::move(trailerEntries);
    fixture.head = std::move(head);
    return fixture.Classic();
}

std::string WithUpdate(std::string file, const std::vector<PdfObject>& objects,
                       const std::string& trailerEntries) {
    // Offsets count from the start of the whole file, because `file` already holds the older
    // content.
    std::map<std::int32_t, std::int64_t> offsets;
    for (const PdfObject& o : objects) {
        offsets[o.number] = static_cast<std::int64_t>(file.size());
        file += std::to_string(o.number) + " 0 obj\n" + o.body + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n";
    for (const auto& [number, offset] : offsets) {
        // Each object gets its own one-entry subsection "N 1"; the map sorts the subsections by
        // number whatever order the objects came in.
        file += std::to_string(number) + " 1\n" + TableLine(offset, 0, 'n');
    }
    // No /Size or /Prev is added here; the caller's trailerEntries must carry them.
    file += "trailer\n<< " + trailerEntries + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

std::string PageContentUpdate(const std::string& before, const std::string& after, std::string prev) {
    const auto content = [](const std::string& text) {
        const std::string data = "BT /F1 24 Tf 20 40 Td (" + text + ") Tj ET";
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const std::string file =
        ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
                    {3,
                     "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 100 ] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>"},
                    {4, content(before)},
                    {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}},
                   "/Root 1 0 R");
    // Only the first "{}" is replaced. The objects above contain no "\nxref\n", so file.find lands
    // on the table, and adding 1 gives the offset of "xref", the same value as the older
    // startxref.
    const std::size_t slot = prev.find("{}");
    if (slot != std::string::npos) {
        prev.replace(slot, 2, std::to_string(file.find("\nxref\n") + 1));
    }
    // /Size 6 covers numbers 0 to 5 of the original file.
    return WithUpdate(file, {{4, content(after)}}, "/Size 6 /Root 1 0 R /Prev " + prev);
}

std::string XRefStreamPdf(std::vector<PdfObject> objects, const CompressedEntries& compressed,
                          std::int32_t self, std::string trailerEntries) {
    PdfFixture fixture;
    fixture.objects = std::move(objects);
    fixture.trailer = std::move(trailerEntries);
    // Version 1.5 is the header for files with a cross-reference stream.
    fixture.head = "%PDF-1.5\n";
    return fixture.XRefStream(compressed, self);
}

}  // namespace testsupport

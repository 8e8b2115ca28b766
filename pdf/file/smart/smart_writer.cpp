/*
 * Builds a PDF file in order on one stream: a header line, then objects each framed by an "N G
 * obj" line and "endobj", then a cross-reference table and trailer. WriteObject records each
 * object's number, generation and start offset in written_, and WriteXRefAndTrailer builds the
 * table from that list, so every object must be written before it.
 */
#include "pdf/file/smart/smart_writer.h"

#include <algorithm>
#include <string>

#include "pdf/file/base/stream.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/objects/serialiser.h"

namespace pdf {

void TSmartPDFWriter::WriteHeader(std::string_view version) {
    std::string header = "%PDF-";
    header += version;
    header += "\n\x25\xE2\xE3\xCF\xD3\n";
    stream_.WriteBuffer(header);
}

void TSmartPDFWriter::WriteObject(std::int32_t number, std::int32_t generation, std::string_view body) {
    if (number < 1 || generation < 0 || generation > kMaxPDFGeneration) {
        throw EPDFError("object " + std::to_string(number) + " " + std::to_string(generation) +
                        " cannot stand in a cross-reference table");
    }
    // The offset is taken before the head line, so the table points at "N G obj" itself.
    written_.push_back(Written{number, generation, stream_.GetPosition()});
    std::string head = std::to_string(number) + " " + std::to_string(generation) + " obj\n";
    stream_.WriteBuffer(head);
    stream_.WriteBuffer(body);
    // A line end is added only when the body lacks one, so "(a)\n" gets no blank line while an
    // empty body gets one.
    stream_.WriteBuffer(body.empty() || body.back() != '\n' ? "\nendobj\n" : "endobj\n");
}

void TSmartPDFWriter::WriteXRefAndTrailer(const TPDFDictionary& trailer) {
    const std::int64_t xref = stream_.GetPosition();
    stream_.WriteBuffer("xref\n");
    // The first entry written under a number is the one the table gives.
    std::vector<Written> sorted = written_;
    // Stable sorting keeps write order among equal numbers, which is what lets unique keep the
    // first one written.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Written& a, const Written& b) { return a.number < b.number; });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const Written& a, const Written& b) { return a.number == b.number; }),
                 sorted.end());
    std::size_t i = 0;
    bool first = true;
    // The first pass always runs and opens the run at 0 with the free entry, even with nothing
    // written; each later pass starts at the next unlisted number. Objects 5, 1, 2 give "0 3" for
    // 0 to 2, then "5 1".
    while (first || i < sorted.size()) {
        const std::int32_t start = first ? 0 : sorted[i].number;
        std::string entries;
        if (first) {
            entries += "0000000000 65535 f \n";
        }
        std::int32_t next = first ? 1 : start;
        while (i < sorted.size() && sorted[i].number == next) {
            if (sorted[i].position > 9999999999LL) {
                throw EPDFError("object offset beyond ten digits");
            }
            entries += IntToZeroPadded(sorted[i].position, 10) + " " +
                       IntToZeroPadded(sorted[i].generation, 5) + " n \n";
            ++i;
            ++next;
        }
        // The count is next minus start because next ends one past the run's last number.
        stream_.WriteBuffer(std::to_string(start) + " " + std::to_string(next - start) + "\n");
        stream_.WriteBuffer(entries);
        first = false;
    }
    std::string text = "trailer\n" + trailer.SaveToString();
    if (text.back() != '\n') {
        text += '\n';
    }
    text += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    stream_.WriteBuffer(text);
}

}  // namespace pdf

#pragma once

// Test support: small PDF files written byte by byte, for the cases a correct writer cannot
// make (moved offsets, junk in front, hand-made cross-reference streams). A test that only needs
// a valid file of some objects should have the document save it instead.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct PdfObject {
    std::int32_t number;
    std::string body;  // the text between "N 0 obj\n" and "\nendobj"
};

// Where a compressed object lies: number -> (object stream number, index in it).
using CompressedEntries = std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>;

// One file: the header, the objects in the order given, then a cross-reference section.
struct PdfFixture {
    std::vector<PdfObject> objects;
    std::string trailer = "/Root 1 0 R";  // entries after /Size (and, for a stream, /W and /Length)
    std::string head = "%PDF-1.4\n";

    // Header offsets by object number, filled by Body, Classic and XRefStream.
    std::map<std::int32_t, std::int64_t> offsets;

    // The header and the objects.
    std::string Body();
    // A classic table "0 size" over 0..largest number (missing numbers free) and its trailer;
    // `moved` gives an entry another offset than its object's.
    std::string Classic(const std::map<std::int32_t, std::int64_t>& moved = {});
    // A cross-reference stream, object `self`, with /W [1 4 2] and no filter over 0..self: the
    // written objects, the `compressed` ones and itself; every other number free.
    std::string XRefStream(const CompressedEntries& compressed, std::int32_t self);
};

// The objects of a number -> body map, in number order.
std::vector<PdfObject> PdfObjects(const std::map<std::int32_t, std::string>& bodies);

// A classic file of `objects` whose trailer holds /Size and `trailerEntries`.
std::string ClassicPdf(std::vector<PdfObject> objects, std::string trailerEntries = "/Root 1 0 R",
                       std::string head = "%PDF-1.4\n");
// `file` with an incremental update appended: `objects` and a classic section that lists only
// them, whose trailer holds `trailerEntries` as given (/Size and /Prev among them).
std::string WithUpdate(std::string file, const std::vector<PdfObject>& objects,
                       const std::string& trailerEntries);
// A one-page file whose page (object 3) shows `before` through its content stream (object 4)
// that lies between the page and the font (object 5), with an update that replaces object 4 by
// a stream showing `after`. The update's trailer has `prev` as /Prev, where "{}" stands for the
// offset of the older section.
std::string PageContentUpdate(const std::string& before, const std::string& after, std::string prev);
// A version 1.5 file of `objects` with the cross-reference stream `self` (see XRefStream).
std::string XRefStreamPdf(std::vector<PdfObject> objects, const CompressedEntries& compressed,
                          std::int32_t self, std::string trailerEntries = "/Root 1 0 R");

}  // namespace testsupport

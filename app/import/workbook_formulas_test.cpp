/*
 * Builds BIFF8 Workbook streams byte by byte and checks what ParseWorkbookFormulas reads from
 * them. The helpers nest. U16 and U32 write little-endian integers, Record wraps data in the
 * four-byte type-and-length header, and Formula, NumberResult and Marker fill a FORMULA record's
 * fields. Stream then lays the worksheets out after a globals substream whose BOUNDSHEET offsets
 * point at each worksheet's BOF.
 */
#include "app/import/workbook_formulas.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace app::import {
namespace {

std::string U16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string U32(std::uint32_t v) {
    return U16(v & 0xFFFF) + U16(v >> 16);
}

// The header is the type and then the data's length, two bytes each; U16 keeps only the length's
// low 16 bits, so data must stay under 65536 bytes.
std::string Record(unsigned type, const std::string& data) {
    return U16(type) + U16(static_cast<unsigned>(data.size())) + data;
}

// Version 0x0600, then the substream kind as used below (0x0005 globals, 0x0010 worksheet, 0x0020
// chart) and 12 zero bytes: 20 bytes with the header.
std::string Bof(unsigned kind) {
    return Record(0x0809, U16(0x0600) + U16(kind) + std::string(12, '\0'));
}

// A FORMULA record at (row, column) with this 8-byte result and no parsed expression.
std::string Formula(unsigned row, unsigned column, const std::string& result, unsigned flags = 0) {
    // Format index 15, the 8-byte result, flags, four reserved bytes and a zero expression length:
    // 22 bytes of data, above the parser's 20-byte minimum.
    return Record(0x0006, U16(row) + U16(column) + U16(15) + result + U16(flags) + U32(0) + U16(0));
}

// The double's bits, low word first, so the parser gets the value back when it rebuilds it from
// bytes 7 down to 0.
std::string NumberResult(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return U32(static_cast<std::uint32_t>(bits)) + U32(static_cast<std::uint32_t>(bits >> 32));
}

// Byte 0 is the kind the parser switches on (0 text follows, 1 boolean, 2 error, any other empty
// text) and byte 2 its detail; the closing 0xFFFF tells it this is no number.
std::string Marker(unsigned kind, unsigned detail = 0) {
    return std::string{static_cast<char>(kind), '\0', static_cast<char>(detail), '\0', '\0', '\0'} +
           U16(0xFFFF);
}

// A workbook stream with the worksheets (name, records between BOF and EOF), placed where the
// BOUNDSHEET records say.
std::string Stream(const std::vector<std::pair<std::string, std::string>>& sheets) {
    // Globals size: BOF (20) and EOF (4), plus for each worksheet a BOUNDSHEET of 4 header bytes,
    // 8 fixed bytes and one byte per name character. With "Uno" and "Due" that is 24 + 2 × 15 =
    // 54, the first worksheet's BOF offset.
    std::size_t globals = Bof(0x0005).size() + Record(0x000A, "").size();
    for (const auto& [name, body] : sheets) {
        globals += 4 + 8 + name.size();
    }
    std::string boundSheets;
    std::string bodies;
    for (const auto& [name, body] : sheets) {
        // Offset, two zero bytes, the name's length and a zero option byte (one byte per
        // character); each offset adds the bodies already laid out before it.
        boundSheets += Record(0x0085, U32(static_cast<std::uint32_t>(globals + bodies.size())) + '\0' + '\0' +
                                          static_cast<char>(name.size()) + '\0' + name);
        bodies += Bof(0x0010) + body + Record(0x000A, "");
    }
    return Bof(0x0005) + boundSheets + Record(0x000A, "") + bodies;
}

// The SHAREDFMLA record between the text formula and its STRING keeps the text pending. A boolean
// marker with detail 1 gives the number 1. Kind 3 gives Empty, and so does a STRING with a count
// of 0.
TEST(WorkbookFormulas, ReadsEveryKindOfResult) {
    const std::string chart = Bof(0x0020) + Formula(0, 0, NumberResult(99)) + Record(0x000A, "");
    const WorkbookFormulas f = ParseWorkbookFormulas(Stream(
        {{"Uno", Formula(3, 0, NumberResult(4)) + Formula(3, 1, Marker(0), 0x08) + Record(0x04BC, "shared") +
                     // "NICCOL" in one byte per letter, then "Ò!" in UTF-16 in a CONTINUE record.
                     Record(0x0207, U16(8) + '\0' + "NICCOL") +
                     Record(0x003C, std::string("\x01\xD2\x00!\x00", 5)) + Formula(4, 0, Marker(1, 1)) +
                     Formula(4, 1, Marker(2, 0x07)) + Formula(5, 0, Marker(3)) + Formula(5, 1, Marker(0)) +
                     Record(0x0207, U16(0) + '\0') + chart + Formula(6, 0, Marker(2, 0x2A))},
         {"Due", Formula(0, 0, Marker(0)) + Record(0x0203, std::string(14, '\0')) +
                     Record(0x0207, U16(1) + '\0' + "X")}}));
    ASSERT_EQ(f.sheets.size(), 2u);
    struct Case {
        const char* sheet;
        unsigned row, column;
        FormulaValueKind kind;
        double number;
        std::string text;
    };
    const Case cases[] = {
        {"Uno", 3, 0, FormulaValueKind::Number, 4, ""},
        {"Uno", 3, 1, FormulaValueKind::Text, 0, "NICCOL\xC3\x92!"},
        {"Uno", 4, 0, FormulaValueKind::Number, 1, ""},
        {"Uno", 4, 1, FormulaValueKind::Error, 0, "#DIV/0!"},
        {"Uno", 5, 0, FormulaValueKind::Empty, 0, ""},
        {"Uno", 5, 1, FormulaValueKind::Empty, 0, ""},
        {"Uno", 6, 0, FormulaValueKind::Error, 0, "#N/D"},  // after the embedded chart
        // A STRING record after another cell record belongs to no formula.
        {"Due", 0, 0, FormulaValueKind::Empty, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sheet) + " " + std::to_string(c.row) + "," + std::to_string(c.column));
        const FormulaValue* v = f.Find(c.sheet, c.row, c.column);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->kind, c.kind);
        EXPECT_EQ(v->number, c.number);
        EXPECT_EQ(v->text, c.text);
    }
    EXPECT_EQ(f.Find("Uno", 0, 0), nullptr);  // the chart's formula is no cell of the worksheet
    EXPECT_EQ(f.Find("Tre", 3, 0), nullptr);
}

// Cutting 10 bytes removes the final EOF (4 bytes) and 6 of the FORMULA's 26, so the reader stops
// before that record.
TEST(WorkbookFormulas, GivesNothingForAnEncryptedOrCutStream) {
    const std::string stream = Stream({{"Uno", Formula(3, 0, NumberResult(4))}});
    EXPECT_NE(ParseWorkbookFormulas(stream).Find("Uno", 3, 0), nullptr);
    std::string encrypted = stream;
    // FILEPASS right after the globals BOF makes the walk return an empty result, so not even the
    // sheet names are kept.
    encrypted.insert(Bof(0x0005).size(), Record(0x002F, std::string(6, '\0')));
    EXPECT_TRUE(ParseWorkbookFormulas(encrypted).sheets.empty());
    // Cut inside the FORMULA record: the record is not read.
    EXPECT_EQ(ParseWorkbookFormulas(stream.substr(0, stream.size() - 10)).Find("Uno", 3, 0), nullptr);
    // An empty stream has no room for a record header, so the first read ends the walk.
    EXPECT_TRUE(ParseWorkbookFormulas("").sheets.empty());
}

}  // namespace
}  // namespace app::import

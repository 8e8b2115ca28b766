#include "app/import/workbook_cells.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "app/import/biff_test_records.h"
#include "testsupport/test_data.h"

namespace app::import {
namespace {

using biff::Record;
using biff::U16;
using biff::U32;

std::string Bof(unsigned kind, unsigned version = 0x0600) {
    return Record(0x0809, U16(version) + U16(kind) + std::string(12, '\0'));
}

const std::string kEof = Record(0x000A, "");

std::string Cell(unsigned row, unsigned column) {
    return U16(row) + U16(column) + U16(15);
}

std::string Double(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return U32(static_cast<std::uint32_t>(bits)) + U32(static_cast<std::uint32_t>(bits >> 32));
}

// A FORMULA record at (row, column) with this 8-byte result and no parsed expression.
std::string Formula(unsigned row, unsigned column, const std::string& result, unsigned flags = 0,
                    unsigned type = 0x0006) {
    return Record(type, Cell(row, column) + result + U16(flags) + U32(0) + U16(0));
}

std::string Marker(unsigned kind, unsigned detail = 0) {
    return std::string{static_cast<char>(kind), '\0', static_cast<char>(detail), '\0', '\0', '\0'} +
           U16(0xFFFF);
}

// A string of one byte per character, with its count and option byte.
std::string Narrow(const std::string& text) {
    return U16(static_cast<unsigned>(text.size())) + '\0' + text;
}

std::string LabelSst(unsigned row, unsigned column, std::uint32_t index) {
    return Record(0x00FD, Cell(row, column) + U32(index));
}

struct SheetSource {
    std::string name;
    std::string body;  // the records between BOF and EOF
    char type = 0;     // 0 a worksheet, 2 a chart sheet
};

// A workbook stream: the globals with `globals` records after the BOUNDSHEET records, then the
// sheets where the BOUNDSHEET records say.
std::string Stream(const std::vector<SheetSource>& sheets, const std::string& globals = "") {
    std::size_t before = Bof(0x0005).size() + globals.size() + kEof.size();
    for (const SheetSource& sheet : sheets) {
        before += 4 + 8 + sheet.name.size();
    }
    std::string boundSheets;
    std::string bodies;
    for (const SheetSource& sheet : sheets) {
        boundSheets +=
            Record(0x0085, U32(static_cast<std::uint32_t>(before + bodies.size())) + '\0' + sheet.type +
                               static_cast<char>(sheet.name.size()) + '\0' + sheet.name);
        bodies += Bof(sheet.type == 0 ? 0x0010 : 0x0020) + sheet.body + kEof;
    }
    return Bof(0x0005) + boundSheets + globals + kEof + bodies;
}

struct Expected {
    unsigned row, column;
    CellKind kind;
    double number;
    std::string text;
    bool formula = false;
};

void ExpectCells(const Worksheet& sheet, const std::vector<Expected>& cells) {
    for (const Expected& c : cells) {
        SCOPED_TRACE(sheet.name + " " + std::to_string(c.row) + "," + std::to_string(c.column));
        const CellValue* v = sheet.Find(c.row, c.column);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->kind, c.kind);
        EXPECT_EQ(v->number, c.number);
        EXPECT_EQ(v->text, c.text);
        EXPECT_EQ(v->formula, c.formula);
    }
}

TEST(WorkbookCells, ReadsEveryKindOfFormulaResult) {
    const std::string chart = Bof(0x0020) + Formula(0, 0, Double(99)) + kEof;
    const WorkbookCells f = ParseWorkbookStream(Stream(
        {{"Uno", Formula(3, 0, Double(4)) + Formula(3, 1, Marker(0), 0x08) + Record(0x04BC, "shared") +
                     // "NICCOL" in one byte per letter, then "Ò!" in UTF-16 in a CONTINUE record.
                     Record(0x0207, U16(8) + '\0' + "NICCOL") +
                     Record(0x003C, std::string("\x01\xD2\x00!\x00", 5)) + Formula(4, 0, Marker(1, 1)) +
                     Formula(4, 1, Marker(2, 0x07)) + Formula(5, 0, Marker(3)) + Formula(5, 1, Marker(0)) +
                     Record(0x0207, Narrow("")) + chart + Formula(6, 0, Marker(2, 0x2A))},
         {"Due", Record(0x0203, Cell(0, 1) + Double(2)) + Record(0x0207, Narrow("X"))}}));
    ASSERT_EQ(f.status, WorkbookStatus::Read);
    ASSERT_EQ(f.sheets.size(), 2u);
    ExpectCells(f.sheets[0], {
                                 {3, 0, CellKind::Number, 4, "", true},
                                 {3, 1, CellKind::Text, 0, "NICCOL\xC3\x92!", true},
                                 {4, 0, CellKind::Number, 1, "", true},
                                 {4, 1, CellKind::Error, 0, "#DIV/0!", true},
                                 {5, 0, CellKind::Empty, 0, "", true},
                                 {5, 1, CellKind::Empty, 0, "", true},
                                 {6, 0, CellKind::Error, 0, "#N/D", true},  // after the embedded chart
                             });
    // A STRING record after another cell record belongs to no formula.
    ExpectCells(f.sheets[1], {{0, 1, CellKind::Number, 2, ""}});
    EXPECT_EQ(f.sheets[1].cells.size(), 1u);
    EXPECT_EQ(f.sheets[0].Find(0, 0), nullptr);  // the chart's formula is no cell of the worksheet
}

// The FORMULA record under its own number and those of Excel 3.0 and 4.0, with the text result in
// the STRING record after it, and after an ARRAY (array formula) or TABLE (data table) record.
TEST(WorkbookCells, ReadsFormulasUnderEveryNumberAndTheirTextAfterAnArrayOrATable) {
    const std::string array = Record(0x0221, U16(0) + U16(0) + '\0' + '\0' + U16(0) + U32(0) + U16(0));
    const std::string table =
        Record(0x0236, U16(0) + U16(0) + '\0' + '\0' + U16(0) + U16(0) + U16(0) + U16(0) + U16(0));
    struct Case {
        const char* name;
        unsigned type;
        std::string between;  // the records between the FORMULA and its STRING
    };
    const Case cases[] = {
        {"FORMULA", 0x0006, ""},
        {"FORMULA of Excel 3.0", 0x0206, ""},
        {"FORMULA of Excel 4.0", 0x0406, ""},
        {"array formula", 0x0006, array},
        {"data table", 0x0006, table},
        {"array formula of Excel 4.0", 0x0406, array},
        {"shared formula", 0x0006, Record(0x04BC, "shared")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbookCells f = ParseWorkbookStream(Stream(
            {{"Uno", Formula(0, 0, Marker(0), 0, c.type) + c.between + Record(0x0207, Narrow("LISTA")) +
                         Formula(2, 0, Double(7), 0, c.type) + Formula(2, 1, Marker(2, 0x07), 0, c.type) +
                         Formula(3, 0, Marker(1, 1), 0, c.type)}}));
        ASSERT_EQ(f.status, WorkbookStatus::Read);
        ASSERT_EQ(f.sheets.size(), 1u);
        ExpectCells(f.sheets[0], {{0, 0, CellKind::Text, 0, "LISTA", true},
                                  {2, 0, CellKind::Number, 7, "", true},
                                  {2, 1, CellKind::Error, 0, "#DIV/0!", true},
                                  {3, 0, CellKind::Number, 1, "", true}});
    }
}

// A formula giving a text keeps it in the STRING record after it: when another record comes
// first, the cell's value is not in the stream and the workbook is refused naming the cell.
TEST(WorkbookCells, RefusesAFormulaWhoseTextIsNotInTheStream) {
    const std::string array = Record(0x0221, U16(0) + U16(0) + '\0' + '\0' + U16(0) + U32(0) + U16(0));
    struct Case {
        const char* name;
        std::string after;  // the records after the formula in B3
        std::uint16_t record;
    };
    const Case cases[] = {
        {"another cell", Record(0x0203, Cell(2, 2) + Double(2)), 0x0203},
        {"an array formula and another cell", array + Record(0x0203, Cell(2, 2) + Double(2)), 0x0203},
        {"the end of the worksheet", "", 0x000A},
        {"an embedded chart", Bof(0x0020) + kEof, 0x0809},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbookCells f = ParseWorkbookStream(Stream({{"Uno", Formula(2, 1, Marker(0)) + c.after}}));
        EXPECT_EQ(f.status, WorkbookStatus::UnreadableCell);
        EXPECT_TRUE(f.sheets.empty());
        EXPECT_EQ(f.refusedCell.sheet, "Uno");
        EXPECT_EQ(f.refusedCell.row, 2u);
        EXPECT_EQ(f.refusedCell.column, 1u);
        EXPECT_EQ(f.refusedCell.record, c.record);
        EXPECT_EQ(f.refusedCell.why, CellRefusal::TextResultMissing);
    }
}

// The cell records of Excel 2.x hold their values where a BIFF8 stream does not say: the workbook
// is refused naming the cell, never read without it. Their blank holds no value, and their STRING
// after no formula belongs to no cell.
TEST(WorkbookCells, RefusesACellInARecordOfExcel2NamingIt) {
    const std::string attributes(3, '\0');
    const auto place = [](unsigned row, unsigned column) { return U16(row) + U16(column); };
    struct Case {
        const char* name;
        std::string records;
        WorkbookStatus status;
        RefusedCell cell;  // in the sheet "Due è", its name one byte a letter
    };
    const Case cases[] = {
        {"INTEGER",
         Record(0x0002, place(3, 0) + attributes + U16(7)),
         WorkbookStatus::UnreadableCell,
         {"", 3, 0, 0x0002}},
        {"NUMBER",
         Record(0x0003, place(4, 27) + attributes + Double(7)),
         WorkbookStatus::UnreadableCell,
         {"", 4, 27, 0x0003}},
        {"LABEL",
         Record(0x0004, place(0, 0) + attributes + "\x05LISTA"),
         WorkbookStatus::UnreadableCell,
         {"", 0, 0, 0x0004}},
        {"BOOLERR",
         Record(0x0005, place(2, 1) + attributes + '\x01' + '\0'),
         WorkbookStatus::UnreadableCell,
         {"", 2, 1, 0x0005}},
        {"STRING after a formula",
         Formula(5, 1, Marker(0)) + Record(0x0007, "\x05LISTA"),
         WorkbookStatus::UnreadableCell,
         {"", 5, 1, 0x0007}},
        {"cut short", Record(0x0002, U16(3)), WorkbookStatus::Damaged, {}},
        {"BLANK", Record(0x0001, place(3, 0) + attributes), WorkbookStatus::Read, {}},
        {"STRING after no formula", Record(0x0007, "\x05LISTA"), WorkbookStatus::Read, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbookCells f = ParseWorkbookStream(
            Stream({{"Uno", Record(0x0203, Cell(0, 0) + Double(1))}, {"Due \xE8", c.records}}));
        EXPECT_EQ(f.status, c.status);
        if (c.status == WorkbookStatus::Read) {
            ASSERT_EQ(f.sheets.size(), 2u);
            EXPECT_TRUE(f.sheets[1].cells.empty());
            continue;
        }
        EXPECT_TRUE(f.sheets.empty());
        if (c.status == WorkbookStatus::UnreadableCell) {
            EXPECT_EQ(f.refusedCell.sheet, "Due \xC3\xA8");
            EXPECT_EQ(f.refusedCell.row, c.cell.row);
            EXPECT_EQ(f.refusedCell.column, c.cell.column);
            EXPECT_EQ(f.refusedCell.record, c.cell.record);
        }
    }
}

// The shared strings go on in CONTINUE records, each opening with its own option byte where a
// string's characters go on: "CONTINUA" is split, its second half in UTF-16.
TEST(WorkbookCells, ReadsEveryKindOfConstantCell) {
    const std::string rich = U16(4) + "\x08" + U16(1) + "RICH" + U32(0);  // one formatting run
    const std::string phonetic = U16(3) + "\x04" + U32(2) + "FON" + "xy";
    const std::string sst =
        Record(0x00FC, U32(9) + U32(5) + Narrow("") + rich + phonetic + U16(8) + '\0' + "CONT") +
        Record(0x003C, std::string("\x01I\0N\0U\0A\0", 9) + Narrow("ULTIMA"));
    const std::string mulRk =
        U16(7) + U16(1) + U16(15) + U32((5u << 2) | 2) + U16(15) + U32((-7u << 2) | 3) + U16(15) +
        U32(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(2.5) >> 32)) + U16(3);
    const WorkbookCells f = ParseWorkbookStream(Stream(
        {{"Costanti", LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(0, 2, 2) + LabelSst(0, 3, 3) +
                          LabelSst(0, 4, 4) +
                          Record(0x0204, Cell(1, 0) + U16(2) + '\x01' +
                                             std::string("\xAC\x20"
                                                         "A\0",
                                                         4)) +
                          Record(0x0203, Cell(2, 0) + Double(1.25)) +
                          Record(0x027E, Cell(3, 0) + U32((12345u << 2) | 3)) + Record(0x0201, Cell(4, 0)) +
                          Record(0x00BE, U16(5) + U16(0) + U16(15) + U16(15) + U16(1)) +
                          Record(0x0205, Cell(6, 0) + '\x01' + '\0') +
                          Record(0x0205, Cell(6, 1) + '\x0F' + '\x01') + Record(0x00BD, mulRk)}},
        sst));
    ASSERT_EQ(f.status, WorkbookStatus::Read);
    ASSERT_EQ(f.sheets.size(), 1u);
    EXPECT_EQ(f.sheets[0].name, "Costanti");
    ExpectCells(f.sheets[0], {
                                 {0, 0, CellKind::Empty, 0, ""},
                                 {0, 1, CellKind::Text, 0, "RICH"},
                                 {0, 2, CellKind::Text, 0, "FON"},
                                 {0, 3, CellKind::Text, 0, "CONTINUA"},
                                 {0, 4, CellKind::Text, 0, "ULTIMA"},
                                 {1, 0, CellKind::Text, 0,
                                  "\xE2\x82\xAC"
                                  "A"},
                                 {2, 0, CellKind::Number, 1.25, ""},
                                 {3, 0, CellKind::Number, 123.45, ""},
                                 {6, 0, CellKind::Number, 1, ""},
                                 {6, 1, CellKind::Error, 0, "#VALORE!"},
                                 {7, 1, CellKind::Number, 5, ""},
                                 {7, 2, CellKind::Number, -0.07, ""},
                                 {7, 3, CellKind::Number, 2.5, ""},
                             });
    // The MULRK's three numbers and no more: the bytes after it are the next record's.
    EXPECT_EQ(f.sheets[0].Find(7, 4), nullptr);
    // Blank cells hold no value.
    EXPECT_EQ(f.sheets[0].Find(4, 0), nullptr);
    EXPECT_EQ(f.sheets[0].Find(5, 0), nullptr);
    EXPECT_EQ(f.sheets[0].Find(5, 1), nullptr);
}

TEST(WorkbookCells, LeavesOutChartSheets) {
    const WorkbookCells f =
        ParseWorkbookStream(Stream({{"Grafico", Record(0x0203, Cell(0, 0) + Double(1)), 2},
                                    {"Lista", Record(0x0203, Cell(0, 0) + Double(2))}}));
    ASSERT_EQ(f.status, WorkbookStatus::Read);
    ASSERT_EQ(f.sheets.size(), 1u);
    EXPECT_EQ(f.sheets[0].name, "Lista");
}

// A stream that does not read whole is refused whole: no worksheet of it is read.
TEST(WorkbookCells, RefusesAStreamThatDoesNotReadWhole) {
    const std::string sheet = Record(0x0203, Cell(0, 0) + Double(1));
    const std::string good =
        Stream({{"Uno", sheet}, {"Due", LabelSst(0, 0, 0)}}, Record(0x00FC, U32(1) + U32(1) + Narrow("A")));
    ASSERT_EQ(ParseWorkbookStream(good).status, WorkbookStatus::Read);
    std::string encrypted = good;
    encrypted.insert(Bof(0x0005).size(), Record(0x002F, std::string(6, '\0')));
    std::string samePlace = Stream({{"Uno", sheet}, {"Due", sheet}});
    // The second BOUNDSHEET's offset, written over with the first's.
    const std::size_t second = Bof(0x0005).size() + 4 + 8 + 3 + 4;
    samePlace.replace(second, 4, samePlace.substr(Bof(0x0005).size() + 4, 4));
    struct Case {
        const char* name;
        std::string stream;
        WorkbookStatus status;
    };
    const Case cases[] = {
        {"empty", "", WorkbookStatus::Damaged},
        {"Excel 5.0", Bof(0x0005, 0x0500) + kEof, WorkbookStatus::OlderVersion},
        {"Excel 5.0 worksheet", Bof(0x0010, 0x0500) + kEof, WorkbookStatus::OlderVersion},
        {"worksheet first", Bof(0x0010) + kEof, WorkbookStatus::NotWorkbook},
        {"encrypted", encrypted, WorkbookStatus::Encrypted},
        {"globals without end", Bof(0x0005), WorkbookStatus::Damaged},
        {"worksheet cut", good.substr(0, good.size() - 1), WorkbookStatus::Damaged},
        {"worksheet without end", good.substr(0, good.size() - kEof.size()), WorkbookStatus::Damaged},
        {"shared string missing", Stream({{"Uno", LabelSst(0, 0, 0)}}), WorkbookStatus::Damaged},
        {"shared string cut",
         Stream({{"Uno", sheet}}, Record(0x00FC, U32(1) + U32(1) + U16(5) + '\0' + "AB")),
         WorkbookStatus::Damaged},
        {"number cut", Stream({{"Uno", Record(0x0203, Cell(0, 0) + "1234")}}), WorkbookStatus::Damaged},
        {"offset into the globals", Stream({{"Uno", sheet}}).replace(Bof(0x0005).size() + 4, 4, U32(0)),
         WorkbookStatus::Damaged},
        {"offset past the end", Stream({{"Uno", sheet}}).replace(Bof(0x0005).size() + 4, 4, U32(1u << 30)),
         WorkbookStatus::Damaged},
        {"two sheets in one place", samePlace, WorkbookStatus::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbookCells f = ParseWorkbookStream(c.stream);
        EXPECT_EQ(f.status, c.status);
        EXPECT_TRUE(f.sheets.empty());
    }
}

TEST(WorkbookCells, ReadsTheShippedExampleAndRefusesOtherFiles) {
    const WorkbookCells example =
        ReadWorkbookCells(testsupport::RepositoryPath("doc/specxls/esempio_liste.xls").string());
    ASSERT_EQ(example.status, WorkbookStatus::Read);
    ASSERT_EQ(example.sheets.size(), 2u);
    EXPECT_EQ(example.sheets[1].name, "Lista 2");
    ExpectCells(example.sheets[0], {{0, 0, CellKind::Text, 0, "LISTA CIVICA PER IL PAESE"},
                                    {4, 0, CellKind::Number, 3, ""},
                                    {4, 1, CellKind::Text, 0, "ESPOSITO ANNA"}});
    EXPECT_EQ(
        ReadWorkbookCells(testsupport::RepositoryPath("doc/specxls/esempio_liste.fods").string()).status,
        WorkbookStatus::NotWorkbook);
}

}  // namespace
}  // namespace app::import

#include "app/import/workbook_cells.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "app/import/little_endian.h"
#include "app/import/workbook_decryption.h"
#include "platform/text/cp1252.h"

namespace app::import {

namespace {

// Record types of the Workbook stream (BIFF8).
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSharedStrings = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kRichLabel = 0x00D6;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kMulBlank = 0x00BE;
// The FORMULA record under the numbers of Excel 3.0 and 4.0, which some programs still write in a
// BIFF8 stream: its row, column, format and result lie where BIFF8's do, so it reads as FORMULA.
constexpr std::uint16_t kFormulaBiff3 = 0x0206;
constexpr std::uint16_t kFormulaBiff4 = 0x0406;
// The cell records of Excel 2.x. A blank holds no value; the others give a cell 3 bytes of
// attributes where BIFF8 gives 2 of format, so where their value lies in a BIFF8 stream is not
// clear: the cell is refused, not guessed. Their STRING holds the text result of the FORMULA before it.
constexpr std::uint16_t kBlankBiff2 = 0x0001;
constexpr std::uint16_t kIntegerBiff2 = 0x0002;
constexpr std::uint16_t kNumberBiff2 = 0x0003;
constexpr std::uint16_t kLabelBiff2 = 0x0004;
constexpr std::uint16_t kBoolErrBiff2 = 0x0005;
constexpr std::uint16_t kStringBiff2 = 0x0007;
// Records that may stand between a FORMULA and the STRING holding its text result.
constexpr std::uint16_t kSharedFormula = 0x04BC;
constexpr std::uint16_t kArray = 0x0221;
constexpr std::uint16_t kTable = 0x0236;

// The BOF record: the BIFF version and the kind of substream it opens.
constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;  // Excel 5.0 and 95
constexpr std::uint16_t kGlobalsSubstream = 0x0005;
constexpr std::uint16_t kWorksheetSubstream = 0x0010;
// The BOUNDSHEET record's sheet type of a worksheet (the others are macro sheets, charts, modules).
constexpr unsigned char kWorksheetType = 0;

constexpr std::size_t kRecordHeaderBytes = 4;
constexpr std::size_t kCellHeaderBytes = 6;  // row, column, format
constexpr std::size_t kCellPlaceBytes = 4;   // row, column
// Row, column, format, result, flags, reserved: BIFF8's fixed part. A FORMULA of Excel 3.0 or 4.0
// holds as many bytes: its formula's size and the smallest formula (one token of 2 bytes).
constexpr std::size_t kFormulaFixedBytes = 20;
constexpr std::size_t kMulRkEntryBytes = 6;  // format, RK value
// A record goes on in more CONTINUE records than this only in a damaged stream: the largest
// stream read holds about 8,200 records of the largest size a writer makes (8,224 bytes).
constexpr std::size_t kMaxContinueRecords = 16384;

// Ends the reading of a stream that is not read: caught where the stream's reading starts.
struct Refusal {
    WorkbookStatus status;
    RefusedCell cell;  // UnreadableCell only
};

[[noreturn]] void Refuse(WorkbookStatus status) {
    throw Refusal{status, {}};
}

// Ends the reading of a stream at a FILEPASS record: the records after it are encrypted.
struct EncryptedFrom {
    std::size_t filePass;  // the record's position
};
constexpr std::size_t kNoDecryptedFilePass = SIZE_MAX;

struct Record {
    std::size_t position = 0;
    std::uint16_t type = 0;
    std::string_view data;
};

// The record's data, which must hold at least `size` bytes.
std::string_view Fixed(const Record& record, std::size_t size) {
    if (record.data.size() < size) {
        Refuse(WorkbookStatus::Damaged);
    }
    return record.data;
}

// The stream's records in order from a position; a record cut short by the stream's end ends it.
class RecordReader {
  public:
    RecordReader(std::string_view stream, std::size_t at)
        : stream_(stream), at_(std::min(at, stream.size())) {}
    bool Next(Record& record) {
        if (stream_.size() - at_ < kRecordHeaderBytes) {
            return false;
        }
        const std::uint16_t length = U16(stream_, at_ + 2);
        if (stream_.size() - at_ - kRecordHeaderBytes < length) {
            return false;
        }
        record = {at_, U16(stream_, at_), stream_.substr(at_ + kRecordHeaderBytes, length)};
        at_ += kRecordHeaderBytes + length;
        return true;
    }
    // The next record; a stream that ends first is damaged.
    Record Required() {
        Record record;
        if (!Next(record)) {
            Refuse(WorkbookStatus::Damaged);
        }
        return record;
    }
    // The record after the current one, left unread.
    std::optional<Record> Peek() const {
        RecordReader copy = *this;
        Record record;
        return copy.Next(record) ? std::optional<Record>(record) : std::nullopt;
    }
    std::size_t Position() const { return at_; }

  private:
    std::string_view stream_;
    std::size_t at_ = 0;
};

// A record's data from an offset and that of the CONTINUE records after it, read as one run of
// bytes; where a string's characters go on into the next record, that record opens with an
// option byte of its own saying whether they take one byte or two. Reading past the end refuses
// the stream as damaged.
class ContinuedData {
  public:
    // A text of one record that is never continued.
    explicit ContinuedData(std::string_view data) : pieces_{data} {}
    ContinuedData(const Record& record, std::size_t from, RecordReader& reader) {
        pieces_.push_back(Fixed(record, from).substr(from));
        for (auto next = reader.Peek(); next && next->type == kContinue; next = reader.Peek()) {
            if (pieces_.size() > kMaxContinueRecords) {
                Refuse(WorkbookStatus::TooLarge);
            }
            pieces_.push_back(reader.Required().data);
        }
    }
    bool AtEnd() {
        SkipFinishedPieces();
        return piece_ == pieces_.size();
    }
    unsigned char Byte() {
        if (AtEnd()) {
            Refuse(WorkbookStatus::Damaged);
        }
        return static_cast<unsigned char>(pieces_[piece_][at_++]);
    }
    std::uint16_t Word() {
        const unsigned char low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    std::uint32_t DoubleWord() {
        const std::uint16_t low = Word();
        return low | (static_cast<std::uint32_t>(Word()) << 16);
    }
    void Skip(std::size_t count) {
        while (count > 0) {
            if (AtEnd()) {
                Refuse(WorkbookStatus::Damaged);
            }
            const std::size_t n = std::min(count, pieces_[piece_].size() - at_);
            at_ += n;
            count -= n;
        }
    }
    std::u16string Characters(std::size_t count, bool wide) {
        std::u16string out;
        while (out.size() < count) {
            if (piece_ == pieces_.size()) {
                Refuse(WorkbookStatus::Damaged);
            }
            if (at_ == pieces_[piece_].size()) {
                ++piece_;
                at_ = 0;
                wide = (Byte() & 1) != 0;
                continue;
            }
            out.push_back(wide ? static_cast<char16_t>(Word()) : static_cast<char16_t>(Byte()));
        }
        return out;
    }

  private:
    void SkipFinishedPieces() {
        while (piece_ < pieces_.size() && at_ == pieces_[piece_].size()) {
            ++piece_;
            at_ = 0;
        }
    }

    std::vector<std::string_view> pieces_;
    std::size_t piece_ = 0;
    std::size_t at_ = 0;
};

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            ch = 0xFFFD;
        }
        platform::AppendUtf8(out, ch);
    }
    return out;
}

// A string as cells and STRING records hold it: character count, option byte, characters.
std::string UnicodeString(ContinuedData& data) {
    const std::size_t count = data.Word();
    const bool wide = (data.Byte() & 1) != 0;
    return Utf16ToUtf8(data.Characters(count, wide));
}

// A shared string: as UnicodeString, with formatting runs and phonetic data, which are skipped.
std::string RichString(ContinuedData& data) {
    const std::size_t count = data.Word();
    const unsigned char options = data.Byte();
    const std::size_t runs = (options & 0x08) != 0 ? data.Word() : 0;
    const std::size_t phonetic = (options & 0x04) != 0 ? data.DoubleWord() : 0;
    std::u16string text = data.Characters(count, (options & 1) != 0);
    data.Skip(4 * runs);
    data.Skip(phonetic);
    return Utf16ToUtf8(text);
}

std::vector<std::string> SharedStrings(ContinuedData data) {
    data.Skip(4);  // the count of the cells that use them
    const std::uint32_t unique = data.DoubleWord();
    std::vector<std::string> strings;
    while (strings.size() < unique && !data.AtEnd()) {
        if (strings.size() == kMaxSharedStrings) {
            Refuse(WorkbookStatus::TooLarge);
        }
        strings.push_back(RichString(data));
    }
    return strings;
}

// The error's name as the Italian Excel and LibreOffice Calc show it in the cell.
std::string ErrorName(unsigned char code) {
    switch (code) {
        case 0x00:
            return "#NULLO!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALORE!";
        case 0x17:
            return "#RIF!";
        case 0x1D:
            return "#NOME?";
        case 0x24:
            return "#NUM!";
        case 0x2A:
            return "#N/D";
        default:
            return "#" + std::to_string(code);
    }
}

CellValue NumberValue(double number) {
    return {CellKind::Number, number, {}, false};
}

CellValue TextValue(std::string text) {
    const CellKind kind = text.empty() ? CellKind::Empty : CellKind::Text;
    return {kind, 0, std::move(text), false};
}

// The compact number form: a whole number or the high 32 bits of a double, either of them
// possibly to be divided by 100.
double RkNumber(std::uint32_t rk) {
    double number = (rk & 2) != 0 ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                                  : std::bit_cast<double>(static_cast<std::uint64_t>(rk & ~3u) << 32);
    return (rk & 1) != 0 ? number / 100 : number;
}

double DoubleAt(std::string_view data, std::size_t at) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(U32(data, at)) |
                                 (static_cast<std::uint64_t>(U32(data, at + 4)) << 32));
}

// The result field of a FORMULA record: an IEEE double, or a marker (last two bytes FFFF) whose
// first byte says text (in the STRING record that follows), boolean, error or empty text.
CellValue FormulaResult(std::string_view result, bool& textFollows) {
    CellValue value;
    value.formula = true;
    textFollows = false;
    if (U16(result, 6) != 0xFFFF) {
        value.kind = CellKind::Number;
        value.number = DoubleAt(result, 0);
        return value;
    }
    const auto detail = static_cast<unsigned char>(result[2]);
    switch (static_cast<unsigned char>(result[0])) {
        case 0x00:
            textFollows = true;
            break;
        case 0x01:
            value.kind = CellKind::Number;
            value.number = detail != 0 ? 1 : 0;
            break;
        case 0x02:
            value.kind = CellKind::Error;
            value.text = ErrorName(detail);
            break;
        default:
            break;
    }
    return value;
}

// A BOF record of Excel 5.0/95 (BIFF5).
bool IsOlderBof(const Record& record) {
    return record.type == kBof && record.data.size() >= 4 && U16(record.data, 0) == kBiff5;
}

// A BOF record of BIFF8 opening a substream of this kind.
bool IsBof(const Record& record, std::uint16_t kind) {
    return record.type == kBof && record.data.size() >= 4 && U16(record.data, 0) == kBiff8 &&
           U16(record.data, 2) == kind;
}

struct BoundSheet {
    std::size_t start = 0;  // the position of the worksheet's BOF record
    std::size_t index = 0;  // among the worksheets, in the workbook's order
};

// The records of the workbook globals: the worksheets and the shared strings.
class Globals {
  public:
    void Read(RecordReader& reader, WorkbookCells& out) {
        for (Record record = reader.Required(); record.type != kEof; record = reader.Required()) {
            if (record.type == kFilePass && record.position != decryptedFilePass) {
                throw EncryptedFrom{record.position};
            } else if (record.type == kBoundSheet) {
                ReadBoundSheet(record, out);
            } else if (record.type == kSharedStrings) {
                strings = SharedStrings(ContinuedData(record, 0, reader));
            }
        }
    }

    std::size_t decryptedFilePass = kNoDecryptedFilePass;  // the FILEPASS of a decrypted stream
    std::vector<BoundSheet> sheets;
    std::vector<std::string> strings;

  private:
    void ReadBoundSheet(const Record& record, WorkbookCells& out) {
        const std::string_view data = Fixed(record, 8);
        if (static_cast<unsigned char>(data[5]) != kWorksheetType) {
            return;
        }
        ContinuedData name(data.substr(6));
        const std::size_t count = name.Byte();
        const bool wide = (name.Byte() & 1) != 0;
        sheets.push_back({U32(data, 0), out.sheets.size()});
        out.sheets.push_back({Utf16ToUtf8(name.Characters(count, wide)), {}});
    }
};

// The records of one worksheet, from its BOF to its EOF; a substream inside it (an embedded
// chart) holds none of its cells: its records are passed over.
class SheetReader {
  public:
    SheetReader(RecordReader& reader, const std::vector<std::string>& strings, std::size_t& cellCount)
        : reader_(reader), strings_(strings), cellCount_(cellCount) {}

    void Read(Worksheet& sheet) {
        if (!IsBof(reader_.Required(), kWorksheetSubstream)) {
            Refuse(WorkbookStatus::Damaged);
        }
        for (int depth = 1; depth > 0;) {
            const Record record = reader_.Required();
            if (depth == 1) {
                ExpectTextResult(sheet, record);
            }
            if (record.type == kBof) {
                ++depth;
            } else if (record.type == kEof) {
                --depth;
            } else if (depth == 1) {
                CellRecord(sheet, record);
            }
        }
    }

  private:
    // After a formula giving a text, the STRING record holding it (an ARRAY, TABLE or shared
    // formula may stand between): any other record leaves the cell's value unknown.
    void ExpectTextResult(const Worksheet& sheet, const Record& record) const {
        if (pending_ && record.type != kString && record.type != kStringBiff2 &&
            record.type != kSharedFormula && record.type != kArray && record.type != kTable) {
            throw Refusal{
                WorkbookStatus::UnreadableCell,
                {sheet.name, pending_->first, pending_->second, record.type, CellRefusal::TextResultMissing}};
        }
    }

    void CellRecord(Worksheet& sheet, const Record& record) {
        const std::optional<std::pair<unsigned, unsigned>> formula = pending_;
        if (record.type != kSharedFormula && record.type != kArray && record.type != kTable) {
            pending_.reset();
        }
        switch (record.type) {
            case kNumber:
                Put(sheet, record, NumberValue(DoubleAt(Fixed(record, kCellHeaderBytes + 8), 6)));
                break;
            case kRk:
                Put(sheet, record, NumberValue(RkNumber(U32(Fixed(record, kCellHeaderBytes + 4), 6))));
                break;
            case kMulRk:
                MulRk(sheet, record);
                break;
            case kLabelSst:
                Put(sheet, record, TextValue(SharedString(U32(Fixed(record, kCellHeaderBytes + 4), 6))));
                break;
            case kLabel:
            case kRichLabel: {
                ContinuedData text(record, kCellHeaderBytes, reader_);
                Put(sheet, record, TextValue(UnicodeString(text)));
                break;
            }
            case kBoolErr:
                Put(sheet, record, BoolErr(Fixed(record, kCellHeaderBytes + 2)));
                break;
            case kFormula:
            case kFormulaBiff3:
            case kFormulaBiff4:
                Formula(sheet, record);
                break;
            case kString:
                FormulaText(sheet, record, formula);
                break;
            case kIntegerBiff2:
            case kNumberBiff2:
            case kLabelBiff2:
            case kBoolErrBiff2:
                RefuseCell(sheet, record, {U16(Fixed(record, kCellPlaceBytes), 0), U16(record.data, 2)});
                break;
            case kStringBiff2:
                if (formula) {
                    RefuseCell(sheet, record, *formula);
                }
                break;
            case kBlank:
            case kMulBlank:
            case kBlankBiff2:
            default:
                break;
        }
    }

    [[noreturn]] static void RefuseCell(const Worksheet& sheet, const Record& record,
                                        std::pair<unsigned, unsigned> cell) {
        throw Refusal{WorkbookStatus::UnreadableCell,
                      {sheet.name, cell.first, cell.second, record.type, CellRefusal::OlderRecord}};
    }

    void Put(Worksheet& sheet, const Record& record, CellValue value) {
        PutAt(sheet, {U16(record.data, 0), U16(record.data, 2)}, std::move(value));
    }
    void PutAt(Worksheet& sheet, std::pair<unsigned, unsigned> cell, CellValue value) {
        auto [at, added] = sheet.cells.insert_or_assign(cell, std::move(value));
        if (added && ++cellCount_ > kMaxCells) {
            Refuse(WorkbookStatus::TooLarge);
        }
    }

    // Numbers in consecutive columns of a row: row, first column, (format, RK value) each, last column.
    void MulRk(Worksheet& sheet, const Record& record) {
        const std::string_view data = Fixed(record, 4 + 2);
        const unsigned row = U16(data, 0);
        const unsigned first = U16(data, 2);
        const std::size_t count = (data.size() - 6) / kMulRkEntryBytes;
        for (std::size_t i = 0; i < count; ++i) {
            PutAt(sheet, {row, static_cast<unsigned>(first + i)},
                  NumberValue(RkNumber(U32(data, 4 + i * kMulRkEntryBytes + 2))));
        }
    }

    std::string SharedString(std::uint32_t index) const {
        if (index >= strings_.size()) {
            Refuse(WorkbookStatus::Damaged);
        }
        return strings_[index];
    }

    static CellValue BoolErr(std::string_view data) {
        const auto value = static_cast<unsigned char>(data[6]);
        if (data[7] != 0) {
            return {CellKind::Error, 0, ErrorName(value), false};
        }
        return NumberValue(value != 0 ? 1 : 0);
    }

    void Formula(Worksheet& sheet, const Record& record) {
        const std::string_view data = Fixed(record, kFormulaFixedBytes);
        bool textFollows = false;
        const std::pair<unsigned, unsigned> cell{U16(data, 0), U16(data, 2)};
        PutAt(sheet, cell, FormulaResult(data.substr(6, 8), textFollows));
        pending_ = textFollows ? std::optional(cell) : std::nullopt;
    }

    // A STRING record holds the text result of the FORMULA before it; after any other record it
    // belongs to no cell.
    void FormulaText(Worksheet& sheet, const Record& record,
                     const std::optional<std::pair<unsigned, unsigned>>& formula) {
        ContinuedData data(record, 0, reader_);
        CellValue value = TextValue(UnicodeString(data));
        value.formula = true;
        if (formula) {
            PutAt(sheet, *formula, std::move(value));
        }
    }

    RecordReader& reader_;
    const std::vector<std::string>& strings_;
    std::size_t& cellCount_;
    std::optional<std::pair<unsigned, unsigned>> pending_;  // a formula whose text result is to follow
};

WorkbookCells ParseStream(std::string_view stream, std::size_t decryptedFilePass) {
    WorkbookCells out;
    RecordReader reader(stream, 0);
    const Record bof = reader.Required();
    if (IsOlderBof(bof)) {
        Refuse(WorkbookStatus::OlderVersion);
    }
    if (!IsBof(bof, kGlobalsSubstream)) {
        Refuse(WorkbookStatus::NotWorkbook);
    }
    Globals globals;
    globals.decryptedFilePass = decryptedFilePass;
    globals.Read(reader, out);
    // In the order they lie in the stream, none starting inside the one before: each record is
    // read once at most.
    std::sort(globals.sheets.begin(), globals.sheets.end(),
              [](const BoundSheet& a, const BoundSheet& b) { return a.start < b.start; });
    std::size_t end = reader.Position();
    std::size_t cellCount = 0;
    for (const BoundSheet& bound : globals.sheets) {
        if (bound.start < end) {
            Refuse(WorkbookStatus::Damaged);
        }
        RecordReader sheetReader(stream, bound.start);
        SheetReader(sheetReader, globals.strings, cellCount).Read(out.sheets[bound.index]);
        end = sheetReader.Position();
    }
    out.status = WorkbookStatus::Read;
    return out;
}

// The cells of the stream, decrypted first when a FILEPASS record says it is encrypted (a
// workbook that Excel's default password opens); a second FILEPASS record makes no sense.
WorkbookCells ReadStream(std::string_view stream) {
    try {
        return ParseStream(stream, kNoDecryptedFilePass);
    } catch (const EncryptedFrom& encrypted) {
        const DecryptedStream plain = DecryptWorkbookStream(stream, encrypted.filePass);
        if (plain.status != DecryptionStatus::Decrypted) {
            Refuse(plain.status == DecryptionStatus::Damaged ? WorkbookStatus::Damaged
                                                             : WorkbookStatus::Encrypted);
        }
        try {
            return ParseStream(plain.stream, encrypted.filePass);
        } catch (const EncryptedFrom&) {
            Refuse(WorkbookStatus::Damaged);
        }
    }
}

// Drops the reference of a libgsf object when the scope ends.
template <typename T>
struct GsfRef {
    T* object = nullptr;
    GsfRef() = default;
    explicit GsfRef(T* o) : object(o) {}
    GsfRef(const GsfRef&) = delete;
    GsfRef& operator=(const GsfRef&) = delete;
    ~GsfRef() {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};

// Whether the file opens with the signature of a compound file.
bool IsCompoundFile(GsfInput* file) {
    constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    guint8 head[kSignature.size()];
    return gsf_input_seek(file, 0, G_SEEK_SET) == FALSE &&
           gsf_input_read(file, sizeof head, head) != nullptr &&
           std::string_view(reinterpret_cast<const char*>(head), sizeof head) == kSignature;
}

// Whether the file is a zip holding the parts of an Office Open XML workbook.
bool IsOfficeOpenXml(GsfInput* file) {
    if (gsf_input_seek(file, 0, G_SEEK_SET) != FALSE) {
        return false;
    }
    GError* error = nullptr;
    GsfRef<GsfInfile> zip(gsf_infile_zip_new(file, &error));
    g_clear_error(&error);
    if (zip.object == nullptr) {
        return false;
    }
    GsfRef<GsfInput> types(gsf_infile_child_by_name(zip.object, "[Content_Types].xml"));
    GsfRef<GsfInput> workbook(gsf_infile_child_by_vname(zip.object, "xl", "workbook.xml", nullptr));
    return types.object != nullptr && workbook.object != nullptr;
}

// The storage's child of this name, compared without regard to ASCII case as the compound file
// compares names; null when there is none.
GsfInput* ChildIgnoringCase(GsfInfile* storage, const char* name) {
    for (int i = 0; i < gsf_infile_num_children(storage); ++i) {
        const char* child = gsf_infile_name_by_index(storage, i);
        if (child != nullptr && g_ascii_strcasecmp(child, name) == 0) {
            return gsf_infile_child_by_index(storage, i);
        }
    }
    return nullptr;
}

// The bytes of the workbook file's workbook stream.
std::string WorkbookStream(const std::string& fileName) {
    GError* error = nullptr;
    GsfRef<GsfInput> file(gsf_input_stdio_new(fileName.c_str(), &error));
    g_clear_error(&error);
    if (file.object == nullptr) {
        Refuse(WorkbookStatus::NotWorkbook);
    }
    GsfRef<GsfInfile> ole(gsf_infile_msole_new(file.object, &error));
    g_clear_error(&error);
    if (ole.object == nullptr) {
        Refuse(IsCompoundFile(file.object)    ? WorkbookStatus::Damaged
               : IsOfficeOpenXml(file.object) ? WorkbookStatus::OfficeOpenXml
                                              : WorkbookStatus::NotWorkbook);
    }
    GsfRef<GsfInput> stream(ChildIgnoringCase(ole.object, "Workbook"));
    if (stream.object == nullptr) {
        stream.object = ChildIgnoringCase(ole.object, "Book");
    }
    if (stream.object == nullptr || gsf_input_size(stream.object) < 0) {
        Refuse(WorkbookStatus::NotWorkbook);
    }
    if (static_cast<std::uint64_t>(gsf_input_size(stream.object)) > kMaxWorkbookStreamBytes) {
        Refuse(WorkbookStatus::TooLarge);
    }
    std::string bytes(static_cast<std::size_t>(gsf_input_size(stream.object)), '\0');
    if (!bytes.empty() &&
        gsf_input_read(stream.object, bytes.size(), reinterpret_cast<guint8*>(bytes.data())) == nullptr) {
        Refuse(WorkbookStatus::Damaged);
    }
    return bytes;
}

}  // namespace

const CellValue* Worksheet::Find(unsigned row, unsigned column) const {
    const auto found = cells.find({row, column});
    return found == cells.end() ? nullptr : &found->second;
}

WorkbookCells ParseWorkbookStream(std::string_view stream) {
    try {
        return ReadStream(stream);
    } catch (const Refusal& refusal) {
        return {refusal.status, {}, refusal.cell};
    }
}

WorkbookCells ReadWorkbookCells(const std::string& fileName) {
    try {
        return ReadStream(WorkbookStream(fileName));
    } catch (const Refusal& refusal) {
        return {refusal.status, {}, refusal.cell};
    }
}

}  // namespace app::import

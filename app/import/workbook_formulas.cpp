#include "app/import/workbook_formulas.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <algorithm>
#include <bit>

#include "platform/text/cp1252.h"

namespace app::import {

namespace {

// Record types of the Workbook stream (BIFF8).
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kContinue = 0x003C;
// Records that may stand between a FORMULA and the STRING holding its text result.
constexpr std::uint16_t kSharedFormula = 0x04BC;
constexpr std::uint16_t kArray = 0x0221;
constexpr std::uint16_t kTable = 0x0236;

constexpr std::size_t kRecordHeaderBytes = 4;
constexpr std::size_t kFormulaFixedBytes = 20;  // row, column, format, result, flags, reserved

struct Record {
    std::size_t position = 0;
    std::uint16_t type = 0;
    std::string_view data;
};

std::uint16_t U16(std::string_view data, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      (static_cast<unsigned char>(data[at + 1]) << 8));
}

std::uint32_t U32(std::string_view data, std::size_t at) {
    return static_cast<std::uint32_t>(U16(data, at)) | (static_cast<std::uint32_t>(U16(data, at + 2)) << 16);
}

// The stream's records in order; a record cut short by the stream's end ends it.
class RecordReader {
  public:
    explicit RecordReader(std::string_view stream) : stream_(stream) {}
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
    // The record after the current one, left unread.
    std::optional<Record> Peek() const {
        RecordReader copy = *this;
        Record record;
        return copy.Next(record) ? std::optional<Record>(record) : std::nullopt;
    }

  private:
    std::string_view stream_;
    std::size_t at_ = 0;
};

// Characters of a BIFF8 string: one byte each (the low byte of UTF-16) or UTF-16LE, as the
// option byte says; appends at most `count` characters and returns how many it took.
std::size_t AppendCharacters(std::string_view data, bool wide, std::size_t count, std::u16string& out) {
    const std::size_t available = wide ? data.size() / 2 : data.size();
    const std::size_t n = std::min(count, available);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(wide ? static_cast<char16_t>(U16(data, 2 * i))
                           : static_cast<char16_t>(static_cast<unsigned char>(data[i])));
    }
    return n;
}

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

// A STRING record's text (character count, option byte, characters), continued in the CONTINUE
// records after it, each of which opens with an option byte of its own.
std::string StringRecordText(const Record& record, RecordReader& reader) {
    if (record.data.size() < 3) {
        return {};
    }
    const std::size_t count = U16(record.data, 0);
    std::u16string text;
    AppendCharacters(record.data.substr(3), (record.data[2] & 1) != 0, count, text);
    for (auto next = reader.Peek(); text.size() < count && next && next->type == kContinue;
         next = reader.Peek()) {
        Record piece;
        reader.Next(piece);
        if (!piece.data.empty()) {
            AppendCharacters(piece.data.substr(1), (piece.data[0] & 1) != 0, count - text.size(), text);
        }
    }
    return Utf16ToUtf8(text);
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

// The result field of a FORMULA record: an IEEE double, or a marker (last two bytes FFFF) whose
// first byte says text (in the STRING record that follows), boolean, error or empty text.
FormulaValue FormulaResult(std::string_view result, bool& textFollows) {
    FormulaValue value;
    textFollows = false;
    if (U16(result, 6) != 0xFFFF) {
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) {
            bits = (bits << 8) | static_cast<unsigned char>(result[static_cast<std::size_t>(i)]);
        }
        value.kind = FormulaValueKind::Number;
        value.number = std::bit_cast<double>(bits);
        return value;
    }
    const auto detail = static_cast<unsigned char>(result[2]);
    switch (static_cast<unsigned char>(result[0])) {
        case 0x00:
            textFollows = true;
            break;
        case 0x01:
            value.kind = FormulaValueKind::Number;
            value.number = detail != 0 ? 1 : 0;
            break;
        case 0x02:
            value.kind = FormulaValueKind::Error;
            value.text = ErrorName(detail);
            break;
        default:
            break;
    }
    return value;
}

// A BOUNDSHEET record: where the sheet's records begin, and its name.
void ReadBoundSheet(std::string_view data, std::vector<std::size_t>& starts, WorkbookFormulas& out) {
    if (data.size() < 8) {
        return;
    }
    std::u16string name;
    AppendCharacters(data.substr(8), (data[7] & 1) != 0, static_cast<unsigned char>(data[6]), name);
    starts.push_back(U32(data, 0));
    out.sheets.push_back({Utf16ToUtf8(name), {}});
}

class StreamWalker {
  public:
    explicit StreamWalker(std::string_view stream) : reader_(stream) {}

    WorkbookFormulas Walk() {
        Record record;
        while (reader_.Next(record)) {
            if (record.type == kFilePass) {
                return {};  // encrypted: FreeXL refuses the workbook
            }
            if (record.type == kBof) {
                Open(record.position);
            } else if (record.type == kEof) {
                depth_ = std::max(depth_ - 1, 0);
                sheet_ = depth_ == 0 ? std::nullopt : sheet_;
            } else if (record.type == kBoundSheet && depth_ == 1 && !sheet_) {
                ReadBoundSheet(record.data, starts_, out_);
            } else if (sheet_ && depth_ == 1) {
                SheetRecord(out_.sheets[*sheet_], record);
            }
        }
        return std::move(out_);
    }

  private:
    // A substream inside a worksheet (an embedded chart) holds none of its cells: its records
    // are passed over, and the worksheet's go on after its end.
    void Open(std::size_t position) {
        if (++depth_ != 1) {
            return;
        }
        const auto found = std::find(starts_.begin(), starts_.end(), position);
        sheet_ = found == starts_.end() ? std::nullopt
                                        : std::optional(static_cast<std::size_t>(found - starts_.begin()));
    }

    void SheetRecord(WorkbookFormulas::Sheet& sheet, const Record& record) {
        if (record.type == kFormula && record.data.size() >= kFormulaFixedBytes) {
            bool textFollows = false;
            const std::pair<unsigned, unsigned> cell{U16(record.data, 0), U16(record.data, 2)};
            sheet.cells[cell] = FormulaResult(record.data.substr(6, 8), textFollows);
            pending_ = textFollows ? std::optional(cell) : std::nullopt;
        } else if (record.type == kString && pending_) {
            FormulaValue& value = sheet.cells[*pending_];
            value.text = StringRecordText(record, reader_);
            value.kind = value.text.empty() ? FormulaValueKind::Empty : FormulaValueKind::Text;
            pending_.reset();
        } else if (record.type != kSharedFormula && record.type != kArray && record.type != kTable) {
            pending_.reset();
        }
    }

    RecordReader reader_;
    WorkbookFormulas out_;
    std::vector<std::size_t> starts_;
    int depth_ = 0;
    std::optional<std::size_t> sheet_;  // the worksheet whose records are being read
    std::optional<std::pair<unsigned, unsigned>> pending_;
};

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

std::optional<std::string> WorkbookStream(const std::string& fileName) {
    GError* error = nullptr;
    GsfRef<GsfInput> file(gsf_input_stdio_new(fileName.c_str(), &error));
    g_clear_error(&error);
    if (file.object == nullptr) {
        return std::nullopt;
    }
    GsfRef<GsfInfile> ole(gsf_infile_msole_new(file.object, &error));
    g_clear_error(&error);
    if (ole.object == nullptr) {
        return std::nullopt;
    }
    GsfRef<GsfInput> stream(gsf_infile_child_by_name(ole.object, "Workbook"));
    if (stream.object == nullptr || gsf_input_size(stream.object) < 0 ||
        static_cast<std::uint64_t>(gsf_input_size(stream.object)) > kMaxWorkbookStreamBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(gsf_input_size(stream.object)), '\0');
    if (!bytes.empty() &&
        gsf_input_read(stream.object, bytes.size(), reinterpret_cast<guint8*>(bytes.data())) == nullptr) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

const FormulaValue* WorkbookFormulas::Find(const std::string& sheet, unsigned row, unsigned column) const {
    for (const Sheet& s : sheets) {
        if (s.name == sheet) {
            const auto found = s.cells.find({row, column});
            return found == s.cells.end() ? nullptr : &found->second;
        }
    }
    return nullptr;
}

WorkbookFormulas ParseWorkbookFormulas(std::string_view stream) {
    return StreamWalker(stream).Walk();
}

WorkbookFormulas ReadWorkbookFormulas(const std::string& fileName) {
    const std::optional<std::string> stream = WorkbookStream(fileName);
    return stream ? ParseWorkbookFormulas(*stream) : WorkbookFormulas{};
}

}  // namespace app::import

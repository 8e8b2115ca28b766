// The intermediate code stream: items of a fixed header (opcode, template position, size), a
// payload and a back link to the item's own start. Texts are interned once and referred to by
// index. Every word is little-endian.

#include <sstream>

#include "rtfreport/basereport.h"

namespace rtf {

namespace {

// Size of the record WriteRecord emits: four text-index words (16), three format words (12), the
// IsOperand byte (1), FieldIndex (4), the NotFound byte (1) and the Resolved word (4), 38 bytes in
// all. It must change with any field added there.
constexpr std::int32_t kRecordSize = 38;
// Offset of FieldIndex inside a value record: four text indexes, three format words, IsOperand.
constexpr std::int64_t kFieldIndexOffset = 29;

}  // namespace

// The text table is cleared together with the stream because every text word in the stream is an
// index into it. Starting back_link_ at 0 makes the first item's link 0, which is that item's own
// start.
void TTovrBaseReport::CreateCodeStream() {
    code_ = std::make_unique<MemoryStream>();
    code_->Reserve(1000);
    texts_.clear();
    back_link_ = 0;
    current_opcode_ = op::Start;
}

// Every reader and writer dereferences code_, so after this no item may be read or written until
// CreateCodeStream runs again.
void TTovrBaseReport::FreeCodeStream() {
    code_.reset();
    texts_.clear();
    back_link_ = 0;
    current_opcode_ = op::Start;
}

// Moves to offset 0 without clearing the stream or the text table, so interned indexes in the
// stream still resolve when it is read again. pos_ is left for the first ReadItemHeader to
// overwrite.
void TTovrBaseReport::RewindCodeStream() {
    code_->Seek(0);
    current_opcode_ = op::Start;
    prev_template_pos_ = 0;
    back_link_ = 0;
}

// Every call appends, so the same text written twice gets two indexes. An index is a position in
// texts_ and stays valid until the table is cleared.
std::int32_t TTovrBaseReport::InternText(const std::string& text) {
    texts_.push_back(text);
    return static_cast<std::int32_t>(texts_.size() - 1);
}

// An index outside the table, such as a negative word, reads as an empty string rather than
// failing.
std::string TTovrBaseReport::InternedText(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= texts_.size()) {
        return {};
    }
    return texts_[static_cast<std::size_t>(index)];
}

void TTovrBaseReport::WriteWord(std::int32_t value) {
    // Going through uint32 makes the shifts well defined for negative values: -1 is written as
    // four 0xFF bytes, lowest byte first.
    const auto u = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                           static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    code_->Write(std::string_view(bytes, 4));
}

void TTovrBaseReport::WriteByte(std::uint8_t value) {
    const char b = static_cast<char>(value);
    code_->Write(std::string_view(&b, 1));
}

std::int32_t TTovrBaseReport::ReadWord() {
    unsigned char bytes[4] = {0, 0, 0, 0};
    code_->Read(reinterpret_cast<char*>(bytes), 4);
    // The top byte is widened to uint32 before its shift, because shifting an int-promoted byte of
    // 0x80 or more left by 24 would overflow int. The cast back to int32 makes four 0xFF bytes
    // read as -1.
    const std::uint32_t u =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(u);
}

std::uint8_t TTovrBaseReport::ReadByte() {
    char b = 0;
    code_->Read(&b, 1);
    return static_cast<std::uint8_t>(b);
}

// The header is twelve bytes: the opcode, the current template position pos_, and a size word that
// counts the payload plus the four-byte link, so a Text item stores 8. Recording the opcode in
// current_opcode_ is what lets WriteCopyItem see that the previous item was a Copy.
void TTovrBaseReport::WriteItemHeader(std::int32_t opcode, std::int32_t payload_size) {
    WriteWord(opcode);
    WriteWord(static_cast<std::int32_t>(pos_));
    WriteWord(payload_size + 4);
    current_opcode_ = opcode;
}

// Writes the old back_link_, then sets it to the offset just past this item, which is where the
// next item starts. The next item therefore stores its own start offset as its link.
void TTovrBaseReport::WriteLink() {
    WriteWord(back_link_);
    back_link_ = static_cast<std::int32_t>(code_->Position());
}

// Reads the header in write order. prev_template_pos_ keeps the template position of the item
// before, since pos_ is overwritten here.
void TTovrBaseReport::ReadItemHeader() {
    current_opcode_ = ReadWord();
    prev_template_pos_ = pos_;
    pos_ = ReadWord();
    item_size_ = ReadWord();
}

void TTovrBaseReport::ReadLink() {
    back_link_ = ReadWord();
}

// Fewer bytes left than a whole 12-byte header count as the end: with size 100, position 90 gives
// 102 > 100.
bool TTovrBaseReport::CodeStreamAtEnd() const {
    return code_->Position() + 12 > code_->Size();
}

void TTovrBaseReport::WriteEmptyItem(std::int32_t opcode) {
    WriteItemHeader(opcode, 0);
    WriteLink();
}

void TTovrBaseReport::WriteStartItem() {
    WriteEmptyItem(op::Start);
}
void TTovrBaseReport::WriteEndItem() {
    WriteEmptyItem(op::End);
}

void TTovrBaseReport::WriteCopyItem() {
    // Consecutive copies merge into one item. This assumes the stream sits right after that copy
    // item, 16 bytes past its start: stepping back 12 lands on the template-position word, and
    // writing it advances 4. The further 8 skip the size word and the link, returning to the same
    // end position. No new link is written, so back_link_ still points past the merged item.
    if (current_opcode_ == op::Copy) {
        // Extend the copy just written: its template position moves up to here.
        code_->Seek(code_->Position() - 12);
        WriteWord(static_cast<std::int32_t>(pos_));
        code_->Seek(code_->Position() + 8);
        return;
    }
    WriteEmptyItem(op::Copy);
}

void TTovrBaseReport::WriteGroupItem() {
    WriteEmptyItem(op::Group);
}
void TTovrBaseReport::WriteRowStartItem() {
    WriteEmptyItem(op::RowStart);
}
void TTovrBaseReport::WriteRowEndItem() {
    WriteEmptyItem(op::RowEnd);
}
void TTovrBaseReport::WriteFontTableItem() {
    WriteEmptyItem(op::FontTable);
}
void TTovrBaseReport::WriteColorTableItem() {
    WriteEmptyItem(op::ColorTable);
}
void TTovrBaseReport::WriteStylesheetItem() {
    WriteEmptyItem(op::Stylesheet);
}
void TTovrBaseReport::WriteInfoItem() {
    WriteEmptyItem(op::Info);
}
void TTovrBaseReport::WriteExpressionEnd() {
    WriteEmptyItem(op::ExpressionEnd);
}

// The item carries only the four-byte index of the text in texts_.
void TTovrBaseReport::WriteTextItem(const std::string& text) {
    WriteItemHeader(op::Text, 4);
    WriteWord(InternText(text));
    WriteLink();
}

void TTovrBaseReport::WriteBlock(std::int32_t opcode, const std::string& p, const std::string& q,
                                 std::uint32_t block, std::optional<bool> else_flag) {
    // The payload is P and Q as text indexes, then the block word, plus a fourth else word only
    // when else_flag is set: 12 or 16 bytes. Only WriteIfItem passes an else flag.
    WriteItemHeader(opcode, else_flag ? 16 : 12);
    WriteWord(InternText(p));
    WriteWord(InternText(q));
    WriteWord(static_cast<std::int32_t>(block));
    if (else_flag) {
        WriteWord(*else_flag ? 1 : 0);
    }
    WriteLink();
}

void TTovrBaseReport::WriteScanItem(const std::string& p, const std::string& q, std::uint32_t block) {
    WriteBlock(op::Scan, p, q, block, std::nullopt);
}
void TTovrBaseReport::WriteScanWhileItem(const std::string& p, const std::string& q, std::uint32_t block) {
    WriteBlock(op::ScanWhile, p, q, block, std::nullopt);
}
void TTovrBaseReport::WriteIfItem(const std::string& p, const std::string& q, std::uint32_t block,
                                  bool else_flag) {
    WriteBlock(op::If, p, q, block, else_flag);
}
void TTovrBaseReport::WriteScanEntryItem(const std::string& p, const std::string& q, std::uint32_t block) {
    WriteBlock(op::ScanEntry, p, q, block, std::nullopt);
}
void TTovrBaseReport::WriteScanFooterItem(const std::string& p, const std::string& q, std::uint32_t block) {
    WriteBlock(op::ScanFooter, p, q, block, std::nullopt);
}
void TTovrBaseReport::WriteEndScanItem(const std::string& p, const std::string& q, std::uint32_t block) {
    WriteBlock(op::EndScan, p, q, block, std::nullopt);
}
void TTovrBaseReport::WriteEndIfItem(const std::string& p, const std::string& q, std::uint32_t block) {
    WriteBlock(op::EndIf, p, q, block, std::nullopt);
}

// Next and Level carry only the block number, a four-byte payload read back by ReadBlockIndexItem.
void TTovrBaseReport::WriteNextItem(std::uint32_t block) {
    WriteItemHeader(op::Next, 4);
    WriteWord(static_cast<std::int32_t>(block));
    WriteLink();
}

void TTovrBaseReport::WriteLevelItem(std::uint32_t block) {
    WriteItemHeader(op::Level, 4);
    WriteWord(static_cast<std::int32_t>(block));
    WriteLink();
}

// The field order here fixes kRecordSize and kFieldIndexOffset, and ReadRecord and PatchValueItem
// must follow it exactly. IsOperand and NotFound take one byte each, while Resolved takes a whole
// word.
void TTovrBaseReport::WriteRecord(const TTovrRowContent& r) {
    WriteWord(InternText(r.SourceText));
    WriteWord(InternText(r.Alias));
    WriteWord(InternText(r.Operand));
    WriteWord(InternText(r.FormattingText));
    WriteWord(r.FormatId);
    WriteWord(r.Precision);
    WriteWord(r.Digits);
    WriteByte(r.IsOperand ? 1 : 0);
    WriteWord(r.FieldIndex);
    WriteByte(r.NotFound ? 1 : 0);
    WriteWord(r.Resolved ? 1 : 0);
}

// IsOperand and NotFound accept any nonzero byte, but Resolved is true only for a word of exactly
// 1.
TTovrRowContent TTovrBaseReport::ReadRecord() {
    TTovrRowContent r;
    r.SourceText = InternedText(ReadWord());
    r.Alias = InternedText(ReadWord());
    r.Operand = InternedText(ReadWord());
    r.FormattingText = InternedText(ReadWord());
    r.FormatId = ReadWord();
    r.Precision = ReadWord();
    r.Digits = ReadWord();
    r.IsOperand = ReadByte() != 0;
    r.FieldIndex = ReadWord();
    r.NotFound = ReadByte() != 0;
    r.Resolved = ReadWord() == 1;
    return r;
}

void TTovrBaseReport::WriteValueItem(std::int32_t opcode, const TTovrRowContent& record) {
    WriteItemHeader(opcode, kRecordSize);
    WriteRecord(record);
    WriteLink();
}

// The payload is the head record plus three words (output flag, condition flag, block): 38 + 12 =
// 50 bytes, in the order ReadExpressionStart reads them.
void TTovrBaseReport::WriteExpressionStart(const TTovrRowContent& head, bool to_output, bool condition,
                                           std::uint32_t block) {
    WriteItemHeader(op::ExpressionStart, kRecordSize + 12);
    WriteRecord(head);
    WriteWord(to_output ? 1 : 0);
    WriteWord(condition ? 1 : 0);
    WriteWord(static_cast<std::int32_t>(block));
    WriteLink();
}

// Five words, 20 bytes, in the order ReadFunctionItem expects.
void TTovrBaseReport::WriteFunctionItem(const TTovrFunctionItem& item) {
    WriteItemHeader(op::Function, 20);
    WriteWord(item.Id);
    WriteWord(item.ArgCount);
    WriteWord(item.IifLabel);
    WriteWord(item.IndexInParent);
    WriteWord(item.ParentId);
    WriteLink();
}

// Items without a payload hold only the link after the header.
void TTovrBaseReport::ReadNoPayloadItem() {
    ReadLink();
}

std::string TTovrBaseReport::ReadTextItem() {
    std::string text = InternedText(ReadWord());
    ReadLink();
    return text;
}

// Must follow ReadItemHeader directly, since the fourth else word is read only when
// current_opcode_ is If, matching WriteBlock.
TTovrBlockItem TTovrBaseReport::ReadBlockItem() {
    TTovrBlockItem item;
    item.P = InternedText(ReadWord());
    item.Q = InternedText(ReadWord());
    item.Block = static_cast<std::uint32_t>(ReadWord());
    if (current_opcode_ == op::If) {
        item.ElseFlag = ReadWord() == 1;
    }
    ReadLink();
    return item;
}

std::uint32_t TTovrBaseReport::ReadBlockIndexItem() {
    const auto block = static_cast<std::uint32_t>(ReadWord());
    ReadLink();
    return block;
}

TTovrRowContent TTovrBaseReport::ReadValueItem() {
    TTovrRowContent r = ReadRecord();
    ReadLink();
    return r;
}

void TTovrBaseReport::PatchValueItem(std::int32_t field_index, bool not_found, bool resolved) {
    // Positioned at the item's start; the header is passed over without touching the reading
    // position, which the execution loop keeps.
    code_->Seek(code_->Position() + 12 + kFieldIndexOffset);
    WriteWord(field_index);
    WriteByte(not_found ? 1 : 0);
    WriteWord(resolved ? 1 : 0);
    ReadLink();
}

TTovrExpressionStart TTovrBaseReport::ReadExpressionStart() {
    TTovrExpressionStart s;
    s.Head = ReadRecord();
    s.ResultToOutput = ReadWord() == 1;
    s.Condition = ReadWord() == 1;
    s.Block = static_cast<std::uint32_t>(ReadWord());
    ReadLink();
    return s;
}

TTovrFunctionItem TTovrBaseReport::ReadFunctionItem() {
    TTovrFunctionItem f;
    f.Id = ReadWord();
    f.ArgCount = ReadWord();
    f.IifLabel = ReadWord();
    f.IndexInParent = ReadWord();
    f.ParentId = ReadWord();
    ReadLink();
    return f;
}

void TTovrBaseReport::SkipItemPayload() {
    // The size word counts the payload and the link.
    const std::int64_t skip = item_size_ > 4 ? item_size_ - 4 : 0;
    code_->Seek(code_->Position() + skip);
    ReadLink();
}

namespace {

// Prints the text fields quoted, the three format words separated by commas, and the flags as the
// letters O, N and R, or '-' when clear.
void DumpRecord(std::ostringstream& out, const TTovrRowContent& r) {
    out << " src=\"" << r.SourceText << "\" alias=\"" << r.Alias << "\" operand=\"" << r.Operand
        << "\" tail=\"" << r.FormattingText << "\" format=" << r.FormatId << "," << r.Precision << ","
        << r.Digits << " field=" << r.FieldIndex << " flags=" << (r.IsOperand ? 'O' : '-')
        << (r.NotFound ? 'N' : '-') << (r.Resolved ? 'R' : '-');
}

// Returns a name for opcodes that carry the P/Q/block payload, and nullptr for any other so
// DumpCodeStream can try the next kind.
const char* BlockName(std::int32_t opcode) {
    switch (opcode) {
        case op::Scan:
            return "scan";
        case op::ScanWhile:
            return "scanwhile";
        case op::If:
            return "if";
        case op::ScanEntry:
            return "scanentry";
        case op::ScanFooter:
            return "scanfooter";
        case op::EndScan:
            return "endscan";
        case op::EndIf:
            return "endif";
        default:
            return nullptr;
    }
}

// Returns a name for opcodes that carry no payload, and nullptr otherwise.
const char* EmptyName(std::int32_t opcode) {
    switch (opcode) {
        case op::Start:
            return "start";
        case op::End:
            return "end";
        case op::Copy:
            return "copy";
        case op::Group:
            return "group";
        case op::RowStart:
            return "rowstart";
        case op::RowEnd:
            return "rowend";
        case op::ExpressionEnd:
            return "exprend";
        case op::FontTable:
            return "fonttable";
        case op::ColorTable:
            return "colortable";
        case op::Stylesheet:
            return "stylesheet";
        case op::Info:
            return "info";
        default:
            return nullptr;
    }
}

}  // namespace

std::string TTovrBaseReport::DumpCodeStream() {
    // Every cursor field the walk changes is saved here and restored at the end, so a dump taken
    // in the middle of writing or executing leaves the stream position and read state as they
    // were.
    const std::int64_t saved_code = code_->Position();
    const std::int64_t saved_pos = pos_;
    const std::int64_t saved_prev = prev_template_pos_;
    const std::int32_t saved_opcode = current_opcode_;
    const std::int32_t saved_link = back_link_;
    const std::int32_t saved_size = item_size_;
    std::ostringstream out;
    code_->Seek(0);
    // Each pass reads one header and decodes the payload with the same readers used elsewhere,
    // which leave the stream at the next item's start.
    while (!CodeStreamAtEnd()) {
        ReadItemHeader();
        const std::int32_t opcode = current_opcode_;
        if (const char* name = EmptyName(opcode)) {
            out << name << " @" << pos_;
            ReadNoPayloadItem();
        } else if (const char* block = BlockName(opcode)) {
            const TTovrBlockItem item = ReadBlockItem();
            out << block << " @" << pos_ << " p=\"" << item.P << "\" q=\"" << item.Q
                << "\" block=" << item.Block;
            if (opcode == op::If) {
                out << " else=" << (item.ElseFlag ? 1 : 0);
            }
        } else if (opcode == op::Next || opcode == op::Level) {
            out << (opcode == op::Next ? "next" : "level") << " @" << pos_
                << " block=" << ReadBlockIndexItem();
        } else if (opcode == op::Text) {
            out << "text @" << pos_ << " \"" << ReadTextItem() << "\"";
        } else if (opcode == op::ExpressionStart) {
            const TTovrExpressionStart s = ReadExpressionStart();
            out << "exprstart @" << pos_;
            DumpRecord(out, s.Head);
            out << " out=" << s.ResultToOutput << " cond=" << s.Condition << " block=" << s.Block;
        } else if (opcode == op::Function) {
            const TTovrFunctionItem f = ReadFunctionItem();
            out << "func @" << pos_ << " id=" << f.Id << " argc=" << f.ArgCount << " label=" << f.IifLabel
                << " index=" << f.IndexInParent << " parent=" << f.ParentId;
        } else if ((opcode >= 0 && opcode <= 5 && opcode != 1) || opcode == -1 || opcode == -2) {
            const TTovrRowContent r = ReadValueItem();
            out << "value " << opcode << " @" << pos_;
            DumpRecord(out, r);
        } else {
            out << "unknown " << opcode << " @" << pos_;
            SkipItemPayload();
        }
        out << "\n";
    }
    code_->Seek(saved_code);
    pos_ = saved_pos;
    prev_template_pos_ = saved_prev;
    current_opcode_ = saved_opcode;
    back_link_ = saved_link;
    item_size_ = saved_size;
    return out.str();
}

}  // namespace rtf

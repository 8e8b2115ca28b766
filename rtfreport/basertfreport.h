#pragma once

// The RTF side of the report component: finds the fields typed into an RTF template between
// two backslashes, gathers their text apart from the formatting a word processor interleaves
// with it, passes over pictures, objects and field instructions, takes the document's font,
// colour and style tables out for rewriting, and marks where table rows begin and end.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtfreport/basereport.h"
#include "rtfreport/picture.h"

namespace platform {
class Field;
}

namespace rtf {

enum TTovrRTFOption : std::uint8_t {
    eoGraphicsWmfCompatible = 0,
    eoGraphicsBinary = 1,
    eoClearMissedFields = 2,
    eoDotAsColon = 3,
    eoNumericFormatClearZero = 4,
    eoKeepFrtfPar = 5,
    eoProcessFormFields = 6,
};

class TTovrRTFOptions {
  public:
    constexpr TTovrRTFOptions() = default;
    constexpr TTovrRTFOptions(std::initializer_list<TTovrRTFOption> options) {
        for (auto o : options) {
            bits_ |= static_cast<std::uint8_t>(1U << o);
        }
    }
    constexpr bool Has(TTovrRTFOption o) const { return (bits_ >> o) & 1U; }
    constexpr void Include(TTovrRTFOption o) { bits_ |= static_cast<std::uint8_t>(1U << o); }
    constexpr void Exclude(TTovrRTFOption o) { bits_ &= static_cast<std::uint8_t>(~(1U << o)); }
    constexpr std::uint8_t Bits() const { return bits_; }

  private:
    std::uint8_t bits_ = 0;
};

struct TTovrColor {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    std::uint32_t Value() const { return Red + Green * 256U + Blue * 65536U; }
};

// The forms of quotation mark the field scanner knows; inside quotes a field delimiter is
// taken as text. The RTF words \lquote and \rquote close like the single marks.
enum class TTovrQuoteKind : std::uint8_t {
    None = 0,
    DoubleCurly = 1,  // 0x93 ... 0x94, also as "\'93"/"\'94"
    SingleCurly = 2,  // 0x91/0x92 and \lquote/\rquote ... 0x92, ', \rquote
    Guillemet = 3,    // 0xAB/0xBB ... 0xBB
    Straight = 4,     // " ... "
    Apostrophe = 5,   // ' ... ' (or a closing single mark)
    Backtick = 6,     // ` ... `
    Tilde = 7,        // ~ ... ~
    DoubleWord = 8,   // \ldblquote/\rdblquote ... as DoubleCurly
};

// The RTF picture kinds a picture is written in: \emfblip, \wmetafile8, \jpegblip, \pngblip.
enum class TTovrPictureKind { Emf, Wmf, Jpeg, Png };

// Longest field, in source characters, that the scanner gathers before it gives the field up.
inline constexpr int kMaxFieldSourceLength = 10000;

class TTovrBaseRTFReport : public TTovrBaseReport {
  public:
    TTovrBaseRTFReport();

    std::uint8_t Charset = 1;
    std::uint16_t Lang = 0;
    TTovrRTFOptions Options{eoGraphicsBinary, eoDotAsColon};

    static const std::array<TTovrColor, 16> BorderColors;

    bool IsQuoteOpener(char c) const override;
    bool IsQuoteCloser(char opener, char c) const override;
    bool IsQuotedText(std::string_view text) const override;

    using TTovrBaseReport::ClassifyField;
    int ClassifyField(std::string& text, TTovrFormatSettings& settings) {
        return ClassifyField(text, settings, Options.Has(eoDotAsColon));
    }

    // Per-run state of the scanner: tables not yet read, no row open, no lists.
    void ResetScanState();

    // folder + prefix + tick count in hex + a random number below 65535 in four hex digits +
    // extension (".doc" when none is given). Throws EIOError when a named folder is missing.
    virtual std::string CreateFileName(const std::string& folder, const std::string& prefix);
    virtual std::string CreateFileName(const std::string& folder, const std::string& prefix,
                                       const std::string& extension);

    // ---- Reading primitives
    // The character at the reading position, which moves on; control characters other than
    // line feed and tab are passed over; past the end the character is 26 and nothing moves.
    char ReadTemplateChar();
    // The next n characters without moving; control characters other than tab and line feed
    // are passed over; past the end reads as character 26.
    std::string PeekTemplate(int n) const;

    // Copies RTF up to the next field (writing copy, group, table and row items) and gathers
    // the field's raw source text; empty at the end of the template or for a field given up.
    std::string ScanField();
    void NormalizeFieldText(std::string_view raw, std::string& field_text,
                            std::string& formatting_text) const;
    // After a block command's field: when the command stands alone in its paragraph, takes the
    // formatting up to the paragraph break and drops the break.
    std::string AbsorbParagraphRest();
    void SkipGroup(bool write);
    int AddColor(const std::string& line);

    void WriteFontTable();
    void WriteColorTable();
    void WriteStylesheet();
    void OutputTextItem();

    // ---- Writing values into the report (formatfunc.cpp)
    // Called with the picture format index and the settings, which the handler may change,
    // before each picture is written.
    std::function<void(int format_index, TTovrImageFormat& image_format)> OnImageFormat;
    // Pixels per inch of the screen the pictures are measured on.
    int ScreenPPI = 96;
    // The decimal text of Lang that the value writers put after "\lang"; taken once per run.
    const std::string& LanguageText() const { return language_text_; }
    void RememberLanguageText() { language_text_ = std::to_string(Lang); }

    // Tab, vertical tab, form feed and carriage return as RTF words; "\", "{" and "}"
    // escaped; every byte from 128 up as "\'xx".
    static std::string EscapeText(std::string_view text);
    void WriteFormattedValue(std::string text, const TTovrFormatSettings& settings, const std::string& tail);
    void WriteFieldValue(platform::Field& field, const TTovrFormatSettings& settings,
                         const std::string& tail);
    std::string FieldToText(platform::Field& field, const TTovrFormatSettings& settings);
    void ApplyNumericFormat(std::string& text, const TTovrFormatSettings& settings) const;
    // {YYYY-MM-DD} as the locale's short date.
    static std::string DateLiteralToText(std::string_view literal);
    // A picture value (the bytes of an image file); nothing is written for an empty one or
    // one that is not a picture this reader takes.
    virtual void WritePicture(const TTovrPicture& picture, const TTovrFormatSettings& settings);
    void WriteBitmap(const TTovrBitmap& bitmap, const TTovrFormatSettings& settings);
    // False, with nothing written, when the graphic holds no picture. A bitmap is written as
    // the metafile kind the options ask for; every other picture in its own kind.
    bool WriteGraphic(const TTovrGraphic& graphic, const TTovrFormatSettings& settings);
    void WritePictureFile(const std::string& file_name, const TTovrFormatSettings& settings,
                          const std::string& tail);
    void WriteFieldPicture(platform::Field& field, const TTovrFormatSettings& settings,
                           const std::string& tail);
    void WriteHyperlink(const std::string& text, const std::string& tail);
    // The date-time format of an FDTM field: its interned text, a quoted text, or the value of
    // the report variable it names.
    std::string DateTimeFormat(std::int32_t text_index);

    // Inserts an RTF fragment (FRTF) into the current output, merging its font, colour and
    // style tables into the report's; without `keep_last_par` its last paragraph break is
    // dropped so the text runs on in the template's paragraph. The fragment rewriter overrides
    // this; the base refuses, so that raw fragment RTF never lands in a report unrewritten.
    virtual void InsertRTFFragment(std::string_view fragment, bool keep_last_par);

    // ---- Scanner state, read by the passes
    bool FontTableRead = false;
    bool ColorTableRead = false;
    bool StylesheetRead = false;
    bool InfoRead = false;
    bool InTable = false;
    bool RowDefined = false;
    std::int32_t ParagraphPos() const { return paragraph_pos_; }
    // Template bytes passed over since the run began while looking for a paragraph's \par.
    std::int64_t ParagraphBreakSearchBytes() const { return par_search_bytes_; }
    void SetParagraphPos(std::int32_t pos) { paragraph_pos_ = pos; }
    std::int32_t FieldStart() const { return field_start_; }
    TTovrQuoteKind QuoteKind = TTovrQuoteKind::None;
    std::int32_t QuoteLength = 0;
    std::string QuoteText;
    std::vector<std::string> FontList;
    std::vector<std::string> ColorList;
    std::vector<std::string> StyleList;
    std::vector<std::string> InfoList;
    std::vector<TTovrColor> DocumentColors;

  private:
    struct QuoteForm {
        TTovrQuoteKind kind = TTovrQuoteKind::None;
        int length = 0;
    };
    // The character at a 1-based template position; 26 outside the template.
    char At(std::int64_t pos) const;
    bool FollowedByNonLetter(std::int64_t pos) const;
    // Whether the template at `pos` holds `word` (letters compared in upper case) followed by
    // a non-letter.
    bool ControlWordAt(std::int64_t pos, std::string_view word) const;
    bool IsParagraphBreakAt(std::int64_t backslash) const;
    bool IsPassedGroupAt(std::int64_t brace) const;
    // Length of a field delimiter at `pos` (2 or 4), 0 when there is none.
    int FieldDelimiterAt(std::int64_t pos) const;
    // "\'xx" at `pos`, the hex digits compared in lower case.
    bool HexEscapeAt(std::int64_t pos, std::string_view lower_hex) const;
    // `word` exactly at `pos`, optionally followed by a non-letter.
    bool WordAt(std::int64_t pos, std::string_view word, bool need_non_letter) const;
    QuoteForm QuoteOpenerAt(std::int64_t pos) const;
    int QuoteCloserAt(std::int64_t pos, TTovrQuoteKind kind) const;
    // The copy half of ScanField: RTF up to the next field delimiter; false at the end.
    bool CopyUpToField();
    // A "{" at `brace` that starts a table or a group to pass over: read or skipped whole.
    bool TakeSpecialGroup(std::int64_t brace);
    // A row word at `backslash` (\trowd, \row, \intbl, a \pard that leaves a row): written as
    // its row items.
    bool TakeRowWord(std::int64_t backslash);
    // The gather half of ScanField: the field's source up to its closing delimiter.
    std::string GatherField();
    struct Gather;
    // One character outside quotes; false when the field ends there.
    bool GatherOutsideQuote(Gather& g, char c, std::int64_t cp);
    void GatherInsideQuote(Gather& g, char c, std::int64_t cp);
    void ClearQuote();
    void TakeSource(Gather& g, std::int64_t from, int n);
    bool TakeEscape(Gather& g, char c, std::int64_t cp);
    // 1-based position just after the group whose "{" is at `brace`; length + 1 when the
    // template ends first. Escaped braces and \bin data do not count.
    std::int64_t GroupEnd(std::int64_t brace) const;
    std::vector<std::string> ReadGroupLines(std::int64_t from, std::int64_t& end_out, bool& closed) const;
    void ReadFontTable();
    void ReadColorTable();
    void ReadGroupList(std::string_view word, std::vector<std::string>& list);
    // First position in [from, to) whose normalised field text would hold a character that
    // survives trimming; `to` when none.
    std::int64_t FirstFieldTextIn(std::int64_t from, std::int64_t to) const;
    // 1-based position of the backslash of the next whole \par at or after `from`; 0 when none.
    std::int64_t NextParagraphBreak(std::int64_t from);

    // Caches that keep the paragraph-rest test linear in the paragraph's length.
    std::int32_t alone_cache_para_ = -1;
    std::int64_t alone_cache_scanned_ = 0;
    std::int64_t alone_cache_text_ = 0;
    std::int64_t par_cache_from_ = -1;
    std::int64_t par_cache_at_ = 0;
    std::int64_t par_search_bytes_ = 0;
    std::string language_text_ = "0";
    // Writes the picture group of a picture of the given pixel size: head, the metafile made
    // for the printed size in hundredths of a millimetre, end.
    void WritePictureGroup(int width_px, int height_px, const TTovrFormatSettings& settings,
                           TTovrPictureKind kind,
                           const std::function<std::string(int width_hmm, int height_hmm)>& metafile);
};

}  // namespace rtf

#pragma once

// The RTF fragment rewriter behind FRTF: a fragment (a whole RTF document) is written into the
// report's output with its font, colour and style tables merged into the report's and every
// word that refers to them renumbered; its header and document-level groups are dropped,
// pictures and objects copied untouched, and table words adapted inside a table row.

#include <string>
#include <string_view>
#include <vector>

namespace rtf {

class Stream;
class TTovrBaseRTFReport;

enum class TTovrWordKind {
    Drop,
    Copy,
    Renumber,
    Mark,
    Default,
    DropGroup,
    CopyGroup,
    ReadTable,
    OutsideRows
};

// One row of the control-word table: the word with its backslash in lower case, its kind and
// the handler of the renumbering, marking, default and table kinds.
struct TTOVRkwAction {
    std::string_view Word;
    TTovrWordKind Kind;
    int Handler;
};

// The action of a control word (without its parameter, any case); Drop when the table has none.
TTOVRkwAction LookUpControlWord(std::string_view word);

// Old-to-new number pairs of one table.
class TTOVRReplTable {
  public:
    void AddPair(long old_number, long new_number);
    // The new number of `old_number`; the number itself when it has no pair.
    long Map(long old_number);

  private:
    std::vector<std::pair<long, long>> pairs_;
    bool sorted_ = true;
};

class TTOVRFontStrings : public TTOVRReplTable {
  public:
    void LoadDocumentFonts(const std::vector<std::string>& fonts);
    void AddFragmentFont(std::string_view text);
    std::string GetFontText(std::size_t index) const;
    std::size_t Count() const { return fonts_.size(); }

  private:
    struct Font {
        long number;
        std::string body;
    };
    std::vector<Font> fonts_;
    long highest_ = -1;
};

class TTOVRColorStrings : public TTOVRReplTable {
  public:
    void AddDocumentColor(const std::string& text);
    void AddFragmentColor(long index, const std::string& text);
    const std::string& GetColorText(std::size_t index) const { return colors_[index]; }
    std::size_t Count() const { return colors_.size(); }

  private:
    std::vector<std::string> colors_;
};

class TTOVRStyleStrings : public TTOVRReplTable {
  public:
    void AddDocumentStyle(const std::string& text);
    void AddFragmentStyle(std::string_view text);
    void RemapFragmentStyles(TTOVRFontStrings& fonts, TTOVRColorStrings& colors);
    std::string GetStyleText(std::size_t index) const;
    std::size_t Count() const { return styles_.size(); }

  private:
    // 0 none, 1 paragraph, 2 character, 3 section, 4 table.
    struct Style {
        long number = 0;
        int kind = 1;
        std::string body;
        bool unmapped = false;
    };
    static bool Parse(std::string_view text, Style& style);
    std::vector<Style> styles_;
    long highest_ = -1;
};

// Rewrites `fragment` into the report's current output and merges the report's font, colour
// and style lists. The inline forms remove the fragment's last paragraph break.
void InsertRTFText(TTovrBaseRTFReport& report, Stream& output, std::string_view fragment);
void InsertRTFTextInline(TTovrBaseRTFReport& report, Stream& output, std::string_view fragment);
void InsertRTFStream(TTovrBaseRTFReport& report, Stream& output, Stream& fragment);
void InsertRTFStreamInline(TTovrBaseRTFReport& report, Stream& output, Stream& fragment);

}  // namespace rtf

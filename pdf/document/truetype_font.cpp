// TrueType font resources made from installed fonts: the description's name, code page and
// style, the font dictionary with its descriptor, widths, encoding and ToUnicode map, and the
// embedded font program. The system services (finding, measuring, reading fonts) are the
// platform layer's; this unit only writes what they report.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document/codepages.h"
#include "pdf/document/font.h"
#include "pdf/file/objects/objects.h"
#include "platform/fonts/installed_fonts.h"

namespace pdf {
namespace {

// Code pages are small decimal numbers; a longer run between the braces is no code page.
constexpr std::size_t kMaxCodePageDigits = 9;
// The byte range whose widths a one-byte TrueType font lists.
constexpr std::int32_t kFirstChar = 32;
constexpr std::int32_t kLastChar = 255;
constexpr std::int32_t kWesternCodePage = 1252;
constexpr std::int32_t kMissingWidth = 750;
constexpr std::int32_t kFlagFixedPitch = 1;
constexpr std::int32_t kFlagSymbolic = 4;
constexpr std::int32_t kFlagNonSymbolic = 32;

struct Description {
    std::string Name;
    bool HasCodePage = false;
    std::int32_t CodePage = 0;
    bool Bold = false;
    bool Italic = false;
};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Description ParseDescription(std::string_view text) {
    Description d;
    std::string_view name = text;
    const std::size_t open = text.find('{');
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (close != std::string_view::npos) {
        d.HasCodePage = true;
        const std::string_view digits = Trimmed(text.substr(open + 1, close - open - 1));
        bool number = !digits.empty() && digits.size() <= kMaxCodePageDigits;
        for (const char c : digits) {
            number = number && c >= '0' && c <= '9';
        }
        d.CodePage = number ? std::stoi(std::string(digits)) : 0;
        name = Trimmed(text.substr(0, open));
    }
    struct Style {
        std::string_view suffix;
        bool bold;
        bool italic;
    };
    for (const Style style : {Style{" [Bold]", true, false}, Style{" [Italic]", false, true},
                              Style{" [BoldItalic]", true, true}}) {
        if (EndsWith(text, style.suffix)) {
            d.Bold = style.bold;
            d.Italic = style.italic;
            if (EndsWith(name, style.suffix)) {
                name.remove_suffix(style.suffix.size());
            }
        }
    }
    d.Name = std::string(name);
    return d;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ') {
            out += c;
        }
    }
    return out;
}

std::string StyleSuffix(const Description& d) {
    if (d.Bold && d.Italic) {
        return ",BoldItalic";
    }
    if (d.Bold) {
        return ",Bold";
    }
    return d.Italic ? ",Italic" : "";
}

// The Unicode value of a byte in the code page; a byte the table leaves empty stands for the
// character of the same number, as the system's conversion gives it.
char16_t UnicodeOf(const TCodePageTable* table, std::int32_t code) {
    const char16_t unicode = table != nullptr ? table->Unicode[static_cast<std::size_t>(code)] : 0;
    return unicode != 0 ? unicode : static_cast<char16_t>(code);
}

// The characters the installed font should hold: the upper half of the code page.
std::vector<char32_t> CharactersOf(const TCodePageTable* table) {
    std::vector<char32_t> characters;
    for (std::int32_t code = 128; table != nullptr && code <= 255; ++code) {
        if (const char16_t u = table->Unicode[static_cast<std::size_t>(code)]; u != 0) {
            characters.push_back(u);
        }
    }
    return characters;
}

TPDFIndRef* MakeIndirect(TPDFStructure& pool, TPDFObject* object) {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    return pool.MakeIndirect(object, number, object, generation) ? pool.NewIndRef(number, generation)
                                                                 : nullptr;
}

// The /FontDescriptor of an installed font, made indirect; with `embedded` the font program goes
// in /FontFile2 (a font whose data cannot be read is written with an empty program).
TPDFIndRef* NewFontDescriptor(TPDFStructure& pool, const std::string& fontName,
                              const platform::FontFaceMetrics& m, const std::vector<std::int32_t>& box,
                              std::int32_t ascent, std::int32_t descent,
                              const platform::InstalledFont* embedded, bool compress) {
    TPDFDictionary* descriptor = pool.NewDictionary();
    descriptor->SetValue("Type", pool.NewName("FontDescriptor"));
    descriptor->SetValue("FontName", pool.NewName(fontName));
    descriptor->SetValue("FontBBox", pool.NewIntegerArray(box));
    descriptor->SetValue("Flags", pool.NewNumeric((m.Symbolic ? kFlagSymbolic : kFlagNonSymbolic) +
                                                  (m.FixedPitch ? kFlagFixedPitch : 0)));
    descriptor->SetValue("MissingWidth", pool.NewNumeric(kMissingWidth));
    descriptor->SetValue("StemV", pool.NewNumeric(0));
    descriptor->SetValue("ItalicAngle", pool.NewNumeric(m.ItalicAngle));
    descriptor->SetValue("CapHeight", pool.NewNumeric(m.TextAscent));
    descriptor->SetValue("Ascent", pool.NewNumeric(ascent));
    descriptor->SetValue("Descent", pool.NewNumeric(descent));
    descriptor->SetValue("MaxWidth", pool.NewNumeric(m.MaxWidth));
    descriptor->SetValue("AvgWidth", pool.NewNumeric(m.AverageWidth));
    if (embedded != nullptr) {
        const std::string program = platform::ReadFontProgram(embedded->File, embedded->Index);
        TPDFStream* file = pool.NewStream(program, compress);
        file->GetDictionary()->SetValue("Length1", pool.NewNumeric(static_cast<double>(program.size())));
        descriptor->SetValue("FontFile2", MakeIndirect(pool, file));
    }
    return MakeIndirect(pool, descriptor);
}

}  // namespace

bool TPDFFont::AddTrueTypeFont(std::string_view description, bool embed) {
    if (pool_ == nullptr) {
        return false;
    }
    const Description d = ParseDescription(description);
    const TCodePageTable* codePage = d.HasCodePage ? FindCodePage(d.CodePage) : nullptr;
    const std::optional<platform::InstalledFont> installed =
        platform::MatchInstalledFont({d.Name, d.Bold, d.Italic, CharactersOf(codePage)});
    const std::unique_ptr<platform::FontFace> face =
        installed.has_value() ? platform::FontFace::Open(installed->File, installed->Index) : nullptr;
    if (face == nullptr) {
        return false;
    }
    system_family_ = installed->Family;
    substituted_ = !platform::HasFamilyIgnoringCase(*installed, d.Name);
    const platform::FontFaceMetrics& m = face->Metrics();
    TPDFStructure& pool = *pool_;

    // A font the system put in place of the one asked for is named after itself, embedded or
    // not: its widths are its own, and a reader must not pair them with the other font.
    const std::string fontName = WithoutBlanks(substituted_ ? installed->Family : d.Name) + StyleSuffix(d);
    base_font_ = fontName;
    kind_ = embed ? kFontKindEmbeddedTrueType : kFontKindTrueType;
    box_left_ = m.BoxLeft;
    box_bottom_ = m.BoxBottom;
    box_right_ = m.BoxRight;
    box_top_ = m.BoxTop;
    ascent_ = m.Ascent;
    descent_ = -std::abs(m.Descent);

    TPDFIndRef* descriptorRef =
        NewFontDescriptor(pool, fontName, m, {box_left_, box_bottom_, box_right_, box_top_}, ascent_,
                          descent_, embed ? &*installed : nullptr, compress_);

    TPDFDictionary* font = pool.NewDictionary();
    font->SetValue("Type", pool.NewName("Font"));
    font->SetValue("Subtype", pool.NewName("TrueType"));
    font->SetValue("BaseFont", pool.NewName(fontName));
    dictionary_ = font;
    if (m.Symbolic) {
        BuildIdentityEncoding();
    } else if (!d.HasCodePage) {
        font->SetValue("Encoding", pool.NewName("WinAnsiEncoding"));
        BuildSimpleEncoding("WinAnsiEncoding", nullptr);
    } else {
        TPDFDictionary* encoding = pool.NewDictionary();
        encoding->SetValue("Type", pool.NewName("Encoding"));
        encoding->SetValue("BaseEncoding", pool.NewName("WinAnsiEncoding"));
        font->SetValue("Encoding", encoding);
        BuildSimpleEncoding("WinAnsiEncoding", nullptr);
        const std::string_view text = CodePageDifferences(d.CodePage);
        TPDFObject* differences = text.empty() ? nullptr : pool.ParseObject(text);
        if (differences != nullptr) {
            encoding->SetValue("Differences", differences);
        }
        if (differences != nullptr && differences->Tag() == TPDFObject::kTagArray) {
            const TDifferences items = DifferencesFromArray(static_cast<TPDFArray*>(differences));
            BuildSimpleEncoding("WinAnsiEncoding", &items);
            TPDFStream* toUnicode = pool.NewStream(WriteToUnicodeCMap(items), false);
            font->SetValue("ToUnicode", MakeIndirect(pool, toUnicode));
        }
    }

    first_char_ = kFirstChar;
    last_char_ = kLastChar;
    const TCodePageTable* measured = codePage != nullptr ? codePage : FindCodePage(kWesternCodePage);
    widths_.assign(static_cast<std::size_t>(last_char_ - first_char_ + 1), 0);
    for (std::int32_t code = first_char_; code <= last_char_; ++code) {
        const char16_t unicode = m.Symbolic ? static_cast<char16_t>(code) : UnicodeOf(measured, code);
        // The width of the glyph the encoding names at the code, which is what a reader draws.
        const std::uint16_t named = CodeUnicode(static_cast<std::uint8_t>(code));
        const std::int32_t width = face->Advance(!m.Symbolic && named != 0 ? named : unicode);
        widths_[static_cast<std::size_t>(code - first_char_)] = width;
        const bool byByte = m.Symbolic || (d.HasCodePage && d.CodePage == 0);
        width_lookup_->Add(byByte ? static_cast<std::uint16_t>(code) : unicode, width);
    }
    font->SetValue("FirstChar", pool.NewNumeric(first_char_));
    font->SetValue("LastChar", pool.NewNumeric(last_char_));
    font->SetValue("Widths", pool.NewIntegerArray(widths_));
    font->SetValue("FontDescriptor", descriptorRef);
    reference_ = MakeIndirect(pool, font);
    return true;
}

}  // namespace pdf

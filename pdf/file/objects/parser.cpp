#include "pdf/file/objects/parser.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "pdf/file/base/numbers.h"
#include "pdf/file/base/pdf_syntax.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/objects/serialiser.h"

namespace pdf {

namespace detail {

// Fills a dictionary that the parser reads. A repeated key replaces the earlier value in the
// earlier entry's place, as SetEntry does, but found through an index: a hostile dictionary with
// a million keys must not cost a million linear searches.
class DictionaryBuilder {
  public:
    explicit DictionaryBuilder(TPDFDictionary& dict) : dict_(dict) {}

    void Set(TPDFName* key, TPDFObject* value) {
        const auto [it, added] = index_.try_emplace(key->GetValue(), dict_.entries_.size());
        if (added) {
            dict_.AppendEntry(key, value);
        } else {
            dict_.ReplaceEntry(it->second, key, value);
        }
    }

  private:
    TPDFDictionary& dict_;
    // Views into the key names' values, which nothing changes while the dictionary is read.
    std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace detail

namespace {

// Unreadable tokens passed over inside one dictionary before it is taken as ended; a damaged
// dictionary has a few, a run of binary data has many.
constexpr int kMaxSkippedTokens = 16;

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string_view TrimControls(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) {
        text.remove_suffix(1);
    }
    return text;
}

// One parse call: the text, its size and the 1-based current position.
class Parser {
  public:
    Parser(TPDFStructure& pool, std::string_view text)
        : pool_(pool), text_(text), size_(static_cast<std::int64_t>(text.size())) {}

    std::int64_t pos = 1;

    void Skip() {
        for (;;) {
            bool moved = false;
            while (pos < size_ && IsPDFWhitespace(At(pos))) {
                ++pos;
                moved = true;
            }
            if (pos < size_ && At(pos) == '%') {
                while (pos < size_ && At(pos) != '\r' && At(pos) != '\n') {
                    ++pos;
                }
                moved = true;
            }
            if (!moved) {
                return;
            }
        }
    }

    // One object at the position, or nil when none can be read there.
    TPDFObject* ParseToken(int depth) {
        CheckNestingDepth(depth);
        if (pos > size_) {
            return nullptr;
        }
        const unsigned char c = At(pos);
        if (size_ - pos >= 3 && c == '<' && At(pos + 1) == '<') {
            return ParseDictionary(depth);
        }
        if (c == '[' && pos < size_) {
            return ParseArray(depth);
        }
        if (MatchWord("true")) {
            pos += 4;
            return Clean(pool_.NewBoolean(true));
        }
        if (MatchWord("false")) {
            pos += 5;
            return Clean(pool_.NewBoolean(false));
        }
        if (MatchWord("null")) {
            pos += 4;
            return Clean(pool_.NewNull());
        }
        if (c == '-' || c == '.' || IsDecimalDigit(c)) {
            return ParseNumberOrReference();
        }
        if (c == '(' && pos < size_) {
            return ParseLiteralString();
        }
        if (c == '<' && pos < size_) {
            return ParseHexString();
        }
        if (c == '/' && pos < size_) {
            return ParseName();
        }
        return nullptr;
    }

  private:
    unsigned char At(std::int64_t p) const {
        return static_cast<unsigned char>(text_[static_cast<std::size_t>(p - 1)]);
    }

    std::string_view Slice(std::int64_t from, std::int64_t count) const {
        return text_.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
    }

    template <class T>
    static T* Clean(T* object) {
        object->SetChanged(false);
        return object;
    }

    bool MatchKeyword(std::string_view keyword) const {
        return size_ - pos + 1 >= static_cast<std::int64_t>(keyword.size()) &&
               Slice(pos, static_cast<std::int64_t>(keyword.size())) == keyword;
    }

    // A keyword that ends at the end of the text or before whitespace or a delimiter.
    bool MatchWord(std::string_view word) const {
        if (!MatchKeyword(word)) {
            return false;
        }
        const std::int64_t after = pos + static_cast<std::int64_t>(word.size());
        return after > size_ || IsPDFWhitespace(At(after)) || IsPDFDelimiter(At(after));
    }

    // A dictionary keeps its later keys when an unreadable token stands among them: the token
    // (with the key it would have been the value of) is passed over, so one garbled byte in a
    // catalog does not lose its /Pages.
    TPDFObject* ParseDictionary(int depth) {
        pos += 2;
        TPDFDictionary* dict = pool_.NewDictionary();
        detail::DictionaryBuilder builder(*dict);
        int skipped = 0;
        for (;;) {
            Skip();
            TPDFObject* key = ParseKey(depth + 1);
            if (key == nullptr || key->Tag() != TPDFObject::kTagName) {
                if (AtDictionaryEnd() || ++skipped > kMaxSkippedTokens ||
                    (key == nullptr && !SkipUnknownToken())) {
                    break;
                }
                continue;
            }
            Skip();
            TPDFObject* value = ParseToken(depth + 1);
            if (value == nullptr) {
                if (AtDictionaryEnd() || ++skipped > kMaxSkippedTokens || !SkipUnknownToken()) {
                    break;
                }
                continue;
            }
            builder.Set(static_cast<TPDFName*>(key), value);
        }
        dict->SetChanged(false);
        if (pos < size_ && At(pos) == '>' && At(pos + 1) == '>') {
            pos += 2;
        }
        return dict;
    }

    bool AtDictionaryEnd() const {
        return pos > size_ || (pos < size_ && At(pos) == '>' && At(pos + 1) == '>');
    }

    // Passes over one token that no object starts with: a lone delimiter, or a run of regular
    // characters. False at a keyword that ends an object (the dictionary was never closed).
    bool SkipUnknownToken() {
        if (pos > size_) {
            return false;
        }
        const std::int64_t start = pos;
        if (IsPDFDelimiter(At(pos)) || At(pos) == '}') {
            ++pos;
            return true;
        }
        while (pos <= size_ && !IsPDFWhitespace(At(pos)) && !IsPDFDelimiter(At(pos))) {
            ++pos;
        }
        const std::string_view token = Slice(start, pos - start);
        for (std::string_view keyword :
             {"stream", "endstream", "obj", "endobj", "trailer", "xref", "startxref"}) {
            if (token == keyword) {
                pos = start;
                return false;
            }
        }
        return pos > start;
    }

    TPDFObject* ParseArray(int depth) {
        ++pos;
        TPDFArray* array = pool_.NewArray();
        bool first = true;
        for (;;) {
            Skip();
            TPDFObject* item = ParseToken(depth + 1);
            if (item == nullptr) {
                break;
            }
            array->Add(item);
            if (first) {
                first = false;
                if (item->Tag() == TPDFObject::kTagIndRef && pos < size_ && At(pos) != ']') {
                    ReserveForReferences(*array);
                }
            }
        }
        array->SetChanged(false);
        if (pos <= size_ && At(pos) == ']') {
            ++pos;
        }
        return array;
    }

    // An array that starts with a reference is usually a long list of them (/Kids, /Fields):
    // count the "R"s up to its closing bracket and make room for them at once. The count stops
    // at a nested "[" too, so deeply nested arrays do not rescan the rest of the text each.
    void ReserveForReferences(TPDFArray& array) {
        int count = 0;
        for (std::int64_t p = pos + 1; p <= size_; ++p) {
            const unsigned char c = At(p);
            if (c == ']' || c == '[') {
                break;
            }
            if (c == 'R') {
                ++count;
            }
        }
        array.Reserve(count);
    }

    // Scans a number from the position; returns its text and whether it had a "." or an "E".
    struct NumberText {
        std::string text;
        bool hasPoint = false;
        bool hasExponent = false;
    };

    NumberText ScanNumber(bool allowExponent) {
        const std::int64_t start = pos;
        std::int64_t p = pos + 1;
        bool point = At(pos) == '.';
        bool exponent = false;
        while (p <= size_) {
            const unsigned char c = At(p);
            if (c == '.' && !point) {
                point = true;
            } else if (IsDecimalDigit(c)) {
            } else if (c == 'E' && allowExponent) {
                exponent = true;
            } else {
                break;
            }
            ++p;
        }
        if (exponent) {
            p = pos + 1;
            while (p <= size_) {
                const unsigned char c = At(p);
                if (c != '.' && c != '-' && c != 'E' && !IsDecimalDigit(c)) {
                    break;
                }
                ++p;
            }
        }
        NumberText n;
        n.text.assign(Slice(start, p - start));
        n.hasExponent = exponent;
        n.hasPoint = n.text.find('.') != std::string::npos;
        if (n.text.front() == '.') {
            n.text.insert(n.text.begin(), '0');
        }
        if (n.text.back() == '.') {
            n.text.push_back('0');
        }
        pos = p;
        return n;
    }

    TPDFObject* ParseNumberOrReference() {
        const NumberText first = ScanNumber(true);
        double value;
        if (first.hasExponent) {
            value = PDFParseExponent(first.text);
        } else if (!first.hasPoint && first.text.size() < 9) {
            value = TextToIntDef(first.text, 0);
        } else {
            value = PDFStrToFloat(first.text);
        }
        const std::int64_t afterFirst = pos;
        if (!first.hasPoint) {
            Skip();
            if (pos <= size_ && IsDecimalDigit(At(pos))) {
                const NumberText second = ScanNumber(false);
                const double generation =
                    second.hasPoint ? PDFStrToFloat(second.text) : TextToIntDef(second.text, 0);
                Skip();
                if (pos <= size_ && At(pos) == 'R') {
                    ++pos;
                    return Clean(pool_.NewIndRef(RoundToInt32(value), RoundToInt32(generation)));
                }
            }
        }
        pos = afterFirst;
        TPDFNumeric* number = pool_.NewNumeric(value);
        // A real keeps the digits it was written with, so that a save changes no number the
        // engine did not set; so does a 64-bit integer with more digits than the value's text
        // keeps exactly. Other integers and exponent forms are written from the value.
        const bool real = first.hasPoint && !first.hasExponent && std::isfinite(value) &&
                          first.text.find_first_of("0123456789") != std::string::npos;
        const bool longInteger = !first.hasPoint && !first.hasExponent && value != 0 &&
                                 first.text.find_first_not_of("+-") + kExactValueDigits < first.text.size();
        if (real || longInteger) {
            number->SetSourceText(first.text);
        }
        return Clean(number);
    }

    TPDFObject* ParseLiteralString() {
        // Find the closing parenthesis, honouring nesting and escaped parentheses.
        std::int64_t p = pos + 1;
        int depth = 1;
        while (p <= size_ && depth > 0) {
            const unsigned char c = At(p);
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            } else if (c == '\\' && p < size_ - 1) {
                const unsigned char next = At(p + 1);
                if (next == '(' || next == ')' || next == '\\') {
                    ++p;
                }
            }
            ++p;
        }
        if (depth != 0) {
            return nullptr;
        }
        // p is one past the closing parenthesis.
        const std::string_view content = Slice(pos + 1, p - pos - 2);
        pos = p;
        return Clean(pool_.NewString(Unescape(content), TPDFString::kLiteral));
    }

    static std::string Unescape(std::string_view in) {
        std::string out;
        out.reserve(in.size());
        const std::size_t n = in.size();
        std::size_t i = 0;
        while (i < n) {
            const unsigned char c = static_cast<unsigned char>(in[i]);
            if (c == '\r') {
                out.push_back('\n');
                ++i;
                if (i < n && in[i] == '\n') {
                    ++i;
                }
                continue;
            }
            if (c != '\\' || i + 1 >= n) {
                out.push_back(static_cast<char>(c));
                ++i;
                continue;
            }
            const unsigned char e = static_cast<unsigned char>(in[i + 1]);
            if (IsDecimalDigit(e)) {
                int code = 0;
                std::size_t k = i + 1;
                int digits = 0;
                while (digits < 3 && k < n && IsDecimalDigit(static_cast<unsigned char>(in[k]))) {
                    code = code * 8 + (in[k] - '0');
                    ++k;
                    ++digits;
                }
                out.push_back(static_cast<char>(code & 0xFF));
                i = k;
            } else if (e == '\n') {
                i += 2;
            } else if (e == '\r') {
                i += 2;
                if (i < n && in[i] == '\n') {
                    ++i;
                }
            } else if (e == 'n' || e == 'r' || e == 't' || e == 'b' || e == 'f') {
                static constexpr char kFrom[] = "nrtbf";
                static constexpr char kTo[] = "\n\r\t\b\f";
                out.push_back(kTo[std::string_view(kFrom).find(static_cast<char>(e))]);
                i += 2;
            } else if (e == '(' || e == ')' || e == '\\') {
                out.push_back(static_cast<char>(e));
                i += 2;
            } else {
                // Unknown escape: the backslash stays.
                out.push_back('\\');
                ++i;
            }
        }
        return out;
    }

    TPDFObject* ParseHexString() {
        std::int64_t p = pos;
        while (p < size_ && At(p) != '>') {
            ++p;
        }
        // p is the ">" or the last character of the text; the content ends before it unless
        // it is a ">"-less last character, which is left out as well.
        std::string_view content = TrimControls(Slice(pos + 1, p - pos - 1));
        pos = p + 1;
        std::string digits;
        digits.reserve(content.size() + 1);
        for (const char ch : content) {
            if (HexValue(static_cast<unsigned char>(ch)) >= 0) {
                digits.push_back(ch);
            }
        }
        if (digits.size() % 2 != 0) {
            digits.push_back('0');
        }
        std::string bytes(digits.size() / 2, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(HexValue(static_cast<unsigned char>(digits[2 * i])) * 16 +
                                         HexValue(static_cast<unsigned char>(digits[2 * i + 1])));
        }
        return Clean(pool_.NewString(std::move(bytes), TPDFString::kHexadecimal));
    }

    // Where a dictionary's key is expected: a name becomes the pool's shared key name; anything
    // else is read as usual (and then passed over).
    TPDFObject* ParseKey(int depth) {
        if (pos < size_ && At(pos) == '/') {
            return ParseName(true);
        }
        return ParseToken(depth);
    }

    TPDFObject* ParseName(bool asKey = false) {
        std::int64_t p = pos + 1;
        while (p <= size_ && !IsPDFWhitespace(At(p)) && !IsPDFDelimiter(At(p))) {
            ++p;
        }
        const std::string_view raw = Slice(pos + 1, p - pos - 1);
        pos = p;
        std::string value;
        value.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && i + 2 < raw.size()) {
                const int hi = HexValue(static_cast<unsigned char>(raw[i + 1]));
                const int lo = HexValue(static_cast<unsigned char>(raw[i + 2]));
                if (hi >= 0 && lo >= 0) {
                    value.push_back(static_cast<char>(hi * 16 + lo));
                    i += 2;
                    continue;
                }
            }
            value.push_back(raw[i]);
        }
        if (asKey) {
            return pool_.ParsedKeyName(value);
        }
        return Clean(pool_.NewName(std::move(value)));
    }

    TPDFStructure& pool_;
    std::string_view text_;
    std::int64_t size_;
};

}  // namespace

TPDFObject* TPDFStructure::ParseObjectAt(std::string_view text, std::int64_t& consumed, std::int64_t start) {
    consumed = 0;
    TPDFObject* result = nullptr;
    if (!text.empty()) {
        start = start < 1 ? 1 : start;
        Parser parser(*this, text);
        parser.pos = start;
        try {
            parser.Skip();
            result = parser.ParseToken(0);
        } catch (const std::exception&) {
            // The parser never reports errors: what was read stays pooled, the caller gets null.
            result = nullptr;
        }
        consumed = parser.pos - start;
    }
    if (result == nullptr) {
        result = NewNull();
        result->SetChanged(false);
    }
    return result;
}

bool IsPDFNumber(std::string_view text) {
    text = TrimControls(text);
    int points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-') {
            if (i != 0) {
                return false;
            }
        } else if (c == '.') {
            if (++points > 1) {
                return false;
            }
        } else if (!IsDecimalDigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

void PDFParseReal(std::string_view text, double& value) {
    value = 0;
    if (!IsPDFNumber(text)) {
        return;
    }
    // IsPDFNumber accepts surrounding blanks; read what it accepted.
    text = TrimControls(text);
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        value = static_cast<double>(TextToInt64Def(text, 0));
        return;
    }
    // Made non-negative in double: the negative limit has no positive 64-bit counterpart.
    const double whole = std::fabs(static_cast<double>(TextToInt64Def(text.substr(0, point), 0)));
    const std::string_view fractionText = text.substr(point + 1, 9);
    const double fraction = static_cast<double>(TextToInt64Def(fractionText, 0)) /
                            std::pow(10.0, static_cast<double>(fractionText.size()));
    value = whole + fraction;
    if (text.find('-') != std::string_view::npos) {
        value = -value;
    }
}

double PDFStrToFloat(std::string_view text) {
    double value = 0;
    PDFParseReal(text, value);
    return value;
}

double PDFParseExponent(std::string_view text) {
    const std::size_t e = text.find('E');
    if (e == std::string_view::npos) {
        return 0;
    }
    const double mantissa = PDFStrToFloat(text.substr(0, e));
    // Taken as a 32-bit integer, as the exponent always was (C++20 conversion is modular).
    const auto exponent = static_cast<std::int32_t>(TextToInt64Def(text.substr(e + 1), 0));
    if (exponent == 0 || mantissa == 0) {
        return mantissa;
    }
    const double result = mantissa * std::pow(10.0, static_cast<double>(exponent));
    return std::isfinite(result) ? result : 0.0;
}

}  // namespace pdf

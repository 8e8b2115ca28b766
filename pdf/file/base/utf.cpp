#include "pdf/file/base/utf.h"

#include <cstddef>
#include <type_traits>

namespace pdf {

namespace {

constexpr char32_t kBom = 0xFEFF;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kMaxBmp = 0xFFFF;

// One step of decoding: a code point, or a malformed stretch that is given up as a whole.
struct Decoded {
    char32_t codePoint;
    std::size_t consumed;
    bool wellFormed;
};

bool IsScalarValue(char32_t cp) {
    return cp <= kMaxCodePoint && !(cp >= 0xD800 && cp <= 0xDFFF);
}

bool IsWritable(char32_t cp, char32_t limit) {
    if (cp > limit || !IsScalarValue(cp)) {
        return false;
    }
    if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) {
        return false;
    }
    return cp != kReplacement;
}

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
    return b >= low && b <= high;
}

// Decodes the sequence at in[i] (i < in.size()). A lead byte with a wrong follower gives up only
// the bytes before the wrong one, so the follower is read again and may well be a character of
// its own (C3 41 is an error followed by "A"). A sequence cut off by the end of the data gives
// up the lead byte alone, or for a four-byte lead with two good followers the lead and the first;
// the remaining followers then count as stray continuation bytes.
Decoded DecodeUtf8(std::string_view in, std::size_t i) {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    const unsigned char lead = byteAt(i);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    char32_t cp;
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
        cp = lead & 0x1F;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) {
            secondLow = 0xA0;  // shorter forms are overlong
        } else if (lead == 0xED) {
            secondHigh = 0x9F;  // D800-DFFF are surrogates
        }
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) {
            secondLow = 0x90;  // overlong
        } else if (lead == 0xF4) {
            secondHigh = 0x8F;  // above U+10FFFF
        }
    } else {
        return {lead, 1, false};  // stray continuation byte, C0/C1 or F5-FF
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= in.size()) {
            const std::size_t consumed = (length == 4 && k == 3) ? 2 : 1;
            return {lead, consumed, false};
        }
        const unsigned char b = byteAt(i + k);
        const bool good = k == 1 ? InRange(b, secondLow, secondHigh) : InRange(b, 0x80, 0xBF);
        if (!good) {
            return {lead, k, false};
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, length, true};
}

char16_t Swap(char16_t unit) {
    return static_cast<char16_t>((unit >> 8) | (unit << 8));
}

// Decodes the unit(s) at in[i]. A high surrogate that is not followed by a low one gives up only
// itself: the next unit is read on its own.
Decoded DecodeUtf16(std::u16string_view in, std::size_t i, bool swapped, bool ucs2) {
    const auto unitAt = [&](std::size_t k) { return swapped ? Swap(in[k]) : in[k]; };
    const char16_t unit = unitAt(i);
    if (unit < 0xD800 || unit > 0xDFFF) {
        return {unit, 1, true};
    }
    if (ucs2 || unit >= 0xDC00 || i + 1 >= in.size()) {
        return {unit, 1, false};
    }
    const char16_t low = unitAt(i + 1);
    if (low < 0xDC00 || low > 0xDFFF) {
        return {unit, 1, false};
    }
    return {0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00), 2, true};
}

class Utf16Writer {
  public:
    Utf16Writer(std::u16string& out, bool swapped) : out_(out), swapped_(swapped) {}
    void Put(char32_t cp) {
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            PutUnit(static_cast<char16_t>(0xD800 + (cp >> 10)));
            PutUnit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            PutUnit(static_cast<char16_t>(cp));
        }
    }
    std::size_t Size() const { return out_.size(); }
    void Truncate(std::size_t size) { out_.resize(size); }

  private:
    void PutUnit(char16_t unit) { out_.push_back(swapped_ ? Swap(unit) : unit); }

    std::u16string& out_;
    bool swapped_;
};

class Utf8Writer {
  public:
    explicit Utf8Writer(std::string& out) : out_(out) {}
    void Put(char32_t cp) {
        if (cp < 0x80) {
            PutByte(cp);
        } else if (cp < 0x800) {
            PutByte(0xC0 | (cp >> 6));
            PutByte(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            PutByte(0xE0 | (cp >> 12));
            PutByte(0x80 | ((cp >> 6) & 0x3F));
            PutByte(0x80 | (cp & 0x3F));
        } else {
            PutByte(0xF0 | (cp >> 18));
            PutByte(0x80 | ((cp >> 12) & 0x3F));
            PutByte(0x80 | ((cp >> 6) & 0x3F));
            PutByte(0x80 | (cp & 0x3F));
        }
    }
    std::size_t Size() const { return out_.size(); }
    void Truncate(std::size_t size) { out_.resize(size); }

  private:
    void PutByte(char32_t b) { out_.push_back(static_cast<char>(static_cast<unsigned char>(b))); }

    std::string& out_;
};

// Every well-formed scalar value is copied; the first malformed sequence empties the output.
template <class Decode, class Writer>
bool ConvertExact(std::size_t inputSize, Decode decode, Writer& writer) {
    for (std::size_t i = 0; i < inputSize;) {
        const Decoded d = decode(i);
        if (!d.wellFormed || !IsScalarValue(d.codePoint)) {
            writer.Truncate(0);
            return false;
        }
        writer.Put(d.codePoint);
        i += d.consumed;
    }
    return true;
}

// Copies the run of ASCII units at input[i] straight to out (both in native order) and returns
// its length. ASCII is always well-formed and writable, and it is most of what the engine converts.
template <class In, class Out>
std::size_t CopyAsciiRun(const In& input, std::size_t i, Out& out) {
    std::size_t end = i;
    while (end < input.size() &&
           static_cast<std::make_unsigned_t<typename In::value_type>>(input[end]) < 0x80) {
        ++end;
    }
    if (end > i) {
        const std::size_t old = out.size();
        out.resize(old + (end - i));
        for (std::size_t k = i; k < end; ++k) {
            out[old + (k - i)] = static_cast<typename Out::value_type>(input[k]);
        }
    }
    return end - i;
}

// The one conversion loop shared by the three codecs. The output was emptied by the caller.
// fastRun(i) may convert a run of plain characters at i in one go and return its length.
template <class Decode, class FastRun, class Writer>
bool Convert(std::size_t inputSize, Decode decode, FastRun fastRun, Writer& writer, char32_t limit,
             std::uint8_t bomMode, std::uint8_t errorMode) {
    if (bomMode > kBomWrite || errorMode > kErrorReplace) {
        return false;
    }
    if (bomMode == kBomWrite) {
        writer.Put(kBom);
    }
    const std::size_t writtenBom = writer.Size();
    std::size_t i = 0;
    while (i < inputSize) {
        const std::size_t run = fastRun(i);
        if (run > 0) {
            i += run;
            continue;
        }
        const bool leading = i == 0;
        const Decoded d = decode(i);
        i += d.consumed;
        if (d.wellFormed && IsWritable(d.codePoint, limit)) {
            if (!(leading && d.codePoint == kBom && bomMode == kBomDrop)) {
                writer.Put(d.codePoint);
            }
            continue;
        }
        switch (errorMode) {
            case kErrorStopEmpty:
                writer.Truncate(writtenBom);
                return false;
            case kErrorStopKeep:
                return false;
            case kErrorSkip:
                break;
            default:
                writer.Put(kReplacement);
                break;
        }
    }
    return true;
}

// Room for the usual case in one allocation; the string grows past it when the text needs more.
std::size_t InitialCapacity(std::size_t inputSize) {
    return inputSize + inputSize / 10 + 40;
}

bool ValidInputForm(std::uint8_t form) {
    return form >= kUtf16Native && form <= kUcs2Swapped;
}

}  // namespace

bool UTF8ToUTF16(std::string_view bytes, std::u16string& out, std::uint8_t outputRange, std::uint8_t bomMode,
                 std::uint8_t errorMode) {
    out.clear();
    if (outputRange < kRangeFullNative || outputRange > kRangeBmpSwapped) {
        return false;
    }
    out.reserve(InitialCapacity(bytes.size()));
    const bool swapped = outputRange == kRangeFullSwapped || outputRange == kRangeBmpSwapped;
    const char32_t limit = outputRange <= kRangeFullSwapped ? kMaxCodePoint : kMaxBmp;
    Utf16Writer writer(out, swapped);
    return Convert(
        bytes.size(), [&](std::size_t i) { return DecodeUtf8(bytes, i); },
        [&](std::size_t i) { return swapped ? 0 : CopyAsciiRun(bytes, i, out); }, writer, limit, bomMode,
        errorMode);
}

bool UTF16ToUTF16(std::u16string_view text, std::u16string& out, std::uint8_t inputForm,
                  std::uint8_t outputRange, std::uint8_t bomMode, std::uint8_t errorMode) {
    out.clear();
    if (!ValidInputForm(inputForm) || outputRange < kRangeFullNative || outputRange > kRangeBmpSwapped) {
        return false;
    }
    out.reserve(InitialCapacity(text.size()));
    const bool inSwapped = inputForm == kUtf16Swapped || inputForm == kUcs2Swapped;
    const bool ucs2 = inputForm >= kUcs2Native;
    const bool outSwapped = outputRange == kRangeFullSwapped || outputRange == kRangeBmpSwapped;
    const char32_t limit = outputRange <= kRangeFullSwapped ? kMaxCodePoint : kMaxBmp;
    Utf16Writer writer(out, outSwapped);
    const bool copyAscii = !inSwapped && !outSwapped;
    return Convert(
        text.size(), [&](std::size_t i) { return DecodeUtf16(text, i, inSwapped, ucs2); },
        [&](std::size_t i) { return copyAscii ? CopyAsciiRun(text, i, out) : 0; }, writer, limit, bomMode,
        errorMode);
}

bool UTF16ToUTF8(std::u16string_view text, std::string& out, std::uint8_t inputForm, std::uint8_t bomMode,
                 std::uint8_t errorMode) {
    out.clear();
    if (!ValidInputForm(inputForm)) {
        return false;
    }
    out.reserve(InitialCapacity(text.size()));
    const bool inSwapped = inputForm == kUtf16Swapped || inputForm == kUcs2Swapped;
    const bool ucs2 = inputForm >= kUcs2Native;
    Utf8Writer writer(out);
    return Convert(
        text.size(), [&](std::size_t i) { return DecodeUtf16(text, i, inSwapped, ucs2); },
        [&](std::size_t i) { return inSwapped ? 0 : CopyAsciiRun(text, i, out); }, writer, kMaxCodePoint,
        bomMode, errorMode);
}

bool UTF16ToUTF8Exact(std::u16string_view text, std::string& out) {
    out.clear();
    out.reserve(InitialCapacity(text.size()));
    Utf8Writer writer(out);
    return ConvertExact(
        text.size(), [&](std::size_t i) { return DecodeUtf16(text, i, false, false); }, writer);
}

bool UTF8ToUTF16Exact(std::string_view bytes, std::u16string& out) {
    out.clear();
    out.reserve(InitialCapacity(bytes.size()));
    Utf16Writer writer(out, false);
    return ConvertExact(
        bytes.size(), [&](std::size_t i) { return DecodeUtf8(bytes, i); }, writer);
}

std::u16string UTF8ToWide(std::string_view bytes) {
    std::u16string out;
    UTF8ToUTF16(bytes, out, kRangeFullNative, kBomDrop, kErrorReplace);
    return out;
}

bool IsValidUTF8(std::string_view bytes) {
    std::u16string out;
    return UTF8ToUTF16(bytes, out, kRangeFullNative, kBomDrop, kErrorStopEmpty);
}

std::string WideToUTF8(std::u16string_view text) {
    std::string out;
    UTF16ToUTF8(UnwrapWideString(text), out, kUtf16Native, kBomDrop, kErrorReplace);
    return out;
}

std::u16string TextToWide(std::string_view bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFE ||
        static_cast<unsigned char>(bytes[1]) != 0xFF) {
        return UTF8ToWide(bytes);
    }
    // Pair the bytes big-endian into unit values here, so the conversion below reads them in the
    // machine's order whatever that order is.
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const unsigned high = static_cast<unsigned char>(bytes[i]);
        const unsigned low = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        units.push_back(static_cast<char16_t>(high << 8 | low));
    }
    std::u16string out;
    UTF16ToUTF16(units, out, kUtf16Native, kRangeFullNative, kBomDrop, kErrorReplace);
    return out;
}

std::u16string_view UnwrapWideString(std::u16string_view text) {
    if (text.size() < 2 || (text[0] >> 8) != 0xE7 || (text[1] >> 8) != 0xF8) {
        return text;
    }
    std::size_t n = static_cast<std::size_t>((text[1] & 0xFF) << 8 | (text[0] & 0xFF));
    if (n > text.size() - 2) {
        n = text.size() - 2;
    }
    return text.substr(2, n);
}

}  // namespace pdf

// Checks the strict UTF-8 decoder against the C library's iconv on random inputs: well-formed
// text, text with damage and plain noise. Both must agree on what is well-formed UTF-8 and on
// the UTF-16 it decodes to.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pdf/file/base/utf.h"

#if defined(__GLIBC__)
#include <iconv.h>
#endif

namespace pdf {
namespace {

#if defined(__GLIBC__)

// Owns one UTF-8 to UTF-16LE conversion descriptor. Copying is deleted so iconv_close runs once,
// and only when iconv_open succeeded.
class Iconv {
  public:
    Iconv() : cd_(iconv_open("UTF-16LE", "UTF-8")) {}
    ~Iconv() {
        if (Usable()) {
            iconv_close(cd_);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure by returning (iconv_t)-1.
    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // False when iconv finds the input malformed or cut off.
    bool Decode(const std::string& bytes, std::u16string& out) {
        // Resets the descriptor's conversion state, so a failed earlier call cannot affect this
        // one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // iconv advances a non-const pointer into its input, hence the copy.
        std::string input = bytes;
        // Each input byte yields at most two output bytes (one byte gives one unit, four bytes
        // give a pair), so the buffer never runs short.
        std::string output(bytes.size() * 2 + 8, '\0');
        char* in = input.data();
        std::size_t inLeft = input.size();
        char* outp = output.data();
        std::size_t outLeft = output.size();
        if (iconv(cd_, &in, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) {
            return false;
        }
        const std::size_t written = output.size() - outLeft;
        out.clear();
        // Each pair is read low byte first, as UTF-16LE lays it out.
        for (std::size_t i = 0; i + 1 < written; i += 2) {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(output[i]) |
                                                static_cast<unsigned char>(output[i + 1]) << 8));
        }
        return true;
    }

  private:
    iconv_t cd_;
};

// UTF16ToUTF8Exact rejects a lone surrogate code point, so such a piece appends nothing.
void AppendUtf8(std::string& out, char32_t cp) {
    std::u16string units;
    if (cp > 0xFFFF) {
        units = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                 static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    } else {
        units = {static_cast<char16_t>(cp)};
    }
    std::string bytes;
    if (UTF16ToUTF8Exact(units, bytes)) {
        out += bytes;
    }
}

TEST(Utf8Peer, AgreesWithIconvOnWellFormedness) {
    Iconv peer;
    if (!peer.Usable()) {
        GTEST_SKIP() << "iconv has no UTF-8 to UTF-16LE conversion here";
    }
    // A fixed seed makes any failing input reproducible.
    std::mt19937 random(2024);
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        // Zero pieces give an empty input, which both decoders accept.
        const int pieces = static_cast<int>(random() % 8);
        for (int p = 0; p < pieces; ++p) {
            switch (random() % 4) {
                case 0:
                    AppendUtf8(input, static_cast<char32_t>(random() % 0x80));
                    break;
                case 1:
                    AppendUtf8(input, static_cast<char32_t>(random() % 0x110000));
                    break;
                case 2:
                    // Bytes 0x80-0xFF: a lead byte, a continuation byte or one never valid in
                    // UTF-8.
                    input += static_cast<char>(0x80 + random() % 0x80);  // lead or stray byte
                    break;
                default:
                    if (!input.empty()) {
                        // Dropping the last byte can cut a multibyte sequence short at the end.
                        input.pop_back();  // cut a sequence short
                    }
                    break;
            }
        }
        std::u16string ours;
        std::u16string theirs;
        const bool oursOk = UTF8ToUTF16Exact(input, ours);
        const bool theirsOk = peer.Decode(input, theirs);
        ASSERT_EQ(oursOk, theirsOk) << ::testing::PrintToString(input);
        if (oursOk) {
            // The texts are compared only on success, since ours empties its output on failure.
            ASSERT_EQ(ours, theirs) << ::testing::PrintToString(input);
        }
    }
}

#else

TEST(Utf8Peer, AgreesWithIconvOnWellFormedness) {
    GTEST_SKIP() << "needs the GNU C library's iconv";
}

#endif

}  // namespace
}  // namespace pdf

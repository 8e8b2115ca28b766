/*
 * Tests the LZW decoder against a small encoder that tracks the decoder's table count and widening
 * rule, so round trips exercise 10- to 12-bit codes and clear codes. Further tests cover the
 * worked codes from the standard, damaged and truncated input, the output cap and the predictor
 * pass.
 */
#include "pdf/file/filters/lzw.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pdf {
namespace {

// A plain LZW encoder for the tests: codes most significant bit first, widened exactly when the
// decoder widens, a clear code when the table is nearly full.
class Encoder {
  public:
    explicit Encoder(bool early) : early_(early ? 1u : 0u) {}

    // Opens with a clear code, then greedily extends the longest string already in the dictionary,
    // emitting its code when the next byte breaks the match.
    std::string Encode(const std::string& data) {
        Emit(256);
        Reset();
        std::string w;
        for (char c : data) {
            std::string wc = w + c;
            // Single bytes are never stored in the map because their literal codes always exist.
            if (wc.size() == 1 || dict_.count(wc) != 0) {
                w = wc;
                continue;
            }
            EmitString(w);
            dict_[wc] = next_++;
            // Clears at 4000 entries, before the 4096-entry table fills, so neither side reaches
            // the table's end.
            if (next_ >= 4000) {
                Emit(256);
                Reset();
            }
            w = std::string(1, c);
        }
        if (!w.empty()) {
            EmitString(w);
        }
        Emit(257);
        // Pads the final partial byte with zero bits on the right.
        if (bits_ > 0) {
            out_.push_back(static_cast<char>(acc_ << (8 - bits_)));
        }
        return out_;
    }

    // Counts every code written at width 9, clear codes included, so the two EarlyChange settings
    // can be compared.
    unsigned codes_at_9_bits = 0;

  private:
    void Reset() {
        dict_.clear();
        next_ = 258;
        decoder_next_ = 258;
        width_ = 9;
        first_ = true;
    }
    void EmitString(const std::string& w) {
        Emit(w.size() == 1 ? static_cast<unsigned char>(w[0]) : dict_.at(w));
        // Mirror the decoder: it adds an entry for every code but the first after a clear.
        if (!first_ && decoder_next_ < 4096) {
            ++decoder_next_;
        }
        first_ = false;
        // The same rule as the decoder: with early change on, width rises at 511 because 511 + 1
        // reaches 512; with it off, width rises at 512.
        if (decoder_next_ + early_ >= (1u << width_) && width_ < 12) {
            ++width_;
        }
    }
    void Emit(unsigned code) {
        if (width_ == 9) {
            ++codes_at_9_bits;
        }
        for (unsigned i = width_; i-- > 0;) {
            acc_ = (acc_ << 1) | ((code >> i) & 1u);
            if (++bits_ == 8) {
                out_.push_back(static_cast<char>(acc_));
                acc_ = 0;
                bits_ = 0;
            }
        }
    }

    unsigned early_;
    std::map<std::string, unsigned> dict_;
    unsigned next_ = 258;
    // Follows the decoder's table count rather than next_, because widening must happen at the
    // same code on both sides.
    unsigned decoder_next_ = 258;
    unsigned width_ = 9;
    bool first_ = true;
    std::string out_;
    unsigned acc_ = 0;
    unsigned bits_ = 0;
};

// Deterministic text over eight letters, repetitive enough to build long table entries and force
// widening.
std::string Sample(std::size_t n) {
    std::string s;
    std::uint32_t x = 7;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        s.push_back(static_cast<char>("abcdefgh"[(x >> 24) % 8]));
    }
    return s;
}

std::string Decode(const std::string& data, bool early, std::size_t max = kMaxDecodedStreamSize) {
    TPDFLZWDecompressor lzw;
    lzw.EarlyChange = early;
    return lzw.Decode(data, TPDFLZWParms{}, max);
}

TEST(Lzw, DecodesTheExampleOfTheStandard) {
    // ISO 32000-1, 7.4.4.2: the codes 256 45 258 258 65 259 66 257.
    const std::string encoded("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9);
    EXPECT_EQ(Decode(encoded, true), "-----A---B");
}

TEST(Lzw, RoundTripsThroughWideCodesAndClears) {
    // Size 0 yields only a clear code and an end code; 50000 bytes pass through several clears.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{600}, std::size_t{50000}}) {
        const std::string data = Sample(n);
        for (bool early : {true, false}) {
            SCOPED_TRACE(testing::Message() << n << (early ? " early" : " late"));
            EXPECT_EQ(Decode(Encoder(early).Encode(data), early), data);
        }
    }
}

TEST(Lzw, EarlyChangeOffWidensOneCodeLater) {
    const std::string data = Sample(5000);
    Encoder early(true);
    Encoder late(false);
    const std::string a = early.Encode(data);
    const std::string b = late.Encode(data);
    // Without early change, the encoder writes one more code before moving to 10 bits.
    EXPECT_EQ(late.codes_at_9_bits, early.codes_at_9_bits + 1);
    // Each stream decodes only with its own setting.
    EXPECT_NE(Decode(a, false), data);
    EXPECT_NE(Decode(b, true), data);
}

TEST(Lzw, DamagedDataKeepsWhatCameBefore) {
    // 256 'A' 'B' then 300, a code that is not yet defined.
    Encoder e(true);
    const std::string good = e.Encode("AB");
    std::string bad;
    unsigned acc = 0;
    unsigned bits = 0;
    // Writes fixed 9-bit codes by hand. After 'A' and 'B', entry 258 exists and the next free code
    // is 259, so 300 is undefined and decoding stops with "AB".
    for (unsigned code : {256u, 65u, 66u, 300u, 67u, 257u}) {
        for (unsigned i = 9; i-- > 0;) {
            acc = (acc << 1) | ((code >> i) & 1u);
            if (++bits == 8) {
                bad.push_back(static_cast<char>(acc));
                acc = bits = 0;
            }
        }
    }
    bad.push_back(static_cast<char>(acc << (8 - bits)));
    EXPECT_EQ(Decode(bad, true), "AB");
    // Data cut before its end-of-data code stops at the last whole code.
    EXPECT_EQ(Decode(good.substr(0, 3), true), "A");
    EXPECT_EQ(Decode("", true), "");
}

TEST(Lzw, OutputIsBounded) {
    const std::string data(200000, 'x');
    const std::string packed = Encoder(true).Encode(data);
    EXPECT_EQ(Decode(packed, true), data);
    // The same data under a 1000-byte cap must throw instead of returning a partial result.
    EXPECT_THROW(Decode(packed, true, 1000), EPDFFilterError);
}

TEST(Lzw, PredictorAfterDecoding) {
    TPDFLZWDecompressor lzw;
    lzw.EarlyChange = true;
    TPDFLZWParms parms;
    parms.Predictor = 2;
    parms.Colors = 1;
    parms.Columns = 4;
    // Predictor 2 adds each byte to the one before it in the row, so four 1s become 1 2 3 4, and
    // each row starts over.
    EXPECT_EQ(lzw.Decode(Encoder(true).Encode(std::string(8, '\x01')), parms),
              std::string("\x01\x02\x03\x04\x01\x02\x03\x04", 8));
    // A stream shorter than one row, and a partial last row, go as far as their bytes.
    EXPECT_EQ(lzw.Decode(Encoder(true).Encode(std::string(3, '\x01')), parms),
              std::string("\x01\x02\x03", 3));
    EXPECT_EQ(lzw.Decode(Encoder(true).Encode(std::string(6, '\x01')), parms),
              std::string("\x01\x02\x03\x04\x01\x02", 6));
    parms.Columns = 0;
    // Columns 0 cannot describe a row, so the predictor step throws.
    EXPECT_THROW(lzw.Decode(Encoder(true).Encode("abcd"), parms), EPDFFilterError);
}

}  // namespace
}  // namespace pdf

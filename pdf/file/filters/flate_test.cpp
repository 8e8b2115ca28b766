#include "pdf/file/filters/flate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace pdf {
namespace {

std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Mostly text-like with some noise, so every level has something to do.
        s[i] = static_cast<char>(i % 7 == 0 ? (x >> 16) : 'a' + (i / 13) % 26);
    }
    return s;
}

std::string ZlibCompress(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6),
              Z_OK);
    out.resize(size);
    return out;
}

TEST(Flate, DeflateAtEveryLevelInflatesBack) {
    for (std::size_t n : {std::size_t{1}, std::size_t{255}, std::size_t{8192}, std::size_t{1} << 20}) {
        const std::string data = Pattern(n);
        for (int level = 0; level <= 3; ++level) {
            SCOPED_TRACE(testing::Message() << "size " << n << " level " << level);
            const std::string packed = DeflateString(data, level);
            EXPECT_EQ(InflateString(packed), data);
        }
    }
    EXPECT_THROW(DeflateString("x", 4), EPDFFilterError);
}

TEST(Flate, InflatesWhatZlibWrote) {
    const std::string data = Pattern(300000);
    EXPECT_EQ(FlateDecompressString(ZlibCompress(data)), data);
    // Highly compressible data grows the output many times over its first guess.
    const std::string zeros(5'000'000, '\0');
    EXPECT_EQ(FlateDecompressString(ZlibCompress(zeros)), zeros);
}

TEST(Flate, EmptyAndGarbage) {
    EXPECT_EQ(FlateDecompressString(""), "");
    EXPECT_EQ(FlateCompressString(""), "");
    EXPECT_EQ(FlateDecompressString("this is not zlib data"), "");
    EXPECT_EQ(InflateString(FlateCompressString("x")), "x");
}

TEST(Flate, DamagedDataKeepsWhatCameBefore) {
    const std::string data = Pattern(100000);
    const std::string packed = ZlibCompress(data);
    const std::string truncated = FlateDecompressString(packed.substr(0, packed.size() / 2));
    ASSERT_FALSE(truncated.empty());
    EXPECT_LT(truncated.size(), data.size());
    EXPECT_EQ(truncated, data.substr(0, truncated.size()));

    std::string corrupt = packed;
    for (std::size_t i = packed.size() / 2; i < packed.size(); ++i) {
        corrupt[i] = static_cast<char>(0xFF);
    }
    // What lies before the damage comes out intact; zlib may emit some noise before it notices.
    const std::string partial = FlateDecompressString(corrupt);
    ASSERT_GE(partial.size(), truncated.size());
    EXPECT_EQ(partial.substr(0, truncated.size()), truncated);
}

TEST(Flate, DecompressionBombFailsCleanly) {
    const std::string bomb = ZlibCompress(std::string(std::size_t{64} << 20, 'A'));  // ~64 KiB of input
    EXPECT_THROW(InflateString(bomb, std::size_t{1} << 20), EPDFFilterError);
    EXPECT_EQ(FlateDecompressString(bomb, std::size_t{1} << 20), "");
    // Output of exactly the limit is still fine.
    const std::string exact(std::size_t{1} << 20, 'B');
    EXPECT_EQ(InflateString(ZlibCompress(exact), exact.size()), exact);
}

TEST(Flate, PredictorAfterInflate) {
    // Two PNG rows of 3 bytes: Sub then Up.
    const std::string rows("\x01\x01\x01\x01\x02\x01\x01\x01", 8);
    TPDFFlateParms parms;
    parms.Predictor = 12;
    parms.Columns = 3;
    EXPECT_EQ(FlateDecodeWithPredictor(FlateCompressString(rows), parms),
              std::string("\x01\x02\x03\x02\x03\x04", 6));
    // Data shorter than one row is completed with zeros, not lost.
    EXPECT_EQ(FlateDecodeWithPredictor(FlateCompressString(std::string("\x00\x41\x42", 3)), parms),
              std::string("\x41\x42\x00", 3));
    // Parameters that describe no row are a failure, never an empty success.
    parms.Colors = 0;
    EXPECT_THROW(FlateDecodeWithPredictor(FlateCompressString(rows), parms), EPDFFilterError);
}

}  // namespace
}  // namespace pdf

/*
 * Tests StreamFilterSteps and DecodeStreamData through real stream objects. The fixture parses a
 * dictionary into a TPDFStructure pool, attaches raw bytes, and answers references from objects_
 * through the pool's OnResolve. The cases cover direct and indirect filter names and parameters,
 * LZW EarlyChange, failing and broken input, the installed codec, and Flate with PNG predictors.
 */
#include "pdf/file/filters/stream_filters.h"

#include <gtest/gtest.h>

#include <map>

#include "pdf/file/filters/flate.h"

namespace pdf {
namespace {

// A pool whose references resolve to the objects parsed for them.
class StreamFiltersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Looks up only the object number; the generation is ignored, and an unknown number
        // resolves to nullptr.
        pool_.OnResolve = [this](TPDFIndRef&, std::int32_t number, std::int32_t) -> TPDFObject* {
            auto it = objects_.find(number);
            return it == objects_.end() ? nullptr : it->second;
        };
    }
    TPDFStream* Stream(const std::string& dict, std::string raw) {
        auto* d = static_cast<TPDFDictionary*>(pool_.ParseObject(dict));
        return pool_.NewStreamFrom(std::move(raw), d);
    }
    std::string Decode(const TPDFStream& s) {
        std::string out;
        // Every case that goes through Decode also checks that decoding reported success.
        EXPECT_TRUE(DecodeStreamData(s, out));
        return out;
    }

    TPDFStructure pool_;
    std::map<int, TPDFObject*> objects_;
};

TEST_F(StreamFiltersTest, ReadsFilterNamesAndParameters) {
    const std::string text = "0123456789";
    const std::string packed = FlateCompressString(text);
    // PNG Up rows of 4 bytes: the second row repeats the first.
    const std::string rows = FlateCompressString(std::string("\x02\x01\x02\x03\x04\x02\0\0\0\0", 10));
    objects_[7] = pool_.ParseObject("/FlateDecode");
    objects_[8] = pool_.ParseObject("<< /Predictor 12 /Columns 4 >>");
    objects_[9] = pool_.ParseObject("4");
    const std::string two_rows("\x01\x02\x03\x04\x01\x02\x03\x04", 8);
    // In the last case, 02 copies the next three bytes abc, FE repeats d 257 - 254 = 3 times, and
    // 80 ends the data. The expected bytes show that the Predictor 12 dictionary on the RunLength
    // step leaves its output as it is. Columns 3.6 is expected to decode like Columns 4.
    struct Case {
        const char* dict;
        std::string raw;
        std::string expected;
    } cases[] = {
        {"<< >>", text, text},
        {"<< /Filter /FlateDecode >>", packed, text},
        {"<< /Filter [ /FlateDecode /DCTDecode ] >>", packed, text},
        {"<< /Filter 7 0 R >>", packed, text},
        {"<< /Filter [ 7 0 R ] >>", packed, text},
        {"<< /Filter [ 5 /FlateDecode ] >>", packed, text},  // a non-name element is passed over
        {"<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >> >>", rows, two_rows},
        {"<< /Filter /FlateDecode /DP << /Predictor 12 /Columns 4 >> >>", rows, two_rows},
        {"<< /Filter /FlateDecode /DecodeParms 8 0 R >>", rows, two_rows},
        {"<< /Filter [ /FlateDecode ] /DecodeParms [ 8 0 R ] >>", rows, two_rows},
        {"<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 9 0 R >> >>", rows, two_rows},
        {"<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3.6 >> >>", rows, two_rows},
        {"<< /Filter [ /ASCIIHexDecode /RunLengthDecode ] /DecodeParms [ null << /Predictor 12 >> ] >>",
         "02 61 62 63 FE 64 80", "abcddd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        EXPECT_EQ(Decode(*Stream(c.dict, c.raw)), c.expected);
    }
}

TEST_F(StreamFiltersTest, EarlyChangeAndFailures) {
    // "AB" with 9-bit codes: 256 65 66 257.
    const std::string lzw("\x80\x10\x48\x50\x10", 5);
    // The same bytes decode to AB with the default EarlyChange and with EarlyChange 0.
    EXPECT_EQ(Decode(*Stream("<< /Filter /LZWDecode >>", lzw)), "AB");
    EXPECT_EQ(Decode(*Stream("<< /Filter /LZWDecode /DecodeParms << /EarlyChange 0 >> >>", lzw)), "AB");
    // out starts non-empty to show that a failure clears it.
    std::string out = "x";
    // Colors 0 makes the LZW step's predictor reject its parameters, so the chain reports false.
    EXPECT_FALSE(DecodeStreamData(
        *Stream("<< /Filter /LZWDecode /DecodeParms << /Predictor 2 /Colors 0 >> >>", lzw), out));
    EXPECT_EQ(out, "");
    // Broken Flate data decodes to nothing but is not an error of the chain.
    EXPECT_TRUE(DecodeStreamData(*Stream("<< /Filter /FlateDecode >>", "garbage"), out));
    EXPECT_EQ(out, "");
}

TEST_F(StreamFiltersTest, InstalledCodecServesStreams) {
    // After installation the stream's raw data differs from the text but decodes back to it, and
    // SetData with an empty string leaves both raw and decoded data empty.
    InstallStreamFilters();
    TPDFStream* s = pool_.NewStream("some page content", true);
    EXPECT_NE(s->GetRawData(), "some page content");
    std::string out;
    EXPECT_TRUE(s->GetDecodedData(out));
    EXPECT_EQ(out, "some page content");
    s->SetData("", true);
    EXPECT_EQ(s->GetRawData(), "");
    EXPECT_TRUE(s->GetDecodedData(out));
    EXPECT_EQ(out, "");
}

// A stream's /DecodeParms reach the Flate step: PNG rows (Sub, Up, Paeth) of 3 columns undone
// after inflating, with the parameters given directly and through a reference.
TEST_F(StreamFiltersTest, FlateWithPredictorThroughTheStream) {
    // Row 1 is Sub: 0A, then 0A+1=0B, then 0C. Row 2 is Up: each 1 plus the byte above gives 0B 0C
    // 0D. Row 3 is Paeth on zeros, and above wins each time, repeating 0B 0C 0D.
    const std::string rows(
        "\x01\x0A\x01\x01"
        "\x02\x01\x01\x01"
        "\x04\x00\x00\x00",
        12);
    const std::string expected("\x0A\x0B\x0C\x0B\x0C\x0D\x0B\x0C\x0D", 9);
    objects_[7] = pool_.ParseObject("<< /Predictor 15 /Columns 3 >>");
    // The referenced dictionary says Predictor 15 and the direct one says 12. Both give the same
    // bytes, because each row's type byte chooses the filter.
    for (const std::string parms : {"<< /Predictor 12 /Columns 3 >>", "7 0 R", "[ 7 0 R ]"}) {
        SCOPED_TRACE(parms);
        TPDFStream* s =
            Stream("<< /Filter /FlateDecode /DecodeParms " + parms + " >>", FlateCompressString(rows));
        EXPECT_EQ(Decode(*s), expected);
    }
}

}  // namespace
}  // namespace pdf

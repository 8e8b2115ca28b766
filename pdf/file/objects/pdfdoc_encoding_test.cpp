/*
 * Pins the PDFDocEncoding table against Latin-1 and checks how the reverse lookup picks a byte
 * when several bytes, or none, decode to a value.
 */
#include "pdf/file/objects/pdfdoc_encoding.h"

#include <gtest/gtest.h>

namespace pdf {
namespace {

TEST(PDFDocEncoding, DiffersFromLatin1OnlyInTheListedBytes) {
    int differing = 0;
    for (int b = 0; b < 256; ++b) {
        if (kPDFDocEncoding[static_cast<std::size_t>(b)] != b) {
            ++differing;
        }
    }
    // 44 is the length of the exception list; byte 16 hex counts too, because its value 0x17
    // differs from the byte itself.
    EXPECT_EQ(differing, 44);
    EXPECT_EQ(kPDFDocEncoding[0x16], 0x0017);
    EXPECT_EQ(kPDFDocEncoding[0x17], 0x0017);
    EXPECT_EQ(kPDFDocEncoding[0x18], 0x02D8);
    EXPECT_EQ(kPDFDocEncoding[0x7F], 0xFFFD);
    EXPECT_EQ(kPDFDocEncoding[0x80], 0x2022);
    EXPECT_EQ(kPDFDocEncoding[0x9F], 0xFFFD);
    EXPECT_EQ(kPDFDocEncoding[0xA0], 0x20AC);
    EXPECT_EQ(kPDFDocEncoding[0xAD], 0xFFFD);
    EXPECT_EQ(kPDFDocEncoding[0xE9], 0x00E9);
}

TEST(PDFDocEncoding, IndexOfPrefersTheDirectByteThenTheLowest) {
    EXPECT_EQ(PDFDocEncodingIndexOf(u'A'), 0x41);
    EXPECT_EQ(PDFDocEncodingIndexOf(0x0017), 0x17);  // 16 hex maps there too; the direct byte wins
    EXPECT_EQ(PDFDocEncodingIndexOf(0xFFFD), 0x7F);  // lowest of 7F, 9F, AD
    EXPECT_EQ(PDFDocEncodingIndexOf(0x20AC), 0xA0);
    // 0x16 is no entry's value, since byte 16 hex decodes to 0x17, so the reverse lookup has
    // nothing to return.
    EXPECT_EQ(PDFDocEncodingIndexOf(0x0016), -1);
    // Byte A0 decodes to the euro sign, so no byte yields U+00A0.
    EXPECT_EQ(PDFDocEncodingIndexOf(0x00A0), -1);
    EXPECT_EQ(PDFDocEncodingIndexOf(0x4E2D), -1);
}

}  // namespace
}  // namespace pdf

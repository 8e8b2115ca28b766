#include "platform/text/cp1252_qt.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp1252Qt, ConvertsBothWaysAtTheWidgetBoundary) {
    EXPECT_EQ(Cp1252ToQString("Citt\xE0 \x80"), QString::fromUtf8("Citt\u00E0 \u20AC"));
    EXPECT_EQ(QStringToCp1252(QString::fromUtf8("Citt\u00E0 \u20AC")), "Citt\xE0 \x80");

    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(QStringToCp1252(Cp1252ToQString(all)), all);
}

TEST(Cp1252Qt, ReplacesEachForeignCharacterWithOneQuestionMark) {
    EXPECT_EQ(QStringToCp1252(QString::fromUtf8("\u0141a\U0001F600b")), "?a?b");
    // A lone surrogate (broken UTF-16) is a character the code page cannot hold.
    QString broken;
    broken.append(QChar(0xD800));
    broken.append(QLatin1Char('x'));
    EXPECT_EQ(QStringToCp1252(broken), "?x");
}

}  // namespace
}  // namespace platform

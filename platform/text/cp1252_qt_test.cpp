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

TEST(Cp1252Qt, FindsTheFirstCharacterTheCodePageCannotHold) {
    struct Case {
        const char* text;  // UTF-8
        const char* first;
    };
    const Case cases[] = {
        {"Forl\u00EC \u20AC \u0152uvre \u017Dako", ""},  // all in the code page, 80-9F included
        {"\u0141ukasz \u017B\u00F3\u0142\u0107", "\u0141"},
        {"\u0218tefan", "\u0218"},  // Romanian S with comma below
        {"Ion \u021Bar\u0103", "\u021B"},
        {"ok \U0001F600 \u0141", "\U0001F600"},  // a surrogate pair is one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FirstCharOutsideCp1252(QString::fromUtf8(c.text)), QString::fromUtf8(c.first));
    }
    QString broken(QStringLiteral("a"));
    broken.append(QChar(0xDC00));
    EXPECT_EQ(FirstCharOutsideCp1252(broken), QString(QChar(0xDC00)));
}

}  // namespace
}  // namespace platform

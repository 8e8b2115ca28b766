/*
 * Converts between Windows-1252 bytes and QString one UTF-16 unit at a time, through the shared
 * Cp1252ToUnicode and UnicodeToCp1252 mapping. A surrogate pair counts as one character outside
 * the code page, and a lone surrogate as one unmappable unit.
 */
#include "platform/text/cp1252_qt.h"

#include "platform/text/cp1252.h"

namespace platform {

QString Cp1252ToQString(std::string_view text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text) {
        // Every character of the code page is a single UTF-16 unit.
        out.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c)))));
    }
    return out;
}

std::string QStringToCp1252(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // Checked before the single-unit lookup so that a pair becomes one '?' and not two.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;  // a character outside the Basic Multilingual Plane: never in the code page
            out.push_back('?');
            continue;
        }
        const int byte = unit.isSurrogate() ? -1 : UnicodeToCp1252(unit.unicode());
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

QString FirstCharOutsideCp1252(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // Both units are returned so the caller can show the whole character.
            return text.mid(i, 2);
        }
        if (unit.isSurrogate() || UnicodeToCp1252(unit.unicode()) < 0) {
            return QString(unit);
        }
    }
    return {};
}

}  // namespace platform

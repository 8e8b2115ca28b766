#pragma once

// The widget boundary between Windows-1252 bytes and Qt strings. It converts only; refusing
// letters outside the code page is the caller's check.

#include <QString>
#include <string>
#include <string_view>

namespace platform {

// The widget boundary: database and report text (Windows-1252 bytes) to and from Qt strings.
// Characters outside the code page become "?", a surrogate pair counting as one character.
QString Cp1252ToQString(std::string_view text);
std::string QStringToCp1252(const QString& text);
// The first character of the text that the code page cannot hold (a surrogate pair is one
// character), or an empty string when every one fits: text to refuse before it is stored.
QString FirstCharOutsideCp1252(const QString& text);

}  // namespace platform

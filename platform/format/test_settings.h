#pragma once

// The two presets the golden tables were made with, for the tests only.
// Not part of the library's interface.

#include "platform/format/format_settings.h"

namespace platform::testing {

// The two presets the golden tables were made with, built once for the tests.
inline const FormatSettings& Italian() {
    static const FormatSettings settings = FormatSettings::Italian();
    return settings;
}

inline const FormatSettings& Invariant() {
    static const FormatSettings settings = FormatSettings::Invariant();
    return settings;
}

}  // namespace platform::testing

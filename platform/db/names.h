#pragma once

// Name comparison of the database layer: field and parameter names compare ignoring ASCII case,
// as the engine's unquoted identifiers do.

#include <string>

namespace platform::db {

// Field and parameter names compare without regard to ASCII case, as the engine's
// unquoted identifiers do.
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

}  // namespace platform::db

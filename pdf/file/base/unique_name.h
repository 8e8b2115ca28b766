#pragma once

#include <string>

namespace pdf {

// 8 lower-case hexadecimal characters for the names the engine invents ("FennicField" +
// name, merge temporary files): the first 8 of the MD5 hex digest of a new version-4 GUID (16
// bytes as stored, from platform::CurrentRandom()) followed by the current local date-time in
// its general text form (platform::CurrentClock()). Fixing both sources fixes the name.
std::string NewUniqueName8();

}  // namespace pdf

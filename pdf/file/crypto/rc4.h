#pragma once

// RC4, the stream cipher of the standard security handler's older revisions.

#include <string>
#include <string_view>

namespace pdf {

// RC4 with the standard key schedule over key (its bytes repeated to 256 positions), the
// keystream XORed into data. result has the length of data, and the same call undoes itself.
// An empty key has no key schedule: result is then empty rather than an unencrypted copy.
// result may be the string data views.
void RC4Crypt(std::string_view key, std::string_view data, std::string& result);

}  // namespace pdf

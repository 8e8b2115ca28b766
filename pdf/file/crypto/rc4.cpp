/*
 * Encrypts or decrypts with RC4 in one call. The key schedule builds a 256-entry permutation, and
 * the generation loop swaps two entries for each data byte and XORs one keystream byte into it.
 * Output is built in a local string and moved into result at the end, which allows result to be
 * the string that data views.
 */
#include "pdf/file/crypto/rc4.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace pdf {

void RC4Crypt(std::string_view key, std::string_view data, std::string& result) {
    if (key.empty()) {
        result.clear();
        return;
    }
    // Word-sized cells: byte cells cost partial-register merges on common processors.
    std::array<std::uint32_t, 256> state;
    for (std::uint32_t i = 0; i < 256; ++i) {
        state[i] = i;
    }
    std::uint32_t j = 0;
    std::size_t keyIndex = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The key byte is read as unsigned, so bytes above 0x7F add 128 to 255 rather than
        // negative values.
        j = (j + state[i] + static_cast<unsigned char>(key[keyIndex])) & 0xff;
        std::swap(state[i], state[j]);
        if (++keyIndex == key.size()) {
            keyIndex = 0;
        }
    }

    std::string out(data.size(), '\0');
    std::uint32_t i = 0;
    j = 0;
    for (std::size_t n = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xff;
        const std::uint32_t si = state[i];
        j = (j + si) & 0xff;
        const std::uint32_t sj = state[j];
        state[i] = sj;
        state[j] = si;
        out[n] = static_cast<char>(static_cast<unsigned char>(data[n]) ^ state[(si + sj) & 0xff]);
    }
    result = std::move(out);
}

}  // namespace pdf

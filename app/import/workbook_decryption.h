#pragma once

// Decrypts a BIFF8 Workbook stream after its FILEPASS record with the password Excel uses when the
// user set none to open the workbook ("VelvetSweatshop": a write- or structure-protected workbook),
// in the RC4 form (MD5) and the RC4 CryptoAPI form (SHA-1). Refuses another password and XOR
// obfuscation as protected, and FILEPASS data that does not hold together as damaged.

#include <cstddef>
#include <string>
#include <string_view>

namespace app::import {

// The password a workbook is encrypted with when its user gave none to open it.
inline constexpr std::u16string_view kExcelDefaultPassword = u"VelvetSweatshop";

enum class DecryptionStatus {
    Decrypted,
    Protected,  // another password, or XOR obfuscation, which is not read
    Damaged,    // FILEPASS data cut short or with values the format does not allow
};

struct DecryptedStream {
    DecryptionStatus status = DecryptionStatus::Protected;
    // Decrypted only: the stream with the same records at the same positions, the data of the
    // records after the FILEPASS record in plain text.
    std::string stream;
};

// Decrypts the stream whose FILEPASS record starts at `filePassPosition` with `password`.
DecryptedStream DecryptWorkbookStream(std::string_view stream, std::size_t filePassPosition,
                                      std::u16string_view password = kExcelDefaultPassword);

}  // namespace app::import

// pdfinspect: a diagnosis tool over the object-level reader and the security handler.
//
//   pdfinspect FILE [--password P] [--object N]
//   pdfinspect --merge A B OUT
//
// Prints the version, the number of objects the reader can reach, the encryption, which password
// opened the file and the catalog reference; with --object the object's decrypted text.
// Exit codes: 0 read (or merged), 1 bad usage or a failed merge, 2 not readable as PDF,
// 3 a password is needed or wrong (for --merge: an input is encrypted).

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/file/base/replace_file.h"
#include "pdf/file/base/utf.h"
#include "pdf/file/base/wide_file.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/smart/smart_document.h"
#include "pdf/file/smart/smart_info.h"
#include "pdf/file/smart/smart_reader.h"

namespace {

using namespace pdf;

// Process exit codes returned by main; kExitRead also reports a successful merge.
constexpr int kExitRead = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNotPDF = 2;
constexpr int kExitPassword = 3;

// Reads the whole file into `bytes`. Returns false when the file cannot be opened or the stream
// ends bad; an empty file gives true with empty bytes.
bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !in.bad();
}

int Usage() {
    std::cerr << "usage: pdfinspect FILE [--password P] [--object N]\n"
                 "       pdfinspect --merge A B OUT\n";
    return kExitUsage;
}

// Key size in bits for the printed encryption line. Only the RC4Other strength reads the record's
// KeyLength; any code not listed is reported as 128.
int KeyBits(const TSmartPDFCrypt& crypt) {
    switch (crypt.StrengthCode()) {
        case kStrengthRC4_40:
            return 40;
        case kStrengthAES256R5:
        case kStrengthAES256R6:
            return 256;
        case kStrengthRC4Other:
            return crypt.EncryptionRecord().KeyLength;
        default:
            return 128;
    }
}

// Objects reached through the entry table, parsed one by one (the cache keeps memory bounded).
int CountReachable(TSmartPDFReader& reader) {
    // Each number gets a fresh scratch structure, so parsed objects are released after every step
    // and are not kept for the whole file.
    int count = 0;
    for (const std::int32_t number : reader.EntryNumbers()) {
        TPDFStructure scratch;
        if (reader.GetObject(number, &scratch) != nullptr) {
            ++count;
        }
    }
    return count;
}

int Merge(const std::string& a, const std::string& b, const std::string& out) {
    std::string first;
    std::string second;
    if (!ReadFile(a, first) || !ReadFile(b, second)) {
        // The name printed is the first input when its bytes are empty, and otherwise the second.
        std::cerr << "pdfinspect: cannot read " << (first.empty() ? a : b) << "\n";
        return kExitNotPDF;
    }
    const std::u16string outName = UTF8ToWide(out);
    // An existing pipe or folder is refused before anything is created, so the target is never
    // touched.
    if (!IsReplaceableTarget(outName)) {
        std::cerr << "pdfinspect: " << out << " exists and is not a regular file: it is not replaced\n";
        return kExitUsage;
    }
    // Written beside the output and put in its place only when complete: a failed merge leaves
    // an existing output as it was.
    const std::u16string partial = NewFileBeside(outName);
    if (partial.empty()) {
        std::cerr << "pdfinspect: cannot create a file beside " << out << "\n";
        return kExitUsage;
    }
    try {
        TSmartMergeResult result;
        {
            // The inner scope closes the stream before the file is renamed over the output.
            TFennicWideFileStream stream(partial, kFileCreateMode);
            result = MergeTwoSmartFiles(first, second, stream);
        }
        // Any result other than kMerged deletes the partial file and leaves an existing output as
        // it was.
        if (result == TSmartMergeResult::kMerged) {
            if (ReplaceFileWith(partial, outName)) {
                return kExitRead;
            }
            WideDeleteFile(partial);
            std::cerr << "pdfinspect: cannot put the merge in place of " << out << "\n";
            return kExitUsage;
        }
        WideDeleteFile(partial);
        std::cerr << "pdfinspect: "
                  << (result == TSmartMergeResult::kEncrypted ? "a merge input is encrypted"
                                                              : "a merge input is not readable as PDF")
                  << "\n";
        // An encrypted input gives exit 3; an input that cannot be read gives exit 2.
        return result == TSmartMergeResult::kEncrypted ? kExitPassword : kExitNotPDF;
    } catch (const std::exception& e) {
        // A throwing merge also removes the partial file, so only the output or nothing is left.
        WideDeleteFile(partial);
        std::cerr << "pdfinspect: merge failed: " << e.what() << "\n";
        return kExitUsage;
    }
}

int Inspect(const std::string& path, const std::string& password, bool havePassword, long long objectNumber) {
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        std::cerr << "pdfinspect: cannot read " << path << "\n";
        return kExitNotPDF;
    }
    TSmartPDFReader reader(bytes);
    // Any status other than ready gives exit 2. The message picks between a missing header and a
    // failed cross-reference read.
    if (reader.Status() != kSmartReady) {
        std::cerr << "pdfinspect: " << path << ": "
                  << (reader.Status() == kSmartNoHeader ? "no PDF header"
                                                        : "no usable cross-reference table or trailer")
                  << "\n";
        return kExitNotPDF;
    }
    const std::u16string wide = UTF8ToWide(password);
    TSmartPDFInfo info(reader, false, wide);
    TSmartPDFCrypt& crypt = info.Crypt();
    std::string encryption = "no";
    std::string passwordState = "none";
    if (info.EncryptionState() != kEncryptionNone) {
        const TSmartPDFEncryption& record = crypt.EncryptionRecord();
        // Revision 0 is printed as "unsupported" instead of R, V and bit values.
        encryption = record.Revision == 0 ? "unsupported"
                                          : "R=" + std::to_string(record.Revision) +
                                                " V=" + std::to_string(record.VersionCode) +
                                                " bits=" + std::to_string(KeyBits(crypt));
        // The user password is tried first, so a password that opens both ways is reported as
        // "user".
        if (crypt.CheckUserPassword(wide)) {
            passwordState = "user";
        } else if (crypt.CheckOwnerPassword(wide)) {
            passwordState = "owner";
        } else {
            passwordState = "wrong";
        }
    }
    // Only a password that matches neither check locks the file. Objects are then counted as 0,
    // while the version and root lines are still printed before exit 3.
    const bool locked = passwordState == "wrong";
    std::cout << "version: " << reader.Version() << "\n";
    std::cout << "objects: " << (locked ? 0 : CountReachable(reader)) << "\n";
    std::cout << "encrypted: " << encryption << "\n";
    std::cout << "password: " << passwordState << "\n";
    if (TPDFIndRef* root = reader.GetTrailerRef("Root")) {
        std::cout << "root: " << root->RefNumber() << " " << root->RefGeneration() << " R\n";
    } else {
        std::cout << "root: none\n";
    }
    if (locked) {
        std::cerr << "pdfinspect: " << (havePassword ? "wrong password" : "a password is needed") << "\n";
        return kExitPassword;
    }
    // -1 from main means no --object was given.
    if (objectNumber >= 0) {
        TPDFStructure pool;
        const auto number = static_cast<std::int32_t>(objectNumber);
        TPDFObject* object = reader.GetObject(number, &pool);
        const TSmartPDFReader::Entry* entry = reader.GetEntry(number);
        // Members of object streams were decrypted with their stream; the /Encrypt dictionary
        // itself is never encrypted.
        TPDFIndRef* encryptRef = reader.GetTrailerRef("Encrypt");
        // Objects are decrypted only when encryption is active, the entry is not compressed, and
        // the object is not the /Encrypt dictionary.
        if (object != nullptr && info.EncryptionState() == kEncryptionActive && entry != nullptr &&
            entry->Kind != XRefEntryKind::Compressed &&
            (encryptRef == nullptr || encryptRef->RefNumber() != number)) {
            std::string key;
            crypt.GetObjectKey(number, reader.GetGeneration(number), key);
            crypt.DecryptObject(key, object);
        }
        // A number with no object prints "null".
        const std::string text = object == nullptr ? "null" : object->SaveToString();
        std::fwrite(text.data(), 1, text.size(), stdout);
        // A newline is added only when the saved text does not already end with one.
        std::cout << (text.empty() || text.back() != '\n' ? "\n" : "");
    }
    return kExitRead;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --merge needs exactly three paths. Any other argument count fails the next check, because
    // the first argument starts with "--".
    if (args.size() == 4 && args[0] == "--merge") {
        return Merge(args[1], args[2], args[3]);
    }
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        return Usage();
    }
    std::string password;
    bool havePassword = false;
    long long object = -1;
    // Options come after FILE. An unknown option, or one without its value, gives usage.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--password" && i + 1 < args.size()) {
            password = args[++i];
            havePassword = true;
        } else if (args[i] == "--object" && i + 1 < args.size()) {
            try {
                // std::stoll throws on text with no number or a value out of range. A value with
                // trailing junk such as "12x" is read as 12.
                object = std::stoll(args[++i]);
            } catch (const std::exception&) {
                return Usage();
            }
            // The range check runs before the value is narrowed to int32 in Inspect.
            if (object < 0 || object > kMaxPDFObjectNumber) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    // An exception thrown while inspecting is reported as exit 2.
    try {
        return Inspect(args[0], password, havePassword, object);
    } catch (const std::exception& e) {
        std::cerr << "pdfinspect: " << e.what() << "\n";
        return kExitNotPDF;
    }
}

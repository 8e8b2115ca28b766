#pragma once
// Test support of the API object's tests: the repository's test files, small PDF files built
// from object texts, and reading a saved file's page content back.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/document.h"

namespace pdf::fennic_test {

inline std::filesystem::path TestFile(const std::string& name) {
    return std::filesystem::path(SELVANTO_SOURCE_DIR) / "pdf" / "document" / "testdata" / name;
}

inline std::u16string Wide(const std::filesystem::path& path) {
    return path.u16string();
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A complete file of the objects (number, text) with a classic table; /Root is object 1.
inline std::string BuildPdf(const std::vector<std::pair<int, std::string>>& objects) {
    std::string file = "%PDF-1.4\n";
    int highest = 0;
    std::vector<std::pair<int, std::size_t>> offsets;
    for (const auto& [number, text] : objects) {
        offsets.emplace_back(number, file.size());
        file += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
        highest = std::max(highest, number);
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(highest + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= highest; ++n) {
        std::size_t offset = 0;
        bool used = false;
        for (const auto& [number, at] : offsets) {
            if (number == n) {
                offset = at;
                used = true;
            }
        }
        char line[32];
        std::snprintf(line, sizeof line, "%010zu %05d %c \n", offset, used ? 0 : 65535, used ? 'n' : 'f');
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(highest + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return file;
}

// A stream object's text with the right /Length.
inline std::string StreamObject(const std::string& dictionaryEntries, const std::string& data) {
    return "<< " + dictionaryEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// The decoded content of page n of a file, every content stream in order, joined by LF.
inline std::string PageContent(const std::filesystem::path& path, int page) {
    TPDFDocument document;
    if (document.LoadFromBytes(ReadBytes(path), u"") != TPDFDocument::kLoaded) {
        return "<not loaded>";
    }
    TPDFDictionary* pageDict = document.PageTree().PageDictionary(page);
    if (pageDict == nullptr) {
        return "<no page>";
    }
    TPDFObject* contents = pageDict->GetValue("Contents", true);
    std::vector<TPDFObject*> items;
    if (contents != nullptr && contents->Tag() == TPDFObject::kTagArray) {
        auto* array = static_cast<TPDFArray*>(contents);
        for (int i = 0; i < array->Count(); ++i) {
            TPDFObject* item = array->GetItem(i);
            items.push_back(item->Tag() == TPDFObject::kTagIndRef ? static_cast<TPDFIndRef*>(item)->Resolve()
                                                                  : item);
        }
    } else if (contents != nullptr) {
        items.push_back(contents);
    }
    std::string text;
    for (TPDFObject* item : items) {
        if (item != nullptr && item->Tag() == TPDFObject::kTagStream) {
            std::string data;
            static_cast<TPDFStream*>(item)->GetDecodedData(data);
            text += data + "\n";
        }
    }
    return text;
}

}  // namespace pdf::fennic_test

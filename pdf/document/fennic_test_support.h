#pragma once
// Test support of the API object's tests: the shared test files by name, stream objects for
// small files, and reading a saved file's page content back.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/document.h"
#include "testsupport/test_data.h"

namespace pdf::fennic_test {

// A file of the shared test set; "encrypted-" names one of its encrypted copies, "hostile/" one
// of the hand-made damaged files.
inline std::filesystem::path TestFile(const std::string& name) {
    static const std::string kEncrypted = "encrypted-";
    if (name.rfind(kEncrypted, 0) == 0) {
        return testsupport::EncryptedPdfPath(name.substr(kEncrypted.size()));
    }
    if (name.rfind("hostile/", 0) == 0) {
        return testsupport::TestDataPath(name);
    }
    return testsupport::PdfCorpusPath(name);
}

inline std::u16string Wide(const std::filesystem::path& path) {
    return path.u16string();
}

// A stream object's text with the right /Length.
inline std::string StreamObject(const std::string& dictionaryEntries, const std::string& data) {
    return "<< " + dictionaryEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// The decoded content of page n of a file, every content stream in order, joined by LF.
inline std::string PageContent(const std::filesystem::path& path, int page) {
    TPDFDocument document;
    if (document.LoadFromBytes(testsupport::ReadFileBytes(path), u"") != TPDFDocument::kLoaded) {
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

// The decoded data of the form XObject that page n of a file names in its resources, or a text in
// angle brackets that says what is missing.
inline std::string PageXObjectData(const std::filesystem::path& path, int page, const std::string& name) {
    TPDFDocument document;
    if (document.LoadFromBytes(testsupport::ReadFileBytes(path), u"") != TPDFDocument::kLoaded) {
        return "<not loaded>";
    }
    TPDFDictionary* pageDict = document.PageTree().PageDictionary(page);
    auto* resources =
        pageDict == nullptr ? nullptr : static_cast<TPDFDictionary*>(pageDict->GetValue("Resources", true));
    auto* xobjects =
        resources == nullptr ? nullptr : static_cast<TPDFDictionary*>(resources->GetValue("XObject", true));
    auto* stream = xobjects == nullptr ? nullptr : static_cast<TPDFStream*>(xobjects->GetValue(name, true));
    std::string data;
    if (stream == nullptr || !stream->GetDecodedData(data)) {
        return "<no XObject " + name + ">";
    }
    return data;
}

}  // namespace pdf::fennic_test

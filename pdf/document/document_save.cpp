// Saving a document: always a complete new file with a classic cross-reference table, never an
// incremental update, so the output does not depend on how the source file was laid out.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "pdf/document/document.h"
#include "pdf/document/xmp.h"
#include "pdf/file/base/replace_file.h"
#include "pdf/file/base/unique_name.h"
#include "pdf/file/base/wide_file.h"
#include "pdf/file/objects/serialiser.h"

namespace pdf {

namespace {

// The version written when the source's header holds none that readers know ("429497296.0"):
// the last of the 1.x line, which every reader opens and which allows every feature of 1.x.
constexpr std::string_view kFallbackVersion = "1.7";

// "1.0" to "1.9" and "2.0" to "2.9" are what readers look for after "%PDF-".
std::string HeaderVersion(const std::string& version) {
    const bool known = version.size() == 3 && (version[0] == '1' || version[0] == '2') && version[1] == '.' &&
                       version[2] >= '0' && version[2] <= '9';
    return known ? version : std::string(kFallbackVersion);
}

}  // namespace

std::string TPDFIndObj::GetText() {
    return TextOf(GetObject());
}

std::string TPDFIndObj::TextOf(const TPDFObject* object) const {
    std::string text =
        std::to_string(Number) + ' ' + std::to_string(WrittenPDFGeneration(Generation)) + " obj\n";
    if (object != nullptr) {
        object->SaveTo(text, 0);
    } else {
        text += "null";
    }
    if (text.back() != '\n') {
        text += '\n';
    }
    text += "endobj\n";
    return text;
}

namespace {

struct XRefEntry {
    std::int64_t Offset = 0;
    std::int32_t Generation = 0;
    bool InUse = false;
};

// Puts the selected page back however the save ends; writing objects may select pages while
// flushing page content.
class SelectedPageKeeper {
  public:
    explicit SelectedPageKeeper(TPDFPageTree& tree) : tree_(tree), page_(tree.SelectedPage()) {}
    ~SelectedPageKeeper() { tree_.SelectPage(page_); }
    SelectedPageKeeper(const SelectedPageKeeper&) = delete;
    SelectedPageKeeper& operator=(const SelectedPageKeeper&) = delete;

  private:
    TPDFPageTree& tree_;
    std::int32_t page_;
};

// A table line holds ten digits; a larger offset cannot be written and must not be cut short
// into a table that points at the wrong bytes.
std::int64_t CheckedOffset(std::int64_t position) {
    if (position < 0 || position > TPDFDocument::kMaxTableOffset) {
        throw EWriteError("Stream write error");
    }
    return position;
}

// The source file's cross-reference streams describe its layout; the new table replaces them,
// and one kept as an ordinary object would still name the source's /Encrypt and /Root.
bool IsCrossReferenceStream(const TPDFObject* object) {
    if (object == nullptr || object->Tag() != TPDFObject::kTagStream) {
        return false;
    }
    const TPDFDictionary* dictionary = static_cast<const TPDFStream*>(object)->GetDictionary();
    return dictionary != nullptr && dictionary->GetTypeName() == "XRef";
}

// How often each generation is used by the references to each object number.
using ReferenceGenerations = std::unordered_map<std::int32_t, std::map<std::int32_t, std::int32_t>>;

void CountReferences(const TPDFObject* object, ReferenceGenerations& counts, int depth) {
    if (object == nullptr || depth > kMaxNestingDepth) {
        return;
    }
    switch (object->Tag()) {
        case TPDFObject::kTagIndRef: {
            const auto* ref = static_cast<const TPDFIndRef*>(object);
            ++counts[ref->RefNumber()][ref->RefGeneration()];
            break;
        }
        case TPDFObject::kTagStream:
            CountReferences(static_cast<const TPDFStream*>(object)->GetDictionary(), counts, depth + 1);
            break;
        case TPDFObject::kTagDictionary: {
            const auto* dictionary = static_cast<const TPDFDictionary*>(object);
            for (int i = 0; i < dictionary->Count(); ++i) {
                CountReferences(dictionary->GetEntry(i).value, counts, depth + 1);
            }
            break;
        }
        case TPDFObject::kTagArray: {
            const auto* array = static_cast<const TPDFArray*>(object);
            for (int i = 0; i < array->Count(); ++i) {
                CountReferences(array->GetItem(i), counts, depth + 1);
            }
            break;
        }
        default:
            break;
    }
}

// The generation an object is written with: its own while some reference uses it (or none refers
// to it), otherwise the one most references use, so that they lead to it in the saved file.
std::int32_t GenerationToWrite(const TPDFIndObj& object, const ReferenceGenerations& counts) {
    const auto found = counts.find(object.Number);
    if (found == counts.end() || found->second.count(object.Generation) != 0) {
        return object.Generation;
    }
    const auto most = std::max_element(found->second.begin(), found->second.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most->first;
}

// Gives an object another generation while its text is taken (the object key of an encrypted
// save depends on it) and its own generation back afterwards: the object still reads from the
// source under the generation the source gave it.
class GenerationSwap {
  public:
    GenerationSwap(TPDFIndObj& object, std::int32_t generation) : object_(object), own_(object.Generation) {
        object_.Generation = generation;
    }
    ~GenerationSwap() { object_.Generation = own_; }
    GenerationSwap(const GenerationSwap&) = delete;
    GenerationSwap& operator=(const GenerationSwap&) = delete;

  private:
    TPDFIndObj& object_;
    std::int32_t own_;
};

// One object of the saved file and the generation it is written with.
struct WrittenObject {
    TPDFIndObj* object = nullptr;
    std::int32_t generation = 0;
};

// The objects a save writes, in list order, each number once.
std::vector<WrittenObject> ObjectsToWrite(TPDFDocument& document) {
    std::unordered_set<std::int32_t> containers;
    for (const auto& object : document.Objects()) {
        if (object->StreamNumber > 0) {
            containers.insert(object->StreamNumber);
        }
    }
    std::vector<WrittenObject> written;
    ReferenceGenerations counts;
    CountReferences(document.Trailer(), counts, 0);
    for (const auto& object : document.Objects()) {
        // Number 0 is the head of the free list, never an object: one a damaged source numbered
        // 0 cannot be referred to and would overwrite the table's first line. A number held
        // twice (a scanned file with updates) is written once, as the object it resolves to.
        if (object->Number <= 0 || containers.count(object->Number) != 0 ||
            document.FindObject(object->Number) != object.get() ||
            IsCrossReferenceStream(object->GetObject())) {
            continue;
        }
        written.push_back({object.get(), 0});
        CountReferences(object->GetObject(), counts, 0);
    }
    // A cross-reference stream (or a damaged table) can carry generations past the largest one,
    // but a table line holds five digits: such an object is written, in its header, its table
    // line and the references to it alike, with the largest one. Taken before the text is: an
    // encrypted save derives the object's key from it.
    for (WrittenObject& item : written) {
        item.generation = WrittenPDFGeneration(GenerationToWrite(*item.object, counts));
    }
    return written;
}

}  // namespace

bool TPDFDocument::WriteWholeDocument(TStream& stream) {
    SelectedPageKeeper keeper(*pageTree_);
    try {
        // A packet that could not be read is left in its stream as the file held it.
        if (xmp_ != nullptr && !xmp_->Unreadable()) {
            WriteMetadataStream(xmp_->SaveToText());
        }
        if (form_ != nullptr) {
            form_->WriteBackXFA();
        }

        std::string header = "%PDF-" + HeaderVersion(version_) + "\n";
        header += "%\xE2\xE3\xCF\xD3\n";
        stream.WriteBuffer(header);

        std::int32_t highest = 0;
        for (const auto& object : objects_) {
            highest = std::max(highest, object->Number);
        }
        // One table covers every number up to the highest; a number a hostile file made huge
        // would ask for gigabytes of table, so numbers past the format's own limit end the save.
        if (highest > kMaxObjectNumber) {
            throw EWriteError("Stream write error");
        }
        std::vector<XRefEntry> entries(static_cast<std::size_t>(highest) + 1);
        entries[0].Generation = 65535;

        for (const WrittenObject& item : ObjectsToWrite(*this)) {
            TPDFIndObj* object = item.object;
            const GenerationSwap swap(*object, item.generation);
            const std::string text = decryptor_->SavedText(*object);
            XRefEntry& entry = entries[static_cast<std::size_t>(object->Number)];
            entry.Offset = CheckedOffset(stream.GetPosition());
            entry.Generation = WrittenPDFGeneration(object->Generation);
            entry.InUse = true;
            stream.WriteBuffer(text);
        }

        const std::int64_t tablePosition = CheckedOffset(stream.GetPosition());
        std::string table = "xref\n0 " + std::to_string(entries.size()) + "\n";
        table.reserve(table.size() + entries.size() * 20);
        for (const XRefEntry& entry : entries) {
            table += IntToZeroPadded(entry.Offset, 10);
            table += ' ';
            table += IntToZeroPadded(entry.Generation, 5);
            table += entry.InUse ? " n \n" : " f \n";
        }
        stream.WriteBuffer(table);

        trailer_->DeleteKey("XRefStm");
        // Readers size their tables by /Size: it always covers the table written.
        trailer_->SetValue("Size", pool_->NewNumeric(static_cast<double>(entries.size())));
        std::string tail = "trailer\n";
        trailer_->SaveTo(tail, 0);
        tail += "\nstartxref\n" + std::to_string(tablePosition) + "\n%%EOF\n";
        stream.WriteBuffer(tail);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int TPDFDocument::SaveToFile(std::u16string_view name) {
    if (name.empty()) {
        return 0;
    }
    if (!IsReplaceableTarget(name)) {
        return 0;
    }
    const std::u16string temporary = NewFileBeside(name);
    if (temporary.empty()) {
        return 0;
    }
    bool written = false;
    try {
        TFennicWideFileStream stream(temporary, kFileCreateMode);
        written = WriteWholeDocument(stream);
#ifndef _WIN32
        // A full disk or a failing device may only show when the data reaches it.
        written = written && ::fsync(static_cast<int>(stream.Handle())) == 0;
#endif
    } catch (const std::exception&) {
        written = false;
    }
    if (written && ReplaceFileWith(temporary, name)) {
        return 1;
    }
    WideDeleteFile(temporary);
    return 0;
}

}  // namespace pdf

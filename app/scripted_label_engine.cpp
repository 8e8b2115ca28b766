#include "app/scripted_label_engine.h"

#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace app::testing {

namespace {

std::string Utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

// Only the last path component is kept, so the log and the fail sets match a file by its name
// wherever it lies.
std::string FileName(const std::u16string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The sink gets a copy before the line is moved into the engine's own log.
void ScriptedLabelEngine::Log(std::string line) {
    if (logSink != nullptr) {
        logSink->push_back(line);
    }
    log.push_back(std::move(line));
}

int ScriptedLabelEngine::FileListRemove(const std::u16string& listName) {
    Log("remove list " + Utf8(listName));
    // 1 only when a list of that name existed.
    return lists_.erase(listName) > 0 ? 1 : 0;
}

int ScriptedLabelEngine::OpenDocumentFile(const std::u16string& fileName,
                                          const std::u16string& /*password*/) {
    const std::string name = FileName(fileName);
    Log("open " + name);
    // Cleared on every open, so an earlier failure does not stay reported after a good open.
    lastError_ = 0;
    // A failed open adds no document and leaves selected_ as it was.
    if (failOpen.count(name) > 0 || !std::filesystem::exists(std::filesystem::path(fileName))) {
        lastError_ = 401;
        return 0;
    }
    Document document;
    document.templateName = name;
    std::istringstream lines(ReadAll(std::filesystem::path(fileName)));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            document.fields.push_back({line, {}, false, false, {}});
        }
    }
    for (Field& field : document.fields) {
        for (const Field& other : document.fields) {
            // A field is a node when another name starts with its name plus a dot: "C1" is a node
            // because of "C1.1", but not because of "C10".
            field.node = field.node || other.name.rfind(field.name + ".", 0) == 0;
        }
    }
    documents_.push_back(std::move(document));
    selected_ = &documents_.back();
    return 1;
}

int ScriptedLabelEngine::SetFieldValueByName(const std::u16string& fullName, const std::u16string& value) {
    if (selected_ == nullptr) {
        return 0;
    }
    int result = 0;
    // Every field with that name gets the value; the result is 1 if any matched.
    for (Field& field : selected_->fields) {
        if (field.name == Utf8(fullName)) {
            field.value = Utf8(value);
            field.set = true;
            // Each undrawable letter of the value is listed once, in order of first appearance:
            // "aXbX" with undrawable "X" gives "X".
            field.undrawn.clear();
            for (const char16_t letter : value) {
                if (undrawable.find(letter) != std::u16string::npos &&
                    field.undrawn.find(letter) == std::u16string::npos) {
                    field.undrawn.push_back(letter);
                }
            }
            result = 1;
        }
    }
    return result;
}

int ScriptedLabelEngine::CountFormFields() {
    return selected_ != nullptr ? static_cast<int>(selected_->fields.size()) : 0;
}

std::u16string ScriptedLabelEngine::FieldFullName(int index) {
    // Indices are 1-based; out of range gives an empty name.
    if (selected_ == nullptr || index < 1 || index > CountFormFields()) {
        return {};
    }
    return QString::fromStdString(selected_->fields[static_cast<std::size_t>(index) - 1].name)
        .toStdU16String();
}

int ScriptedLabelEngine::FlattenFieldToPage(int index) {
    if (selected_ == nullptr || index < 1 || index > CountFormFields()) {
        return 0;
    }
    // The field is erased on success, so each later field moves down one index.
    const auto at = selected_->fields.begin() + (index - 1);
    // A node that only groups kids ("C1" of "C1.1") is not a field that can be drawn: it stays.
    if (at->node || failFlatten.count(at->name) > 0) {
        return 0;
    }
    if (at->set) {
        // Inserted at the front, so the page lists flattened fields in reverse order: flattening A
        // then B writes B before A. A field never set is erased with no line.
        selected_->flattened.insert(selected_->flattened.begin(), at->name + "=" + at->value);
        if (!at->undrawn.empty()) {
            selected_->flattenedUndrawn.emplace(selected_->flattenedUndrawn.begin(),
                                                QString::fromStdString(at->name).toStdU16String(),
                                                at->undrawn);
        }
    }
    selected_->fields.erase(at);
    return 1;
}

int ScriptedLabelEngine::WriteDocumentFile(const std::u16string& fileName) {
    const std::string name = FileName(fileName);
    Log("write " + name);
    if (failWrite.count(name) > 0 || selected_ == nullptr) {
        return 0;
    }
    std::ofstream out(std::filesystem::path(fileName), std::ios::binary | std::ios::trunc);
    out << "page " << selected_->templateName << "\n";
    for (const std::string& line : selected_->flattened) {
        out << "  " << line << "\n";
    }
    for (const Field& field : selected_->fields) {
        if (field.set) {
            out << "  form " << field.name << "=" << field.value << "\n";
        }
    }
    // Counts the fields still on the form, nodes and unset ones included.
    out << "  form fields " << selected_->fields.size() << "\n";
    return out.good() ? 1 : 0;
}

int ScriptedLabelEngine::FileListAppend(const std::u16string& listName, const std::u16string& path) {
    Log("append " + FileName(path));
    lists_[listName].push_back(path);
    return 1;
}

int ScriptedLabelEngine::FileListSize(const std::u16string& listName) {
    const auto found = lists_.find(listName);
    return found == lists_.end() ? 0 : static_cast<int>(found->second.size());
}

int ScriptedLabelEngine::MergeListedFiles(const std::u16string& listName, const std::u16string& outputFile) {
    Log("merge " + FileName(outputFile));
    if (failMerge) {
        // As when the second of the files fails: the first is counted, the output not written.
        lastError_ = 410;
        return 1;
    }
    std::ofstream out(std::filesystem::path(outputFile), std::ios::binary | std::ios::trunc);
    for (const std::u16string& path : lists_[listName]) {
        out << ReadAll(std::filesystem::path(path));
    }
    // Returns how many files were listed; an unknown list is created empty, so the output is
    // written empty and 0 is returned.
    return out.good() ? static_cast<int>(lists_[listName].size()) : 0;
}

std::u16string ScriptedLabelEngine::FileListEntry(const std::u16string& listName, int index) {
    const auto found = lists_.find(listName);
    // Same 1-based indexing as FieldFullName.
    if (found == lists_.end() || index < 1 || index > static_cast<int>(found->second.size())) {
        return {};
    }
    return found->second[static_cast<std::size_t>(index) - 1];
}

std::vector<std::pair<std::u16string, std::u16string>> ScriptedLabelEngine::UnencodableLetters() {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    if (selected_ != nullptr) {
        // Flattened fields come first, newest first, then the fields still on the form, in form
        // order.
        out = selected_->flattenedUndrawn;
        for (const Field& field : selected_->fields) {
            if (!field.undrawn.empty()) {
                out.emplace_back(QString::fromStdString(field.name).toStdU16String(), field.undrawn);
            }
        }
    }
    return out;
}

void WriteScriptedTemplate(const std::string& path, const std::vector<std::string>& fields) {
    // The template's folder is created first, so a test can write into a fresh directory.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& field : fields) {
        out << field << "\n";
    }
}

// Per column, NUM and NOME, the node C, then one dotted kid per candidate: columns 1 and
// candidates 2 give NUM1, NOME1, C1, C1.1, C1.2.
std::vector<std::string> LabelTemplateFields(int columns, int candidates) {
    std::vector<std::string> fields;
    for (int c = 1; c <= columns; ++c) {
        fields.push_back("NUM" + std::to_string(c));
        fields.push_back("NOME" + std::to_string(c));
        // The parent node of the dotted names, as a real form lists it before its kids.
        fields.push_back("C" + std::to_string(c));
        for (int k = 1; k <= candidates; ++k) {
            fields.push_back("C" + std::to_string(c) + "." + std::to_string(k));
        }
    }
    return fields;
}

}  // namespace app::testing

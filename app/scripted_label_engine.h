#pragma once

// A PDF engine for the print-run tests. Its "templates" are text files listing one full field
// name per line; a written page is a text file naming its template and the fields it holds
// (filled or flattened); a merge joins the listed files. Every call is logged, and opens, writes,
// flattenings and merges can be made to fail.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/label_engine.h"

namespace app::testing {

class ScriptedLabelEngine final : public LabelEngine {
  public:
    // Calls made, one line each ("open COM_2016_1.pdf", "write tmp1.pdf", "merge file_completo.pdf").
    std::vector<std::string> log;
    // Where the log lines also go, so that they outlive the engine of a run; may be null.
    std::vector<std::string>* logSink = nullptr;
    // File names (without folder) whose open, write or merge fails.
    std::set<std::string> failOpen;
    std::set<std::string> failWrite;
    // Full field names that cannot be flattened: they stay form fields.
    std::set<std::string> failFlatten;
    bool failMerge = false;
    // Letters the engine's "fonts" cannot draw: a value holding them reports them.
    std::u16string undrawable;

    int FileListRemove(const std::u16string& listName) override;
    int OpenDocumentFile(const std::u16string& fileName, const std::u16string& password) override;
    int SetFieldValueByName(const std::u16string& fullName, const std::u16string& value) override;
    int CountFormFields() override;
    std::u16string FieldFullName(int index) override;
    int FlattenFieldToPage(int index) override;
    int WriteDocumentFile(const std::u16string& fileName) override;
    int FileListAppend(const std::u16string& listName, const std::u16string& path) override;
    int FileListSize(const std::u16string& listName) override;
    int MergeListedFiles(const std::u16string& listName, const std::u16string& outputFile) override;
    std::u16string FileListEntry(const std::u16string& listName, int index) override;
    int LastError() override { return lastError_; }
    std::vector<std::pair<std::u16string, std::u16string>> UnencodableLetters() override;

  private:
    void Log(std::string line);

    struct Field {
        std::string name;
        std::string value;  // UTF-8
        bool set = false;
        bool node = false;       // groups kids: never flattened
        std::u16string undrawn;  // letters of the value in `undrawable`, each once
    };
    struct Document {
        std::string templateName;
        std::vector<Field> fields;           // still form fields
        std::vector<std::string> flattened;  // "name=value" drawn into the page
        std::vector<std::pair<std::u16string, std::u16string>> flattenedUndrawn;
    };

    std::vector<Document> documents_;
    Document* selected_ = nullptr;
    std::map<std::u16string, std::vector<std::u16string>> lists_;
    int lastError_ = 0;
};

// Writes a template for the scripted engine: one field name per line.
void WriteScriptedTemplate(const std::string& path, const std::vector<std::string>& fields);
// The fields of a label template: NUMc, NOMEc and Cc.1 .. Cc.candidates for each column.
std::vector<std::string> LabelTemplateFields(int columns, int candidates);

}  // namespace app::testing

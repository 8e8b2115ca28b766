#pragma once

// The PDF engine as the label print sees it: the few API-object operations the run calls, named
// as the engine names them, with its results (1 for success, counts, LastError codes). The run
// is written against this interface so that its checks and page order can be tried with a
// scripted engine; it knows nothing else of PDF.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace app {

class LabelEngine {
  public:
    virtual ~LabelEngine() = default;

    virtual int FileListRemove(const std::u16string& listName) = 0;
    // 1 when the file was opened; it becomes the selected document.
    virtual int OpenDocumentFile(const std::u16string& fileName, const std::u16string& password) = 0;
    virtual int SetFieldValueByName(const std::u16string& fullName, const std::u16string& value) = 0;
    virtual int CountFormFields() = 0;
    // The full dotted name of the field at a 1-based index; empty when there is none.
    virtual std::u16string FieldFullName(int index) = 0;
    virtual int FlattenFieldToPage(int index) = 0;
    virtual int WriteDocumentFile(const std::u16string& fileName) = 0;
    virtual int FileListAppend(const std::u16string& listName, const std::u16string& path) = 0;
    virtual int FileListSize(const std::u16string& listName) = 0;
    // The number of listed files merged into the output; only all of them means it was written.
    virtual int MergeListedFiles(const std::u16string& listName, const std::u16string& outputFile) = 0;
    virtual std::u16string FileListEntry(const std::u16string& listName, int index) = 0;
    virtual int LastError() = 0;
    // The selected document's fields whose values have letters their fonts cannot draw (drawn
    // as their base letter or left out): full field name and those letters; the fields flattened
    // since the document was opened first (in form order when flattened from the last field
    // down, as the print does).
    virtual std::vector<std::pair<std::u16string, std::u16string>> UnencodableLetters() = 0;
};

// Makes the engine of one print run; null when the program has no PDF engine.
using LabelEngineFactory = std::function<std::unique_ptr<LabelEngine>()>;

}  // namespace app

#include "app/fennic_label_engine.h"

#include "pdf/document/fennic.h"
#include "pdf/document/form.h"

namespace app {

namespace {

class FennicLabelEngine final : public LabelEngine {
  public:
    int FileListRemove(const std::u16string& listName) override { return fennic_.FileListRemove(listName); }
    int OpenDocumentFile(const std::u16string& fileName, const std::u16string& password) override {
        return fennic_.OpenDocumentFile(fileName, password);
    }
    int SetFieldValueByName(const std::u16string& fullName, const std::u16string& value) override {
        return fennic_.SetFieldValueByName(fullName, value);
    }
    int CountFormFields() override { return fennic_.CountFormFields(); }
    std::u16string FieldFullName(int index) override {
        const pdf::TFennicFieldAccess field = fennic_.FieldByIndex(index);
        return field ? field->FullName() : std::u16string();
    }
    int FlattenFieldToPage(int index) override { return fennic_.FlattenFieldToPage(index); }
    int WriteDocumentFile(const std::u16string& fileName) override {
        return fennic_.WriteDocumentFile(fileName);
    }
    int FileListAppend(const std::u16string& listName, const std::u16string& path) override {
        return fennic_.FileListAppend(listName, path);
    }
    int FileListSize(const std::u16string& listName) override { return fennic_.FileListSize(listName); }
    int MergeListedFiles(const std::u16string& listName, const std::u16string& outputFile) override {
        return fennic_.MergeListedFiles(listName, outputFile);
    }
    std::u16string FileListEntry(const std::u16string& listName, int index) override {
        return fennic_.FileListEntry(listName, index);
    }
    int LastError() override { return fennic_.LastError; }
    std::vector<std::pair<std::u16string, std::u16string>> UnencodableLetters() override {
        const pdf::TPDFForm* form = fennic_.SelectedDocument().Form();
        return form != nullptr ? form->UnencodableLetters()
                               : std::vector<std::pair<std::u16string, std::u16string>>();
    }

  private:
    pdf::TOstrelPDFLibrary1016 fennic_;
};

}  // namespace

std::unique_ptr<LabelEngine> MakeFennicLabelEngine() {
    return std::make_unique<FennicLabelEngine>();
}

}  // namespace app

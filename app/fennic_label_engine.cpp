/*
 * Adapts the PDF API object fennic_ to the LabelEngine interface, and most methods pass their
 * arguments and result codes straight through. Its own state is flattened_, the (field name,
 * letters) pairs taken from each field just before it is flattened. OpenDocumentFile empties that
 * list. UnencodableLetters joins it with what the selected document's form still reports.
 * MakeFennicLabelEngine hands each engine out behind a unique_ptr.
 */
#include "app/fennic_label_engine.h"

#include "pdf/document/fennic.h"
#include "pdf/document/form.h"

namespace app {

namespace {

class FennicLabelEngine final : public LabelEngine {
  public:
    int FileListRemove(const std::u16string& listName) override { return fennic_.FileListRemove(listName); }
    // The notes of the previous document are dropped before the open is tried, so they are gone
    // even when the open fails.
    int OpenDocumentFile(const std::u16string& fileName, const std::u16string& password) override {
        flattened_.clear();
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
    // The note has to come first: NoteLettersOf looks the field up by the same index, which the
    // flattening invalidates.
    int FlattenFieldToPage(int index) override {
        NoteLettersOf(index);
        return fennic_.FlattenFieldToPage(index);
    }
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
    // The result lists flattened fields first, the last flattened at the head, then the fields the
    // form still holds; with no form it is the flattened ones alone.
    std::vector<std::pair<std::u16string, std::u16string>> UnencodableLetters() override {
        std::vector<std::pair<std::u16string, std::u16string>> letters = flattened_;
        if (const pdf::TPDFForm* form = fennic_.SelectedDocument().Form(); form != nullptr) {
            const auto fields = form->UnencodableLetters();
            letters.insert(letters.end(), fields.begin(), fields.end());
        }
        return letters;
    }

  private:
    // A field's letters are known once its appearance is drawn; flattening takes the field away,
    // so they are kept here until another document is opened.
    void NoteLettersOf(int index) {
        try {
            const pdf::TFennicFieldAccess field = fennic_.FieldByIndex(index);
            // A field with an empty value is not drawn and so is never noted.
            if (field && !field->GetValue().empty()) {
                field->NormalAppearance(true);
                if (!field->UnencodableLetters().empty()) {
                    // Inserted at the front, so each newly flattened field goes ahead of those
                    // noted before it.
                    flattened_.emplace(flattened_.begin(), field->FullName(), field->UnencodableLetters());
                }
            }
        } catch (...) {
            // A field whose appearance cannot be drawn reports nothing; the flattening says the rest.
        }
    }

    pdf::TOstrelPDFLibrary1016 fennic_;
    // (full name, letters) pairs of flattened fields, kept from one OpenDocumentFile to the next.
    std::vector<std::pair<std::u16string, std::u16string>> flattened_;
};

}  // namespace

std::unique_ptr<LabelEngine> MakeFennicLabelEngine() {
    return std::make_unique<FennicLabelEngine>();
}

}  // namespace app

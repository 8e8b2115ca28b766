#include "app/print_labels.h"

#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "app/datamodule.h"
#include "app/ddati.h"
#include "app/edit_pattern.h"
#include "app/fennic_label_engine.h"
#include "app/open_document.h"
#include "platform/text/cp1252_qt.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"

namespace app {

using platform::ui::MessageIcon;

namespace {

// The label page holds at most two lists: a first and a second column of fields.
constexpr int kMaxListsPerPage = 2;

const QString kNoData = QStringLiteral(
    "Non vi sono dati da stampare. Si prega di complilare o importare le liste ed i candidati");
const QString kNotCreated = QString::fromUtf8("Si è verificato un errore. Il file non è stato creato.");
const QString kOpenQuestion = QStringLiteral("Si vuole aprire il documento delle etichette create ?");
const QString kNothingPrinted = QString::fromUtf8("Nessuna etichetta è stata stampata.");
const QString kLettersReplaced = QStringLiteral(
    "Alcune lettere non sono stampabili con i caratteri del modello e sono state sostituite: %1.");
const QString kFieldsNotFlattened = QString::fromUtf8(
    "Alcuni campi non hanno potuto essere fissati nella pagina e restano campi modificabili: %1.");

LabelPrintSeams& Seams() {
    static platform::ui::XdgShellOpener shell;
    static LabelPrintSeams seams{&shell, MakeFennicLabelEngine};
    return seams;
}

std::u16string Text16(const std::string& cp1252) {
    return platform::Cp1252ToQString(cp1252).toStdU16String();
}

// Paths are the file system's own (UTF-8) text.
std::u16string Path16(const std::string& path) {
    return QString::fromStdString(path).toStdU16String();
}

QString PathText(const std::string& path) {
    return QString::fromStdString(path);
}

std::u16string Ascii16(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

// True when the text holds something besides blanks and control characters.
bool HasContent(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > ' ') {
            return true;
        }
    }
    return false;
}

// True for the name prefix + n, n a decimal number from 1 without leading zeros ("C1.12").
bool IsNumberedField(std::u16string_view name, std::u16string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix ||
        name[prefix.size()] == u'0') {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// 1 or 2 for a candidate field "C1.k" or "C2.k", else 0.
int CandidateColumn(const std::u16string& name) {
    if (IsNumberedField(name, u"C1.")) {
        return 1;
    }
    return IsNumberedField(name, u"C2.") ? 2 : 0;
}

// True when the field only groups others ("C1" of "C1.1"): it is no field of its own to flatten.
bool GroupsOtherFields(const std::vector<std::u16string>& names, const std::u16string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::u16string& other) {
        return other.size() > name.size() + 1 && other.compare(0, name.size(), name) == 0 &&
               other[name.size()] == u'.';
    });
}

// The hourglass while the pages are merged.
class WaitCursor {
  public:
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    ~WaitCursor() {
        if (shown_) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool shown_;
};

// One run: the optional regional-lists and summary pages, the label pages, the merge.
class LabelPrintRun {
  public:
    LabelPrintRun(const LabelPrintPlace& place, LabelEngine& engine, const LabelData& data, std::string sigla,
                  int listsPerPage, bool test)
        : place_(place),
          engine_(engine),
          data_(data),
          sigla_(std::move(sigla)),
          perPage_(listsPerPage),
          test_(test) {}

    void Run();

  private:
    std::string TemplatePath(const std::string& stem) const {
        return place_.programDir + "modelli/" + stem + ".pdf";
    }
    std::string OutputPath(const std::string& name) const { return place_.programDir + name; }
    std::string LabelStem(int page) const { return page == 0 && hasFirstPage_ ? sigla_ + "_1" : sigla_; }
    std::size_t PrintedLists() const;
    void Notice(const QString& text) { place_.prompter.Notice(text, MessageIcon::Warning); }

    bool RemoveOldDocument();
    bool OpenTemplate(const std::string& stem);
    std::optional<std::array<int, kMaxListsPerPage>> CountCandidateFields(const std::string& stem);
    bool OpenOptionalTemplate(const std::string& stem);
    std::optional<std::size_t> CountListPageFields(const std::string& stem, std::u16string_view prefix);
    bool CheckListsFitTemplates();
    bool CheckListPagesFit();
    bool AddRegionalListsPage();
    bool AddListSummaryPage();
    bool AddLabelPages();
    void FillRegionalListFields();
    void FillListSummaryFields();
    void FillListFields(int column, const LabelList& list);
    void FillCandidateFields(int column, const LabelList& list);
    void FlattenAllFields();
    void ReportUnflattenedFields();
    void SetField(const std::string& name, const std::string& cp1252Value);
    void NoteUnencodableLetters();
    void ReportUnencodableLetters();
    bool WritePage(const std::string& path);
    bool MergeStage();
    void OfferToOpen();

    const LabelPrintPlace& place_;
    LabelEngine& engine_;
    const LabelData& data_;
    std::string sigla_;
    int perPage_;
    bool test_;
    bool hasFirstPage_ = false;
    // What the page being filled shows where: field name to "value, place" (the place being the
    // list or page the value belongs to).
    QString fillingPlace_;
    std::map<std::u16string, QString> filledFields_;
    // The lists of the label page being filled ("lista 3", "liste 1 e 2").
    QString pagePlace_;
    // "field (value, place)" for every field that stayed a form field on its label page.
    std::vector<QString> unflattened_;
    // "letters (value, place)" for every field whose letters the template's fonts could not draw.
    std::vector<QString> unencodable_;
};

void LabelPrintRun::Run() {
    engine_.FileListRemove(Ascii16(kFilesToMerge));
    hasFirstPage_ = std::filesystem::exists(TemplatePath(sigla_ + "_1"));
    // A refused print leaves the earlier document as it was: every check comes first.
    if (!CheckListPagesFit() || !CheckListsFitTemplates() || !RemoveOldDocument()) {
        return;
    }
    if (!AddRegionalListsPage() || !AddListSummaryPage() || !AddLabelPages()) {
        return;
    }
    if (MergeStage()) {
        ReportUnflattenedFields();
        ReportUnencodableLetters();
        OfferToOpen();
    }
}

std::size_t LabelPrintRun::PrintedLists() const {
    const std::size_t all = data_.lists.size();
    return test_ ? std::min<std::size_t>(all, static_cast<std::size_t>(perPage_)) : all;
}

// A document of an earlier run must never be offered as this run's: it goes first.
bool LabelPrintRun::RemoveOldDocument() {
    const std::string output = OutputPath(kMergedLabelsFile);
    std::error_code error;
    std::filesystem::remove(output, error);
    if (error) {
        Notice(QString::fromUtf8("Il file %1 non può essere sostituito: chiuderlo se è aperto in un altro "
                                 "programma e riprovare. %2")
                   .arg(PathText(output), kNothingPrinted));
        return false;
    }
    return true;
}

bool LabelPrintRun::OpenTemplate(const std::string& stem) {
    const std::string path = TemplatePath(stem);
    if (engine_.OpenDocumentFile(Path16(path), u"") == 1) {
        return true;
    }
    Notice(QString::fromUtf8("Il modello delle etichette %1 non può essere aperto. %2")
               .arg(PathText(path), kNothingPrinted));
    return false;
}

std::optional<std::array<int, kMaxListsPerPage>> LabelPrintRun::CountCandidateFields(
    const std::string& stem) {
    if (!OpenTemplate(stem)) {
        return std::nullopt;
    }
    std::array<std::set<std::u16string>, kMaxListsPerPage> names;
    const int count = engine_.CountFormFields();
    for (int i = 1; i <= count; ++i) {
        std::u16string name = engine_.FieldFullName(i);
        if (const int column = CandidateColumn(name); column > 0) {
            names[column - 1].insert(std::move(name));
        }
    }
    return std::array<int, kMaxListsPerPage>{static_cast<int>(names[0].size()),
                                             static_cast<int>(names[1].size())};
}

// An optional page's template, opened; false when the page is left out (no template, or one
// that does not open).
bool LabelPrintRun::OpenOptionalTemplate(const std::string& stem) {
    const std::string path = TemplatePath(stem);
    return std::filesystem::exists(path) && engine_.OpenDocumentFile(Path16(path), u"") == 1;
}

// The fields prefix + n of an optional page's template; none when the page is left out.
std::optional<std::size_t> LabelPrintRun::CountListPageFields(const std::string& stem,
                                                              std::u16string_view prefix) {
    if (!OpenOptionalTemplate(stem)) {
        return std::nullopt;
    }
    std::set<std::u16string> names;
    const int count = engine_.CountFormFields();
    for (int i = 1; i <= count; ++i) {
        std::u16string name = engine_.FieldFullName(i);
        if (IsNumberedField(name, prefix)) {
            names.insert(std::move(name));
        }
    }
    return names.size();
}

// The regional-lists and summary pages must hold every list: a list left off would be missing
// without a word.
bool LabelPrintRun::CheckListPagesFit() {
    if (!data_.regionalLists.empty()) {
        const auto room = CountListPageFields(sigla_ + "_LR", u"R1.");
        if (room && data_.regionalLists.size() > *room) {
            const LabelList& first = data_.regionalLists[*room];
            Notice(
                QString::fromUtf8("La lista regionale n. %1 \"%2\" non trova posto: il modello %3 contiene "
                                  "al massimo %4 liste regionali. %5")
                    .arg(first.numero)
                    .arg(platform::Cp1252ToQString(first.nome), PathText(TemplatePath(sigla_ + "_LR")))
                    .arg(*room)
                    .arg(kNothingPrinted));
            return false;
        }
    }
    const auto room = CountListPageFields(sigla_ + "_LIS", u"L1.");
    if (room && data_.lists.size() > *room) {
        const LabelList& first = data_.lists[*room];
        Notice(QString::fromUtf8("La lista n. %1 \"%2\" non trova posto nel riepilogo: il modello %3 "
                                 "contiene al massimo %4 liste. %5")
                   .arg(first.numero)
                   .arg(platform::Cp1252ToQString(first.nome), PathText(TemplatePath(sigla_ + "_LIS")))
                   .arg(*room)
                   .arg(kNothingPrinted));
        return false;
    }
    return true;
}

// Every list printed must find a field for each of its candidates in the template and column it
// goes to; otherwise the labels would leave candidates out.
bool LabelPrintRun::CheckListsFitTemplates() {
    std::map<std::string, std::array<int, kMaxListsPerPage>> fields;
    for (std::size_t i = 0; i < PrintedLists(); ++i) {
        const int page = static_cast<int>(i) / perPage_;
        const int column = static_cast<int>(i) % perPage_ + 1;
        const std::string stem = LabelStem(page);
        auto found = fields.find(stem);
        if (found == fields.end()) {
            const auto counted = CountCandidateFields(stem);
            if (!counted) {
                return false;
            }
            found = fields.emplace(stem, *counted).first;
        }
        const LabelList& list = data_.lists[i];
        const int room = found->second[column - 1];
        if (list.candidates.size() > static_cast<std::size_t>(room)) {
            Notice(QString::fromUtf8("La lista n. %1 \"%2\" ha %3 candidati, ma il modello %4 ne contiene al "
                                     "massimo %5. %6")
                       .arg(list.numero)
                       .arg(platform::Cp1252ToQString(list.nome))
                       .arg(list.candidates.size())
                       .arg(PathText(TemplatePath(stem)))
                       .arg(room)
                       .arg(kNothingPrinted));
            return false;
        }
    }
    return true;
}

// Left out without a word when the template is missing or does not open, or there is nothing
// to show: the labels do not need it.
bool LabelPrintRun::AddRegionalListsPage() {
    if (data_.regionalLists.empty() || !OpenOptionalTemplate(sigla_ + "_LR")) {
        return true;
    }
    fillingPlace_ = QStringLiteral("liste regionali");
    FillRegionalListFields();
    NoteUnencodableLetters();
    return WritePage(OutputPath("tmpListaReg.pdf"));
}

bool LabelPrintRun::AddListSummaryPage() {
    if (!OpenOptionalTemplate(sigla_ + "_LIS")) {
        return true;
    }
    fillingPlace_ = QStringLiteral("riepilogo liste");
    FillListSummaryFields();
    NoteUnencodableLetters();
    return WritePage(OutputPath("tmpListe.pdf"));
}

bool LabelPrintRun::AddLabelPages() {
    const std::size_t count = PrintedLists();
    int page = 0;
    for (std::size_t first = 0; first < count; first += static_cast<std::size_t>(perPage_)) {
        if (!OpenTemplate(LabelStem(page))) {
            return false;
        }
        pagePlace_ = QStringLiteral("lista %1").arg(data_.lists[first].numero);
        if (perPage_ > 1 && first + 1 < count) {
            pagePlace_ = QStringLiteral("liste %1 e %2")
                             .arg(data_.lists[first].numero)
                             .arg(data_.lists[first + 1].numero);
        }
        for (int column = 1; column <= perPage_ && first + static_cast<std::size_t>(column) - 1 < count;
             ++column) {
            FillListFields(column, data_.lists[first + static_cast<std::size_t>(column) - 1]);
        }
        FlattenAllFields();
        NoteUnencodableLetters();
        ++page;
        if (!WritePage(OutputPath("tmp" + std::to_string(page) + ".pdf"))) {
            return false;
        }
    }
    return true;
}

void LabelPrintRun::FillRegionalListFields() {
    for (std::size_t n = 0; n < data_.regionalLists.size(); ++n) {
        SetField("R1." + std::to_string(n + 1), data_.regionalLists[n].nome);
    }
}

// With one list per page the second column repeats the list's name; with two, its mayor.
void LabelPrintRun::FillListSummaryFields() {
    for (std::size_t n = 0; n < data_.lists.size(); ++n) {
        const LabelList& list = data_.lists[n];
        const std::string number = std::to_string(n + 1);
        SetField("L1." + number, list.nome);
        if (HasContent(list.nome)) {
            SetField("S1." + number, perPage_ == 1 ? list.nome : list.sindaco);
        }
    }
}

void LabelPrintRun::FillListFields(int column, const LabelList& list) {
    fillingPlace_ = QStringLiteral("lista %1").arg(list.numero);
    const std::string suffix = std::to_string(column);
    SetField("NUM" + suffix, std::to_string(list.numero));
    SetField("NOME" + suffix, list.nome);
    FillCandidateFields(column, list);
}

void LabelPrintRun::FillCandidateFields(int column, const LabelList& list) {
    const std::string prefix = "C" + std::to_string(column) + ".";
    for (std::size_t k = 0; k < list.candidates.size(); ++k) {
        SetField(prefix + std::to_string(k + 1), list.candidates[k]);
    }
}

// From the last field down, so that a flattened field never moves one still to come. A node
// that only groups other fields is not flattened and stays; any other field that stays is noted.
void LabelPrintRun::FlattenAllFields() {
    const int count = engine_.CountFormFields();
    std::vector<std::u16string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back(engine_.FieldFullName(i));
    }
    std::vector<QString> stayed;
    for (int i = count; i >= 1; --i) {
        const std::u16string& name = names[static_cast<std::size_t>(i) - 1];
        if (engine_.FlattenFieldToPage(i) != 1 && !GroupsOtherFields(names, name)) {
            const auto filled = filledFields_.find(name);
            stayed.push_back(QString::fromStdU16String(name) + QStringLiteral(" (") +
                             (filled != filledFields_.end() ? filled->second : pagePlace_) +
                             QStringLiteral(")"));
        }
    }
    unflattened_.insert(unflattened_.end(), stayed.rbegin(), stayed.rend());
}

// The print is kept; the clerk is told which fields are still form fields and where.
void LabelPrintRun::ReportUnflattenedFields() {
    if (!unflattened_.empty()) {
        Notice(kFieldsNotFlattened.arg(
            QStringList(unflattened_.begin(), unflattened_.end()).join(QStringLiteral("; "))));
    }
}

// A name the template lacks changes nothing: the templates may leave fields out.
void LabelPrintRun::SetField(const std::string& name, const std::string& cp1252Value) {
    engine_.SetFieldValueByName(Ascii16(name), Text16(cp1252Value));
    filledFields_[Ascii16(name)] =
        platform::Cp1252ToQString(cp1252Value) + QStringLiteral(", ") + fillingPlace_;
}

// The letters the page's fields could not draw, with the value and place each belongs to.
void LabelPrintRun::NoteUnencodableLetters() {
    for (const auto& [field, letters] : engine_.UnencodableLetters()) {
        const auto filled = filledFields_.find(field);
        const QString where =
            filled != filledFields_.end() ? filled->second : QString::fromStdU16String(field);
        QString entry =
            QString::fromStdU16String(letters) + QStringLiteral(" (") + where + QStringLiteral(")");
        if (std::find(unencodable_.begin(), unencodable_.end(), entry) == unencodable_.end()) {
            unencodable_.push_back(std::move(entry));
        }
    }
    filledFields_.clear();
}

// The print is kept; the clerk is told which letters it shows otherwise and where.
void LabelPrintRun::ReportUnencodableLetters() {
    if (!unencodable_.empty()) {
        Notice(kLettersReplaced.arg(
            QStringList(unencodable_.begin(), unencodable_.end()).join(QStringLiteral("; "))));
    }
}

bool LabelPrintRun::WritePage(const std::string& path) {
    if (engine_.WriteDocumentFile(Path16(path)) != 1) {
        Notice(QString::fromUtf8("Il file %1 non può essere scritto. %2").arg(PathText(path), kNotCreated));
        return false;
    }
    engine_.FileListAppend(Ascii16(kFilesToMerge), Path16(path));
    return true;
}

bool LabelPrintRun::MergeStage() {
    const std::string output = OutputPath(kMergedLabelsFile);
    const int size = engine_.FileListSize(Ascii16(kFilesToMerge));
    if (size >= 2) {
        int result = 0;
        {
            const WaitCursor wait;
            result = engine_.MergeListedFiles(Ascii16(kFilesToMerge), Path16(output));
        }
        // The number of files merged: fewer than listed means the output does not hold them all.
        if (result != size) {
            Notice(QString::fromUtf8("Le pagine non possono essere unite nel file %1 (errore %2). %3")
                       .arg(PathText(output))
                       .arg(engine_.LastError())
                       .arg(kNotCreated));
            return false;
        }
    } else if (size == 1) {
        const std::filesystem::path only(engine_.FileListEntry(Ascii16(kFilesToMerge), 1));
        std::error_code error;
        std::filesystem::copy_file(only, output, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            Notice(QString::fromUtf8("Il file %1 non può essere copiato in %2. %3")
                       .arg(QString::fromStdString(only.string()), PathText(output), kNotCreated));
            return false;
        }
    } else {
        place_.prompter.Notice(kNotCreated, MessageIcon::Information);
        return false;
    }
    return true;
}

void LabelPrintRun::OfferToOpen() {
    const std::string output = OutputPath(kMergedLabelsFile);
    if (place_.prompter.Ask(kOpenQuestion, MessageIcon::Warning) &&
        !place_.shell.Open(PathText(output), QString())) {
        Notice(CannotOpenText(QStringLiteral("il documento delle etichette"), DocumentKind::Pdf,
                              PathText(output)));
    }
}

// The run with the program's engine and shell, over the election's data as it is now.
void PrintWithEngine(Tdm& dm, const std::string& sigla, int listsPerPage, bool test) {
    LabelPrintSeams& seams = Seams();
    std::unique_ptr<LabelEngine> engine = seams.engines ? seams.engines() : nullptr;
    if (!engine) {
        dm.prompter().Notice(kNotCreated, MessageIcon::Information);
        return;
    }
    const LabelData data = ReadLabelData(dm);
    RunLabelPrint({dm.ProgramDir(), dm.prompter(), *seams.shell}, *engine, data, sigla, listsPerPage, test);
}

}  // namespace

namespace {

// What a row holds where a number is expected: "ha il numero 4", or "non ha numero".
QString NumberFound(const platform::db::DbField& numero) {
    return numero.IsNull() ? QStringLiteral("non ha numero")
                           : QStringLiteral("ha il numero %1").arg(numero.AsInteger());
}

// The refusal of the current list, which stands where the list of the number expected should.
QString ListNumberingRefusal(Tdm& dm, std::int64_t expected) {
    return QString::fromUtf8(
               "Numerazione liste non regolare: la lista \"%1\" %2 dove è atteso il numero "
               "%3. %4")
        .arg(platform::Cp1252ToQString(dm.ttListe.FieldByName("NOME").AsString()),
             NumberFound(dm.ttListe.FieldByName("NUMERO")))
        .arg(expected)
        .arg(kNothingPrinted);
}

// The refusal of the current list, whose current candidate stands where the number expected
// should.
QString CandidateNumberingRefusal(Tdm& dm, std::int64_t expected) {
    return QString::fromUtf8(
               "Numerazione candidati non regolare nella lista n. %1 \"%2\": il candidato "
               "\"%3\" %4 dove è atteso il numero %5. %6")
        .arg(dm.ttListe.FieldByName("NUMERO").AsInteger())
        .arg(platform::Cp1252ToQString(dm.ttListe.FieldByName("NOME").AsString()),
             platform::Cp1252ToQString(dm.ttCandidati.FieldByName("NOME").AsString()),
             NumberFound(dm.ttCandidati.FieldByName("NUMERO")))
        .arg(expected)
        .arg(kNothingPrinted);
}

}  // namespace

LabelPrintSeams& CurrentLabelPrintSeams() {
    return Seams();
}

ScopedLabelPrintOverride::ScopedLabelPrintOverride(LabelPrintSeams seams) : previous_(Seams()) {
    if (seams.shell == nullptr) {
        seams.shell = previous_.shell;
    }
    Seams() = std::move(seams);
}

ScopedLabelPrintOverride::~ScopedLabelPrintOverride() {
    Seams() = std::move(previous_);
}

bool CheckCandidateNumbering(Tdm& dm) {
    platform::db::BufferedDataset& lists = dm.ttListe;
    platform::db::BufferedDataset& candidates = dm.ttCandidati;
    for (lists.First(); !lists.Eof(); lists.Next()) {
        std::int64_t expected = 1;
        for (candidates.First(); !candidates.Eof(); candidates.Next(), ++expected) {
            const platform::db::DbField& numero = candidates.FieldByName("NUMERO");
            if (numero.IsNull() || numero.AsInteger() != expected) {
                dm.prompter().Notice(CandidateNumberingRefusal(dm, expected), MessageIcon::Warning);
                return false;
            }
        }
    }
    return true;
}

bool CheckListNumbering(Tdm& dm) {
    platform::db::BufferedDataset& lists = dm.ttListe;
    std::int64_t expected = 1;
    for (lists.First(); !lists.Eof(); lists.Next(), ++expected) {
        const platform::db::DbField& numero = lists.FieldByName("NUMERO");
        if (numero.IsNull() || numero.AsInteger() != expected) {
            dm.prompter().Notice(ListNumberingRefusal(dm, expected), MessageIcon::Warning);
            return false;
        }
    }
    return true;
}

LabelData ReadLabelData(Tdm& dm) {
    LabelData data;
    for (dm.ttListe.First(); !dm.ttListe.Eof(); dm.ttListe.Next()) {
        LabelList list;
        list.numero = dm.ttListe.FieldByName("NUMERO").AsInteger();
        list.nome = dm.ttListe.FieldByName("NOME").AsString();
        list.sindaco = dm.ttListe.FieldByName("SINDACO").AsString();
        for (dm.ttCandidati.First(); !dm.ttCandidati.Eof(); dm.ttCandidati.Next()) {
            list.candidates.push_back(dm.ttCandidati.FieldByName("NOME").AsString());
        }
        data.lists.push_back(std::move(list));
    }
    for (dm.ttListaReg.First(); !dm.ttListaReg.Eof(); dm.ttListaReg.Next()) {
        LabelList regional;
        regional.numero = dm.ttListaReg.FieldByName("NUMERO").AsInteger();
        regional.nome = dm.ttListaReg.FieldByName("NOME").AsString();
        data.regionalLists.push_back(std::move(regional));
    }
    return data;
}

void RunLabelPrint(const LabelPrintPlace& place, LabelEngine& engine, const LabelData& data,
                   const std::string& sigla, int listsPerPage, bool test) {
    LabelPrintRun(place, engine, data, sigla, listsPerPage, test).Run();
}

void TdlgDati::PrintLabels(bool test) {
    // The print shows what the database holds now, committed by any desk.
    if (!ReadElectionDataAgain(*dm_, kNothingPrinted)) {
        return;
    }
    if (dm_->ttListe.IsEmpty()) {
        dm_->prompter().Notice(kNoData, MessageIcon::Information);
        return;
    }
    if (!CheckListNumbering(*dm_) || !CheckCandidateNumbering(*dm_)) {
        return;
    }
    std::string sigla;
    int maxVoci = 0;
    int numCol = 0;
    if (!dm_->GetContextInfo(dm_->ttElezione.FieldByName("CONTESTO_ID").AsInteger(), sigla, maxVoci,
                             numCol)) {
        dm_->prompter().Notice(QStringLiteral("Dati contesto non trovati"), MessageIcon::Information);
        return;
    }
    if (numCol == 1) {
        PrintLabelsOnePerPage(sigla, test);
    } else if (numCol == 2) {
        PrintLabelsTwoPerPage(sigla, test);
    } else {
        dm_->prompter().Notice(
            QString::fromUtf8("Il contesto %1 indica %2 liste per pagina: sono ammesse solo 1 "
                              "o 2. %3")
                .arg(platform::Cp1252ToQString(sigla))
                .arg(numCol)
                .arg(kNothingPrinted),
            MessageIcon::Warning);
    }
}

void TdlgDati::PrintLabelsOnePerPage(const std::string& sigla, bool test) {
    PrintWithEngine(*dm_, sigla, 1, test);
}

void TdlgDati::PrintLabelsTwoPerPage(const std::string& sigla, bool test) {
    PrintWithEngine(*dm_, sigla, 2, test);
}

}  // namespace app

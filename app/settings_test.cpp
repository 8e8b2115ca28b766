/*
 * Tests for the settings dialog (TdlgImpostazioni), the municipality picker (TdlgComuni) it opens,
 * and the main window's settings action. They run against the fixture's database, adding a few
 * COMUNI rows, and read the shared Ente, prompter_ and runner_. A handler queued with runner_.Then
 * acts on the dialog that the next click or trigger opens, and such handlers can be nested to
 * reach a picker opened from inside the settings dialog. The tests check what is copied into Ente
 * only on "Ok", what is written to IMPOSTAZIONI, which prompts appear, and which codes the picker
 * lists.
 */
#include <QButtonGroup>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "app/data_controls.h"
#include "app/dcomuni.h"
#include "app/dialogs.h"
#include "app/dimpostazioni.h"
#include "app/fmain.h"
#include "app/lists_fixture.h"
#include "platform/ui/shell_opener.h"

namespace app {
namespace {

using testing::ElectionFixture;

// Keeps a picture of a dialog under build/screenshots, for a person to look at.
void SaveScreenshot(QWidget& w, const char* name) {
    // The folder is relative to the working directory; a failed save fails the test, so the
    // picture is always checked to be written.
    QDir().mkpath(QStringLiteral("build/screenshots"));
    EXPECT_TRUE(w.grab().save(QStringLiteral("build/screenshots/") + QString::fromLatin1(name)));
}

// The exact prompt for a missing required field; tests compare it as the only text shown.
const QString kMissing = QString::fromUtf8("Almeno un campo obbligatorio non è stato inserito");

// A fresh database with the first shipped municipalities and a few more whose names the filter
// tests need: a capital, one with a quote in its name and one that contains another's name.
class SettingsDialog : public ElectionFixture {
  protected:
    // The \xEC bytes are the Windows-1252 ì, the same encoding the dialog stores text in (see the
    // INDIRIZZO check below), so the accent tests can match these rows.
    SettingsDialog() {
        folder_.Sql(
            "insert into COMUNI (CODICE, COD_I, COMUNE, PROVINCIA, PROV, CAP, REG) values "
            "('H501', '058091', 'Roma', 'Roma', 'RM', '00118', 'Lazio');");
        folder_.Sql(
            "insert into COMUNI (CODICE, COD_I, COMUNE, PROVINCIA, PROV, CAP, REG) values "
            "('A345', '066049', 'L''Aquila', 'L''Aquila', 'AQ', '67100', 'Abruzzo');");
        folder_.Sql(
            "insert into COMUNI (CODICE, COD_I, COMUNE, PROVINCIA, PROV, CAP, REG) values "
            "('H509', '001226', 'Romano Canavese', 'Torino', 'TO', '10090', 'Piemonte');");
        folder_.Sql(
            "insert into COMUNI (CODICE, COD_I, COMUNE, PROVINCIA, PROV, CAP, REG) values "
            "('D704', '040012', 'Forl\xEC', 'Forl\xEC-Cesena', 'FC', '47121', 'Emilia-Romagna');");
        // A row without a code is never offered.
        folder_.Sql(
            "insert into COMUNI (CODICE, COD_I, COMUNE, PROVINCIA, PROV, CAP, REG) values "
            "('', '000000', 'Romagnolo senza codice', 'Roma', 'RM', '00000', 'Lazio');");
    }

    // Every field is filled, so that each case of the required-field test spoils exactly one;
    // TIPOCOM 1 is the item tipoCom(1).
    static TEnte Complete() {
        TEnte e;
        e.DENOMINAZIONE = "COMUNE DI ROMA";
        e.CITTA = "Roma";
        e.PROVINCIA = "Roma";
        e.PROV = "RM";
        e.CAP = "00118";
        e.BELFIORE = "H501";
        e.INDIRIZZO = "Via del Campidoglio";
        e.CIVICO = "1";
        e.TEL = "06 0606";
        e.FAX = "06 0607";
        e.EMAIL = "protocollo@comune.roma.it";
        e.CODFISC = "02438750586";
        e.RESPONSABILE = "Ufficio elettorale";
        e.TIPOCOM = 1;
        e.URL1 = "http://uno.example/";
        e.URL2 = "http://due.example/";
        return e;
    }

    // The codes the picker lists, in order.
    std::vector<std::string> Listed() {
        // Reads CODICE by position from every record of ttComuni, which is the picker's list after
        // its filter; the column is found by name, so the table's column order does not matter.
        std::vector<std::string> codes;
        auto& c = data_.ttComuni;
        int column = 0;
        while (c.FieldAt(column).Name() != "CODICE") {
            ++column;
        }
        for (int r = 0; r < c.RecordCount(); ++r) {
            codes.push_back(c.CellValue(r, column).AsString());
        }
        return codes;
    }
};

// Setting page 1 before show checks that showing brings the first page back; TIPOCOM 0 must check
// tipoCom(0).
TEST_F(SettingsDialog, TheDialogShowsTheSettingsAndOkStoresThemUntrimmed) {
    Ente = Complete();
    Ente.TIPOCOM = 0;
    TdlgImpostazioni dialog(data_, Ente);
    dialog.pagine()->setCurrentIndex(1);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Impostazioni Ente"));
    EXPECT_EQ(dialog.pagine()->currentIndex(), 0);
    EXPECT_EQ(dialog.pagine()->count(), 2);
    EXPECT_EQ(dialog.eDenominazione()->text(), QStringLiteral("COMUNE DI ROMA"));
    EXPECT_EQ(dialog.eCodFiscale()->text(), QStringLiteral("02438750586"));
    EXPECT_EQ(dialog.eURL2()->text(), QStringLiteral("http://due.example/"));
    EXPECT_TRUE(dialog.tipoCom(0)->isChecked());

    // Leading and trailing blanks and an accented letter: on "Ok" the text is stored as is,
    // converted to a single byte per letter.
    dialog.eIndirizzo()->setText(QString::fromUtf8("  Piazza Venezia è "));
    dialog.tipoCom(1)->setChecked(true);
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Ente.INDIRIZZO, "  Piazza Venezia \xE8 ");  // untrimmed, Windows-1252
    EXPECT_EQ(Ente.TIPOCOM, 1);
    EXPECT_EQ(Ente.URL1, "http://uno.example/");
    // A valid input raises no prompt at all.
    EXPECT_TRUE(prompter_.Texts().empty());
}

TEST_F(SettingsDialog, MissingRequiredFieldsAreRefusedAndTheInputKept) {
    struct Case {
        const char* what;
        std::function<void(TdlgImpostazioni&)> spoil;
    };
    // Each case leaves one required value unset; the size-class case spoils Ente itself, since the
    // dialog takes that value from Ente when shown.
    const std::vector<Case> cases = {
        {"no size class", [](TdlgImpostazioni&) { Ente.TIPOCOM = -1; }},
        {"CAP blank", [](TdlgImpostazioni& d) { d.eCAP()->setText(QStringLiteral("   ")); }},
        {"city empty", [](TdlgImpostazioni& d) { d.eCitta()->clear(); }},
        {"province blank", [](TdlgImpostazioni& d) { d.eProvincia()->setText(QStringLiteral("\t ")); }},
        {"abbreviation empty", [](TdlgImpostazioni& d) { d.ePrSigla()->clear(); }},
        {"cadastral code blank", [](TdlgImpostazioni& d) { d.eBelfiore()->setText(QStringLiteral(" ")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter_.Clear();
        Ente = Complete();
        TdlgImpostazioni dialog(data_, Ente);
        c.spoil(dialog);  // before the show, so that an unset size class shows no item
        dialog.show();
        // Showing reloads the edits from Ente, so every other case has to spoil the dialog again
        // after the show.
        if (Ente.TIPOCOM == -1) {
            EXPECT_EQ(dialog.eTipoCom()->checkedId(), -1);
        } else {
            c.spoil(dialog);
        }
        // A changed, valid field shows that a refusal neither copies it into Ente nor clears it
        // from the edit.
        dialog.eDenominazione()->setText(QStringLiteral("COMUNE DI PROVA"));
        const TEnte before = Ente;
        dialog.btnOk()->click();
        // A refused "Ok" leaves the dialog open.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kMissing});
        EXPECT_EQ(Ente.DENOMINAZIONE, before.DENOMINAZIONE);  // nothing copied
        EXPECT_EQ(dialog.eDenominazione()->text(), QStringLiteral("COMUNE DI PROVA"));
    }
}

// Without a size class no item shows, and "Ok" refuses until the user chooses one; "Annulla"
// then leaves the settings as they were.
TEST_F(SettingsDialog, OkWaitsForASizeClassAndAnnullaKeepsTheSettings) {
    // The first "Ok" is refused with kMissing; after a choice the same dialog accepts and stores
    // TIPOCOM 0.
    Ente = Complete();
    Ente.TIPOCOM = -1;
    TdlgImpostazioni dialog(data_, Ente);
    dialog.show();
    EXPECT_FALSE(dialog.tipoCom(0)->isChecked());
    EXPECT_FALSE(dialog.tipoCom(1)->isChecked());
    dialog.btnOk()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kMissing});
    dialog.tipoCom(0)->setChecked(true);
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Ente.TIPOCOM, 0);

    // A second dialog starts from the Ente just accepted; "Annulla" must drop both the changed
    // city and the changed size class.
    TdlgImpostazioni again(data_, Ente);
    again.show();
    again.eCitta()->setText(QStringLiteral("Altrove"));
    again.tipoCom(1)->setChecked(true);
    again.btnAnnulla()->click();
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(Ente.CITTA, "Roma");
    EXPECT_EQ(Ente.TIPOCOM, 0);
}

// An empty Ente; the picker's choice fills five edits but reaches Ente only through "Ok".
TEST_F(SettingsDialog, PickingAMunicipalityFillsItsFields) {
    Ente = TEnte{};
    TdlgImpostazioni dialog(data_, Ente);
    dialog.show();
    runner_.Then([this](QDialog& d) {
        auto& picker = dynamic_cast<TdlgComuni&>(d);
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("Selezione Comune"));
        // While the picker is open ttComuni is active and positioned on its first record.
        ASSERT_TRUE(data_.ttComuni.Active());
        EXPECT_EQ(data_.ttComuni.RecNo(), 0);  // the first row
        // Lower case and a quote: only L'Aquila matches "L'AQ", so exactly one code stays listed.
        picker.filterComune()->setText(QStringLiteral("l'aq"));
        ASSERT_EQ(Listed(), std::vector<std::string>{"A345"});
        picker.bSeleziona()->click();
    });
    dialog.SpeedButton1()->click();
    EXPECT_FALSE(data_.ttComuni.Active());  // closed with the picker
    EXPECT_EQ(dialog.eBelfiore()->text(), QStringLiteral("A345"));
    EXPECT_EQ(dialog.eCitta()->text(), QStringLiteral("L'Aquila"));
    EXPECT_EQ(dialog.eProvincia()->text(), QStringLiteral("L'Aquila"));
    EXPECT_EQ(dialog.ePrSigla()->text(), QStringLiteral("AQ"));
    EXPECT_EQ(dialog.eCAP()->text(), QStringLiteral("67100"));
    EXPECT_TRUE(Ente.BELFIORE.empty());  // nothing is stored before "Ok"

    // Cancelling the picker leaves the fields as they were.
    runner_.Then(Press("bAnnulla"));
    dialog.SpeedButton1()->click();
    EXPECT_EQ(dialog.eBelfiore()->text(), QStringLiteral("A345"));
    EXPECT_FALSE(data_.ttComuni.Active());
}

TEST_F(SettingsDialog, TheFilterNarrowsByEveryColumn) {
    // The picker is shown here without the settings dialog, so the test opens and later closes
    // ttComuni itself.
    data_.SelectMunicipalities({});
    TdlgComuni picker(data_);
    picker.show();
    EXPECT_EQ(Listed().size(), 24U);      // 20 shipped + 4, not the one without a code
    EXPECT_EQ(Listed().front(), "A001");  // code order

    // "ROMA" matches Roma and Romano Canavese; the code-less "Romagnolo" row also matches but is
    // never listed.
    picker.filterComune()->setText(QStringLiteral("roma"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"H501", "H509"}));
    SaveScreenshot(picker, "comuni.png");
    // Filters combine: the province abbreviation RM leaves only Roma.
    picker.filterProv()->setText(QStringLiteral("rm"));
    EXPECT_EQ(Listed(), std::vector<std::string>{"H501"});
    picker.filterComune()->clear();
    picker.filterProv()->clear();
    picker.filterCap()->setText(QStringLiteral("00118"));
    EXPECT_EQ(Listed(), std::vector<std::string>{"H501"});
    // Blanks typed take part in the match: no name has a blank after "ROMA".
    picker.filterCap()->clear();
    picker.filterComune()->setText(QStringLiteral("roma "));
    EXPECT_TRUE(Listed().empty());
    // A blank-only text is no filter.
    picker.filterComune()->setText(QStringLiteral("  "));
    EXPECT_EQ(Listed().size(), 24U);

    // "Seleziona" on an empty list does nothing.
    picker.filterComune()->setText(QStringLiteral("nessun comune"));
    EXPECT_TRUE(Listed().empty());
    picker.bSeleziona()->click();
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Rejected);

    // Each non-blank filter becomes an "and" clause on the upper-cased column with % on both
    // sides; the quote is doubled, the leading blank of " rm" is kept and the empty CAP filter
    // adds nothing.
    EXPECT_EQ(TdlgComuni::FilterCondition(QStringLiteral("l'a"), QStringLiteral(" rm"), QString()),
              " and (UPPER(COMUNE) LIKE '%L''A%') and (UPPER(PROV) LIKE '% RM%')");
    data_.ttComuni.Close();
}

TEST_F(SettingsDialog, TheFilterFoldsAccentedLettersAsTheClerkTypesThem) {
    data_.SelectMunicipalities({});
    TdlgComuni picker(data_);
    // Upper-casing folds the accented letter as well, so every casing and a partial name such as
    // "rlì" match Forlì.
    for (const char* typed : {"Forl\u00EC", "forl\u00EC", "FORL\u00CC", "forl", "rl\u00EC"}) {
        SCOPED_TRACE(typed);
        picker.filterComune()->setText(QString::fromUtf8(typed));
        EXPECT_EQ(Listed(), std::vector<std::string>{"D704"});
    }
    // Folding does not strip accents: "forli" matches no row.
    picker.filterComune()->setText(QString::fromUtf8("forli"));  // an accent is a letter of its own
    EXPECT_TRUE(Listed().empty());
    picker.filterComune()->clear();
    picker.filterProv()->setText(QStringLiteral("fc"));
    EXPECT_EQ(Listed(), std::vector<std::string>{"D704"});
    // The clause holds the upper-cased text as Windows-1252 bytes, including š, which Latin-1
    // lacks.
    EXPECT_EQ(TdlgComuni::FilterCondition(QString::fromUtf8("nardò š"), QString(), QString()),
              " and (UPPER(COMUNE) LIKE '%NARD\xD2 \x8A%')");
    data_.ttComuni.Close();
}

// "Forlì del Sannio" comes before "Forlì" in code order and contains its name: the name typed
// in full is the one chosen, however its letters are cased.
TEST_F(SettingsDialog, TheMunicipalityNamedAsTypedIsTheOneSelected) {
    // D703 sorts before D704 and its name contains "Forlì", so a plain first-match rule would pick
    // it.
    folder_.Sql(
        "insert into COMUNI (CODICE, COD_I, COMUNE, PROVINCIA, PROV, CAP, REG) values "
        "('D703', '094020', 'Forl\xEC del Sannio', 'Isernia', 'IS', '86084', 'Molise');");
    Ente = TEnte{};
    TdlgImpostazioni dialog(data_, Ente);
    dialog.show();
    runner_.Then([this](QDialog& d) {
        auto& picker = dynamic_cast<TdlgComuni&>(d);
        const struct {
            const char* typed;
            const char* current;
        } cases[] = {
            {"Forl\u00EC", "D704"}, {"forl\u00EC", "D704"},     {"FORL\u00CC", "D704"},
            {"forl", "D703"},       {"Forl\u00EC del", "D703"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            picker.filterComune()->setText(QString::fromUtf8(c.typed));
            EXPECT_EQ(data_.ttComuni.FieldByName("CODICE").AsString(), c.current);
            // The grid must show exactly one selected row, and it must be the current record.
            const QModelIndexList selected = picker.GridC()->selectionModel()->selectedRows();
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected[0].row(), data_.ttComuni.RecNo());
        }
        // After the last case, "Forlì del", only D703 is listed; going back to "forlì" lists both,
        // and "Seleziona" takes the exact match D704.
        EXPECT_EQ(Listed(), (std::vector<std::string>{"D703"}));
        picker.filterComune()->setText(QString::fromUtf8("forl\u00EC"));
        EXPECT_EQ(Listed(), (std::vector<std::string>{"D703", "D704"}));
        picker.bSeleziona()->click();
    });
    dialog.SpeedButton1()->click();
    EXPECT_EQ(dialog.eBelfiore()->text(), QStringLiteral("D704"));
    EXPECT_EQ(dialog.eCitta()->text(), QString::fromUtf8("Forl\u00EC"));
}

TEST_F(SettingsDialog, TextOutsideTheCodePageIsRefusedNamingTheField) {
    Ente = Complete();
    TdlgImpostazioni dialog(data_, Ente);
    dialog.show();
    const TEnte before = Ente;
    // Letters outside the code page: the prompt names the field's label and the first letter that
    // cannot be stored, Ł.
    dialog.eResponsabile()->setText(QString::fromUtf8("\u0141ukasz \u017B\u00F3\u0142\u0107"));
    dialog.btnOk()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(prompter_.Texts(),
              std::vector<QString>{QString::fromUtf8(
                  "Il campo \"Responsabile\" contiene il carattere \"\u0141\", che l'archivio non può "
                  "memorizzare.\nSostituirlo (per esempio con la stessa lettera senza segni diacritici) e "
                  "confermare di nuovo.")});
    EXPECT_EQ(dialog.eResponsabile()->text(), QString::fromUtf8("\u0141ukasz \u017B\u00F3\u0142\u0107"));
    EXPECT_EQ(Ente.RESPONSABILE, before.RESPONSABILE);

    // A text on the second page brings that page to the front.
    prompter_.Clear();
    // With the first page fixed, the bad letter is now on the second page, which the refusal
    // brings to the front.
    dialog.eResponsabile()->setText(QStringLiteral("Lukasz Zolc"));
    dialog.eURL2()->setText(QString::fromUtf8("http://ș.example/"));
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.pagine()->currentIndex(), 1);
    ASSERT_EQ(prompter_.Texts().size(), 1U);
    EXPECT_TRUE(prompter_.Texts()[0].startsWith(
        QString::fromUtf8("Il campo \"Server alternativo\" contiene il carattere \"ș\"")));
    EXPECT_EQ(Ente.URL2, before.URL2);

    // Once every text fits the code page, "Ok" accepts and copies all fields.
    dialog.eURL2()->setText(QStringLiteral("http://s.example/"));
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Ente.RESPONSABILE, "Lukasz Zolc");
}

TEST_F(SettingsDialog, AQuoteInTheFilterIsNeverPartOfTheStatement) {
    data_.SelectMunicipalities({});
    TdlgComuni picker(data_);
    // A text that would close the LIKE clause matches nothing, as the quote is doubled; a lone
    // quote matches only L'Aquila.
    picker.filterComune()->setText(QStringLiteral("x') or (1=1"));
    EXPECT_TRUE(Listed().empty());
    picker.filterComune()->setText(QStringLiteral("'"));
    EXPECT_EQ(Listed(), std::vector<std::string>{"A345"});
    data_.ttComuni.Close();
}

// The settings column holds 1000 characters: a longer text typed in an edit must not make the
// saving fail later, when the user can no longer correct it.
TEST_F(SettingsDialog, ATextLongerThanItsStorageIsNotAccepted) {
    Ente = Complete();
    TdlgImpostazioni dialog(data_, Ente);
    dialog.show();
    // Both texts exceed 1000 characters, yet "Ok" accepts and cuts each to 1000, so the later
    // SaveSettings writes a value the column can hold.
    dialog.eResponsabile()->setText(QString(1200, QLatin1Char('x')));
    dialog.eURL1()->setText(QString(1001, QLatin1Char('h')));
    dialog.btnOk()->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Ente.RESPONSABILE, std::string(1000, 'x'));
    data_.SaveSettings();
    EXPECT_EQ(folder_.Scalar("select char_length(VAL_S) from IMPOSTAZIONI where SIGLA = 'URL1'"), "1000");
}

TEST_F(SettingsDialog, MunicipalityNameByCode) {
    // An unknown code gives an empty name rather than an error.
    EXPECT_EQ(data_.GetMunicipalityName("A345"), "L'Aquila");
    EXPECT_EQ(data_.GetMunicipalityName("Z999"), "");
}

TEST_F(SettingsDialog, TheMainWindowSavesOnOkAndNothingOnCancel) {
    platform::ui::ScriptedShellOpener shell;
    PlaceholderDialogs dialogs(prompter_);
    // The main window built with scripted shell and placeholder dialogs, so its settings action
    // opens the real TdlgImpostazioni.
    TfrmMain window(data_.ProgramDir(), prompter_, shell, dialogs);
    const std::string stored = "select VAL_S from IMPOSTAZIONI where SIGLA = 'BELFIORE'";
    const std::string before = folder_.Scalar(stored);
    const TEnte loaded = Ente;

    // A changed code then "Annulla": neither Ente nor the stored BELFIORE row may change.
    runner_.Then([](QDialog& d) {
        auto& dialog = dynamic_cast<TdlgImpostazioni&>(d);
        dialog.eBelfiore()->setText(QStringLiteral("Z000"));
        Press("btnAnnulla")(d);
    });
    window.actImpostazioni()->trigger();
    EXPECT_EQ(Ente.BELFIORE, loaded.BELFIORE);
    EXPECT_EQ(folder_.Scalar(stored), before);

    runner_.Then([this](QDialog& d) {
        auto& dialog = dynamic_cast<TdlgImpostazioni&>(d);
        // Queued inside the settings handler, so it runs on the picker that SpeedButton1 opens;
        // "roma" lists H501 and H509, and "Seleziona" takes Roma, the exact name.
        runner_.Then([](QDialog& p) {
            dynamic_cast<TdlgComuni&>(p).filterComune()->setText(QStringLiteral("roma"));
            Press("bSeleziona")(p);
        });
        dialog.SpeedButton1()->click();
        dialog.eDenominazione()->setText(QStringLiteral("COMUNE DI ROMA"));
        dialog.tipoCom(1)->setChecked(true);
        SaveScreenshot(dialog, "impostazioni.png");
        dialog.btnOk()->click();
    });
    window.actImpostazioni()->trigger();
    // The picker was opened once, by the nested handler only.
    EXPECT_EQ(std::count(runner_.Shown().begin(), runner_.Shown().end(), "dlgComuni"), 1);
    EXPECT_EQ(Ente.BELFIORE, "H501");
    // "Ok" in the main window's flow writes the settings at once: BELFIORE, CITTA and TIPOCOM are
    // in IMPOSTAZIONI.
    EXPECT_EQ(folder_.Scalar(stored), "H501");
    EXPECT_EQ(folder_.Scalar("select VAL_S from IMPOSTAZIONI where SIGLA = 'CITTA'"), "Roma");
    EXPECT_EQ(folder_.Scalar("select VAL_S from IMPOSTAZIONI where SIGLA = 'TIPOCOM'"), "1");
    EXPECT_TRUE(prompter_.Texts().empty());
}

}  // namespace
}  // namespace app

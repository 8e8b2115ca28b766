// Another program instance for the tests of two desks on one database: starts the data module
// on a program folder in a process of its own, changes settings or renames a list or candidate
// of the 2016 municipal election in its lists dialog, and ends the data module the way the
// program ends. Its dialogs are scripted; it shows no window.
//
//   selvanto-instance-peer PROGRAM_DIR save|atexit KEY=VALUE
//     save:   stores the change at once (as "Ok" in the settings dialog does), prints "SAVED"
//     atexit: changes it in memory only, prints "READY"
//   selvanto-instance-peer PROGRAM_DIR rename LIST=NAME | LIST.CANDIDATE=NAME
//     rename: "Modifica" on that list (or on that candidate of it), the new name, "Ok"; prints
//             "RENAMED" once it is stored
//   selvanto-instance-peer PROGRAM_DIR rename-regional NUMBER=NAME
//     rename-regional: "Modifica" on the regional list of that number in the lists dialog of the
//             2016 regional election, the new name, "Ok"; prints "RENAMED" once it is stored
//   selvanto-instance-peer PROGRAM_DIR add LIST=NAME | R.LIST=NAME
//     add:    "Nuova" in the lists dialog (or in its regional lists with "R."), that number and
//             name, "Ok"; prints "ADDED" once it is stored
//   selvanto-instance-peer PROGRAM_DIR hold LIST=NAME
//     hold:   "Modifica" on that list and the new name typed, which holds the row; prints
//             "EDITING", and at the end of its input "Annulla", then "CANCELLED"
//   then waits for the end of its input, ends the data module (which saves the settings) and
//   prints "CLOSED", or "ERROR" and the failure.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/datamodule.h"
#include "app/ddati.h"
#include "app/delementi.h"
#include "platform/db/testing.h"
#include "platform/ui/dialog_runner.h"
#include "platform/ui/prompter.h"

namespace {

using platform::db::Value;

// The list (and candidate) numbers of "3" or "3.12".
struct Place {
    std::int64_t list = 0;
    std::int64_t candidate = 0;  // 0: the list itself
};

Place ParsePlace(const std::string& text) {
    const auto dot = text.find('.');
    Place place;
    place.list = std::stoll(text.substr(0, dot));
    if (dot != std::string::npos) {
        place.candidate = std::stoll(text.substr(dot + 1));
    }
    return place;
}

// The election whose lists dialog the commands open: the election of 2016 of that type.
void LocateTheElection(app::Tdm& data, const char* type = "COM") {
    if (!data.ttElezione.Locate({"ANNO", "TIPO"}, {Value::Integer(2016), Value::String(type)})) {
        throw std::runtime_error(std::string("no election of 2016 of type ") + type);
    }
}

// The edit dialog's part of a command: the number (when not 0) and the name typed.
void Type(QDialog& d, int number, const std::string& name) {
    auto& edit = dynamic_cast<app::TdlgElementi&>(d);
    if (number > 0) {
        edit.eNumero()->setValue(number);
    }
    edit.eNome()->setText(QString::fromStdString(name));
}

// The edit dialog's part of a command that stores: the number (when not 0) and the name typed, "Ok".
platform::ui::ScriptedDialogRunner::Script TypeAndConfirm(int number, const std::string& name) {
    return [number, name](QDialog& d) {
        Type(d, number, name);
        dynamic_cast<app::TdlgElementi&>(d).btnOk()->click();
    };
}

// "Modifica" in the lists dialog of the 2016 municipal election on the list or candidate at that
// place, the name typed into the edit dialog, "Ok": stored and committed as a clerk stores it.
void RenameInTheListsDialog(app::Tdm& data, const Place& place, const std::string& name) {
    LocateTheElection(data);
    app::TdlgDati dialog(data);
    if (!data.ttListe.Locate({"NUMERO"}, {Value::Integer(place.list)}) ||
        (place.candidate > 0 && !data.ttCandidati.Locate({"NUMERO"}, {Value::Integer(place.candidate)}))) {
        throw std::runtime_error("no row at that place");
    }
    platform::ui::ScriptedDialogRunner runner;
    const platform::ui::ScopedDialogRunnerOverride runnerOverride(runner);
    runner.Then(TypeAndConfirm(0, name));
    if (place.candidate > 0) {
        dialog.bModCandClick();
    } else {
        dialog.bModListaClick();
    }
    if (runner.HasPendingScripts()) {
        throw std::runtime_error("the edit dialog never showed");
    }
}

// "Liste Regionali" in the lists dialog of the 2016 regional election, there "Modifica" on the
// regional list of that number, the name typed into the edit dialog, "Ok": stored and committed as
// a clerk stores it.
void RenameInTheRegionalListsDialog(app::Tdm& data, std::int64_t number, const std::string& name) {
    LocateTheElection(data, "REG");
    app::TdlgDati dialog(data);
    platform::ui::ScriptedDialogRunner runner;
    const platform::ui::ScopedDialogRunnerOverride runnerOverride(runner);
    runner.Then([&](QDialog& d) {
        if (!data.ttListaReg.Locate({"NUMERO"}, {Value::Integer(number)})) {
            throw std::runtime_error("no regional list of that number");
        }
        runner.Then(TypeAndConfirm(0, name));
        dynamic_cast<app::TdlgListaReg&>(d).bEditClick();
    });
    dialog.bListeRegClick();
    if (runner.HasPendingScripts()) {
        throw std::runtime_error("the edit dialog never showed");
    }
}

// "Nuova" in the lists dialog of the 2016 municipal election, or in its regional lists for a
// place "R.3"; that number and the name typed, "Ok".
void AddInTheListsDialog(app::Tdm& data, const std::string& place, const std::string& name) {
    LocateTheElection(data);
    app::TdlgDati dialog(data);
    const bool regional = place.rfind("R.", 0) == 0;
    const int number = std::stoi(regional ? place.substr(2) : place);
    platform::ui::ScriptedDialogRunner runner;
    const platform::ui::ScopedDialogRunnerOverride runnerOverride(runner);
    const platform::ui::ScriptedDialogRunner::Script add = TypeAndConfirm(number, name);
    if (regional) {
        runner.Then([&runner, &add](QDialog& d) {
            runner.Then(add);
            dynamic_cast<app::TdlgListaReg&>(d).bNuovaClick();
        });
        dialog.bListeRegClick();
    } else {
        runner.Then(add);
        dialog.bNuovaListaClick();
    }
    if (runner.HasPendingScripts()) {
        throw std::runtime_error("the edit dialog never showed");
    }
}

// "Modifica" on the list with that number and the name typed: the row stays held by this desk
// until the end of the input, when "Annulla" drops the edit.
void HoldInTheListsDialog(app::Tdm& data, const std::string& place, const std::string& name) {
    LocateTheElection(data);
    app::TdlgDati dialog(data);
    if (!data.ttListe.Locate({"NUMERO"}, {Value::Integer(std::stoll(place))})) {
        throw std::runtime_error("no row at that place");
    }
    platform::ui::ScriptedDialogRunner runner;
    const platform::ui::ScopedDialogRunnerOverride runnerOverride(runner);
    runner.Then([&name](QDialog& d) {
        Type(d, 0, name);
        std::cout << "EDITING" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        dynamic_cast<app::TdlgElementi&>(d).btnAnnulla()->click();
    });
    dialog.bModListaClick();
    if (runner.HasPendingScripts()) {
        throw std::runtime_error("the edit dialog never showed");
    }
}

// The commands on the lists dialog; what is printed once it ran: the command's word, or "REFUSED"
// and the first message the dialog showed.
std::string RunListsCommand(app::Tdm& data, platform::ui::ScriptedPrompter& prompter, const std::string& mode,
                            const std::string& place, const std::string& name) {
    std::string done = "RENAMED";
    if (mode == "add") {
        AddInTheListsDialog(data, place, name);
        done = "ADDED";
    } else if (mode == "hold") {
        HoldInTheListsDialog(data, place, name);
        done = "CANCELLED";
    } else if (mode == "rename-regional") {
        RenameInTheRegionalListsDialog(data, std::stoll(place), name);
    } else {
        RenameInTheListsDialog(data, ParsePlace(place), name);
    }
    if (prompter.Messages().empty()) {
        return done;
    }
    return "REFUSED " + prompter.Texts().front().simplified().toStdString();
}

// The settings a test changes, by key.
std::string* Field(const std::string& key) {
    if (key == "TEL") {
        return &app::Ente.TEL;
    }
    if (key == "FAX") {
        return &app::Ente.FAX;
    }
    if (key == "EMAIL") {
        return &app::Ente.EMAIL;
    }
    if (key == "CITTA") {
        return &app::Ente.CITTA;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: selvanto-instance-peer PROGRAM_DIR save|atexit KEY=VALUE\n";
        return 2;
    }
    const std::string mode = argv[2];
    const std::string change = argv[3];
    const auto equals = change.find('=');
    std::string* field = equals == std::string::npos ? nullptr : Field(change.substr(0, equals));
    const bool listsCommand =
        (mode == "rename" || mode == "rename-regional" || mode == "add" || mode == "hold") &&
        equals != std::string::npos;
    if (!listsCommand && (field == nullptr || (mode != "save" && mode != "atexit"))) {
        std::cerr << "selvanto-instance-peer: unknown mode or key\n";
        return 2;
    }
    // The dialogs are never shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QApplication application(argc, argv);
    platform::db::testing::LoadTestClient();
    // As the program sets it at start: a new list takes its election's key.
    platform::db::SetCopyMasterValuesToNewDetailRows(true);
    platform::ui::ScriptedPrompter prompter;
    try {
        app::Tdm data(argv[1], prompter);
        data.DataModuleCreate();
        if (listsCommand) {
            std::cout << RunListsCommand(data, prompter, mode, change.substr(0, equals),
                                         change.substr(equals + 1))
                      << std::endl;
        } else if (mode == "save") {
            *field = change.substr(equals + 1);
            data.SaveSettings();
            std::cout << "SAVED" << std::endl;
        } else {
            *field = change.substr(equals + 1);
            std::cout << "READY" << std::endl;
        }
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        data.DataModuleDestroy();
        std::cout << "CLOSED" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::string what = e.what();
        for (char& c : what) {
            c = c == '\n' ? '|' : c;  // one line for the test's reader
        }
        std::cout << "ERROR " << what << std::endl;
        return 1;
    }
}

/*
 * Composes the Italian message shown when the program cannot start. StartFailureText picks a text
 * for the step that failed, naming the database under the program folder or the upgrade script,
 * and appends the exception's text as the technical detail. Every step without its own wording,
 * and a schema upgrade with no script named, gets the generic message about a database that does
 * not answer.
 */
#include "app/start_failure.h"

#include "app/version.h"

namespace app {
namespace {

// Paths are normalised before display, so "/opt/app/./data/../PELORIX.FDB" shows as
// "/opt/app/PELORIX.FDB".
QString Path(const std::filesystem::path& p) {
    return QString::fromStdString(p.lexically_normal().string());
}

QString DatabaseText(const std::filesystem::path& database) {
    std::error_code ec;
    // The error_code form does not throw; if the check itself fails, exists reports false and the
    // "does not exist" text is chosen.
    if (!std::filesystem::exists(database, ec)) {
        return QString::fromUtf8(
                   "Il programma non può avviarsi: il database %1 non esiste.\n\n"
                   "Cosa fare: alla prima installazione eseguire ./run.sh, che crea un database nuovo; "
                   "se i dati c'erano, ripristinare nella cartella dati la copia di PELORIX.FDB "
                   "dell'ultimo backup.")
            .arg(Path(database));
    }
    return QString::fromUtf8(
               "Il programma non può avviarsi: il database %1 non si apre.\n\n"
               "Cosa fare: verificare che il file e la cartella dati siano leggibili e scrivibili "
               "dall'utente che avvia il programma e che nessun altro programma tenga il file aperto "
               "(per esempio isql-fb avviato senza la variabile FIREBIRD impostata sulla cartella del "
               "programma). Se il file è danneggiato, ripristinare la copia dell'ultimo backup.")
        .arg(Path(database));
}

QString StepText(StartStep step, const std::filesystem::path& programDir, const std::string& script) {
    // The database path is rebuilt from the program folder here, so every message names the same
    // file.
    const std::filesystem::path database = programDir / kDatabaseRelativePath;
    switch (step) {
        case StartStep::ClientLibrary:
            return QString::fromUtf8(
                "Il programma non può avviarsi: manca la libreria di accesso al database Firebird "
                "(libfbclient).\n\n"
                "Cosa fare: eseguire ./run.sh, che installa i pacchetti necessari, oppure installare "
                "il pacchetto libfbclient2 con apt-get.");
        case StartStep::OpenDatabase:
            return DatabaseText(database);
        case StartStep::UpgradeSchema:
            // An empty script means the upgrade failed outside any script; it falls through to the
            // generic text.
            if (!script.empty()) {
                return QString::fromUtf8(
                           "Il programma non può avviarsi: l'aggiornamento del database con lo script %1 "
                           "non è riuscito.\n\n"
                           "Cosa fare: correggere o sostituire lo script e riavviare il programma (gli "
                           "script già completati non vengono ripetuti), oppure ripristinare il database "
                           "dall'ultimo backup.")
                    .arg(Path(script));
            }
            break;
        case StartStep::LoadSettings:
            return QString::fromUtf8(
                       "Il programma non può avviarsi: le impostazioni dell'Ente salvate nel database %1 "
                       "non sono valide.\n\n"
                       "Cosa fare: correggere il valore indicato nella tabella IMPOSTAZIONI oppure "
                       "ripristinare il database dall'ultimo backup.")
                .arg(Path(database));
        // These steps have no wording of their own and take the generic text below.
        case StartStep::RenameContexts:
        case StartStep::OpenDataSets:
        case StartStep::Done:
            break;
    }
    return QString::fromUtf8(
               "Il programma non può avviarsi: il database %1 non ha la forma attesa o non risponde.\n\n"
               "Cosa fare: riavviare il programma; se il messaggio si ripete, ripristinare la copia di "
               "PELORIX.FDB dell'ultimo backup.")
        .arg(Path(database));
}

}  // namespace

QString StartFailureText(StartStep step, const std::filesystem::path& programDir, const std::string& script,
                         const std::exception& failure) {
    // The detail is read as UTF-8 whatever the exception; it is placed after a blank line under
    // the step's advice.
    return StepText(step, programDir, script) + QString::fromUtf8("\n\nDettaglio tecnico: ") +
           QString::fromUtf8(failure.what());
}

}  // namespace app

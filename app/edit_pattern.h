#pragma once

// The program's one way of reporting a failed database write: classify the failure and tell the
// user that nothing was stored. It never retries or hides a failure.

#include <QString>
#include <exception>
#include <string>

#include "platform/db/buffered_dataset.h"

namespace app {

class Tdm;

// Why a write to the database failed, as far as the user can act on it.
enum class FailureKind {
    DuplicateNumber,  // a list number that another list of the election already has
    HeldByOther,      // another connection holds the row
    TooLong,          // a text longer than its column
    ConnectionLost,   // the database connection is gone
    RowGone,          // the row (or the one it belongs to) was deleted by another connection
    Other,
};
FailureKind ClassifyFailure(const std::exception& e);
// The message that tells the user what went wrong and that nothing was stored.
QString FailureText(const std::exception& e);
// What a write that met another desk's uncommitted change of the same rows says, wherever it
// happens: another desk is changing the same lists and nothing was changed; the engine's text
// (UTF-8) follows only as a detail.
QString OtherDeskChangingText(const std::string& engineText);
// Shows FailureText (a repeated number as a notice, anything else as a refusal).
void ReportFailure(Tdm& dm, const std::exception& e);

// The shared edit pattern. Every unit of work of the program ends where it starts: a confirmed
// edit commits, a cancelled or failed one rolls back, a confirmed deletion commits at once. So
// the retaining rollback that ends a cancelled edit only ever undoes that edit.

// Every unit of work ends with the election's lists, candidates and regional lists read again, so
// that the grids show the rows as stored now, never rows of two moments (another desk stores
// too); a row that goes on being edited stays as typed.

// Ends an edit the user confirmed: posts the row and commits (retaining). When either fails, the
// user is told the real cause and the edit is dropped. True when the row was stored.
bool ConfirmEdit(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField);
// How a confirmed edit of a numbered row ended.
enum class EditEnd {
    Stored,
    NumberTaken,  // the row is still in edit or insert mode, as typed: the user corrects or cancels
    Dropped,      // the user has been told why
};
// ConfirmEdit for a row with a list number: a number another row already holds is said and leaves
// the row as typed among the rows read again, so that the user goes back to it; any other failure
// drops the edit.
EditEnd ConfirmNumberedEdit(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField);
// Ends an edit the user cancelled: cancels the row, rolls back (retaining) and reads the dataset
// again, staying on the same row while it exists.
void DropEdit(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField);
// Reads the dataset again, so that it shows what the database holds now (committed by any
// connection), staying on the same row while it exists.
void ReadAgain(platform::db::BufferedDataset& dataset, const std::string& keyField);
// Reads the election's lists, candidates and regional lists again (Tdm::RereadElectionData); a
// failure is said, with what follows from it (when not empty) after the cause, and gives false.
bool ReadElectionDataAgain(Tdm& dm, const QString& consequence);
// Reads the list the user made current again (Tdm::RereadChosenList); a failure is said and gives
// false.
bool ReadChosenListAgain(Tdm& dm);
// Asks the question and, on OK, deletes the current row and commits at once. False when the
// user declined, or the deletion failed (the user has been told why).
bool DeleteCurrentRow(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField,
                      const QString& question);

// "select max(NUMERO) from TABLE where (COLUMN = :par1)" + 1: the next free order number after
// the highest one (1 when there is none).
int NextNumber(Tdm& dm, const char* table, const char* column, std::int64_t id);

}  // namespace app

#pragma once

// Storing what an import read: the replacement of an election's lists, candidates and regional
// lists inside a savepoint of the shared transaction, all or nothing. Reads no document.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/import/lists_document.h"

namespace app {

class Tdm;

// Deletes the election's candidates and lists (its regional lists stay).
void DeleteElectionLists(Tdm& dm, std::int64_t electionId);
// Appends the lists with their candidates to the election.
void StoreElectionLists(Tdm& dm, std::int64_t electionId, const std::vector<import::ImportedList>& lists);
// Replaces the election's regional lists.
void ImportRegionalLists(Tdm& dm, std::int64_t electionId, const std::vector<import::ImportedList>& lists);
// The lists and candidates of the chosen area.
void ImportAreaLists(Tdm& dm, std::int64_t electionId, const import::ImportedArea& area);

// Runs the writes inside a savepoint and commits (retaining) when they all succeed; on any
// failure rolls back to the savepoint (or, when the commit itself fails, the whole transaction)
// and returns the message that says why nothing was replaced, leaving the stored rows as they
// were and nothing pending.
std::optional<QString> ReplaceAllOrNothing(Tdm& dm, const std::function<void()>& writes);
// The message of an import refused before or while storing: why, and that the lists stayed as
// they were.
QString ImportRefused(const QString& why);
// Closes and reopens the datasets of the lists, candidates and regional lists.
void ReopenListDatasets(Tdm& dm);

}  // namespace app

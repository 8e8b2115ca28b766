/*
 * Writes imported lists and candidates to the database through parameterized queries made by
 * Tdm::NewQuery. ReplaceAllOrNothing runs the caller's writes between a savepoint and its release,
 * then commits while keeping the transaction open. Any exception is turned into an Italian message
 * instead of being thrown, after rolling back what the writes did. ReopenListDatasets then
 * refreshes the datasets that show the lists.
 */
#include "app/import_store.h"

#include "app/datamodule.h"
#include "app/edit_pattern.h"
#include "platform/db/query.h"

namespace app {

using platform::db::Value;

namespace {

constexpr const char* kSavepoint = "SELVANTO_IMPORTAZIONE";

// Each statement uses a fresh query, and any exception from the engine reaches the caller
// unchanged.
void Exec(Tdm& dm, const std::string& sql, const std::vector<std::pair<std::string, Value>>& params = {}) {
    auto q = dm.NewQuery();
    q->SetSQL(sql);
    for (const auto& [name, value] : params) {
        q->SetParam(name, value);
    }
    q->ExecSQL();
}

// The list id is taken before its insert because the candidates of that list need it. Generator
// values are not transactional, so ids used by a rolled-back import are not reused.
std::int64_t NextId(Tdm& dm, const char* generator) {
    auto q = dm.NewQuery();
    q->SetSQL(std::string("select gen_id(") + generator + ", 1) from RDB$DATABASE");
    q->Open();
    const std::int64_t id = q->FieldAt(0).AsInteger();
    q->Close();
    return id;
}

Value Text(const std::string& s) {
    return Value::String(s);
}

// Why the replacement failed: another desk changing the same rows, or the engine's text.
QString Refusal(FailureKind kind, const std::string& failure) {
    return kind == FailureKind::HeldByOther ? OtherDeskChangingText(failure)
                                            : ImportRefused(QString::fromStdString(failure));
}

// The savepoint is gone once released: a commit that fails then rolls the whole transaction
// back, so that nothing of the replacement stays pending for a later commit.
std::optional<QString> CommitOrRollBack(Tdm& dm) {
    try {
        dm.Transaction1.CommitRetaining();
        return std::nullopt;
    } catch (const std::exception& e) {
        std::string failure = e.what();
        try {
            dm.Transaction1.RollbackRetaining();
        } catch (const std::exception& again) {
            failure += std::string("\n") + again.what();
        }
        return Refusal(ClassifyFailure(e), failure);
    }
}

}  // namespace

void DeleteElectionLists(Tdm& dm, std::int64_t electionId) {
    // Candidates go first: their subquery finds them through LISTE, which would hold no rows for
    // the election once the lists were deleted.
    Exec(dm, "delete from CANDIDATI where LISTE_ID in (select LISTE_ID from LISTE where ELEZIONE_ID = :id)",
         {{"id", Value::Integer(electionId)}});
    Exec(dm, "delete from LISTE where ELEZIONE_ID = :id", {{"id", Value::Integer(electionId)}});
}

void StoreElectionLists(Tdm& dm, std::int64_t electionId, const std::vector<import::ImportedList>& lists) {
    for (const import::ImportedList& list : lists) {
        const std::int64_t listId = NextId(dm, "GEN_LISTE_ID");
        Exec(dm,
             "insert into LISTE (LISTE_ID, ELEZIONE_ID, NUMERO, NOME, SINDACO) values (:lid, :eid, :num, "
             ":nome, "
             ":sindaco)",
             {{"lid", Value::Integer(listId)},
              {"eid", Value::Integer(electionId)},
              {"num", Value::Integer(list.numero)},
              {"nome", Text(list.nome)},
              {"sindaco", list.sindaco ? Text(*list.sindaco) : Value()}});
        for (const import::ImportedCandidate& c : list.candidati) {
            Exec(
                dm,
                "insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values "
                "(gen_id(GEN_CANDIDATI_ID, 1), "
                ":lid, :num, :nome)",
                {{"lid", Value::Integer(listId)}, {"num", Value::Integer(c.numero)}, {"nome", Text(c.nome)}});
        }
    }
}

void ImportRegionalLists(Tdm& dm, std::int64_t electionId, const std::vector<import::ImportedList>& lists) {
    // The regional lists of the election are replaced: all are deleted before the new ones are
    // inserted.
    Exec(dm, "delete from LISTAREG where ELEZIONE_ID = :id", {{"id", Value::Integer(electionId)}});
    for (const import::ImportedList& list : lists) {
        Exec(dm,
             "insert into LISTAREG (LISTAREG_ID, ELEZIONE_ID, NUMERO, NOME) values (gen_id(GEN_LISTAREG_ID, "
             "1), "
             ":eid, :num, :nome)",
             {{"eid", Value::Integer(electionId)},
              {"num", Value::Integer(list.numero)},
              {"nome", Text(list.nome)}});
    }
}

void ImportAreaLists(Tdm& dm, std::int64_t electionId, const import::ImportedArea& area) {
    // Area lists are added with no deletion here, so the caller decides what is cleared first.
    StoreElectionLists(dm, electionId, area.liste);
}

QString ImportRefused(const QString& why) {
    return QString::fromUtf8("Importazione annullata: %1\nLe liste non sono state modificate.").arg(why);
}

std::optional<QString> ReplaceAllOrNothing(Tdm& dm, const std::function<void()>& writes) {
    try {
        Exec(dm, std::string("savepoint ") + kSavepoint);
    } catch (const std::exception& e) {
        // A savepoint that cannot be set ends the call before any write.
        return Refusal(ClassifyFailure(e), e.what());
    }
    try {
        writes();
        Exec(dm, std::string("release savepoint ") + kSavepoint);
    } catch (const std::exception& e) {
        std::string failure = e.what();
        try {
            // Rolling back to the savepoint undoes only these writes, and the failure of that
            // rollback is appended to the message.
            Exec(dm, std::string("rollback to savepoint ") + kSavepoint);
        } catch (const std::exception& again) {
            failure += std::string("\n") + again.what();
        }
        return Refusal(ClassifyFailure(e), failure);
    }
    // The commit comes only after the savepoint is released.
    return CommitOrRollBack(dm);
}

void ReopenListDatasets(Tdm& dm) {
    // All three datasets are closed before any is reopened.
    for (platform::db::BufferedDataset* ds : {&dm.ttCandidati, &dm.ttListe, &dm.ttListaReg}) {
        ds->Close();
    }
    for (platform::db::BufferedDataset* ds : {&dm.ttListe, &dm.ttCandidati, &dm.ttListaReg}) {
        ds->Open();
    }
}

}  // namespace app

/*
 * Tests ReadWorkbookLists from the outside: the example workbook shipped in the repository must
 * read whole, with both lists, the mayor, the candidates and no empty candidate name. Paths that
 * are missing, a directory, or a short file that is not BIFF must each give the status the import
 * dialog turns into its message.
 */
#include "app/import/workbook_lists.h"

#include <gtest/gtest.h>

#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace app::import {
namespace {

// The example workbook shipped beside the program, written by LibreOffice Calc.
TEST(WorkbookLists, ReadsTheShippedExample) {
    // RepositoryPath resolves against the source tree, so the test reads the same workbook that is
    // shipped with the program.
    const WorkbookReadResult r =
        ReadWorkbookLists(testsupport::RepositoryPath("doc/specxls/esempio_liste.xls").string());
    ASSERT_EQ(r.status, WorkbookReadStatus::Read) << r.error;
    ASSERT_EQ(r.liste.size(), 2u);
    EXPECT_EQ(r.liste[0].numero, 1);
    EXPECT_EQ(r.liste[0].nome, "LISTA CIVICA PER IL PAESE");
    EXPECT_EQ(r.liste[0].sindaco.value_or("<none>"), "MARIO ROSSI");
    ASSERT_EQ(r.liste[0].candidati.size(), 3u);
    EXPECT_EQ(r.liste[0].candidati[1].numero, 2);
    EXPECT_EQ(r.liste[0].candidati[1].nome, "VERDI NICCOL\xD2");
    // The expected names end in a single byte above ASCII, so names come back as one byte per
    // letter and not as UTF-8.
    EXPECT_EQ(r.liste[1].nome, "INSIEME PER FORL\xCC");
    EXPECT_TRUE(r.nullCandidateLists.empty());
}

TEST(WorkbookLists, SaysWhetherTheFileIsMissingOrNoWorkbook) {
    testsupport::ScopedTempDir dir("selvanto-workbook");
    EXPECT_EQ(ReadWorkbookLists((dir.path() / "manca.xls").string()).status, WorkbookReadStatus::NotFound);
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.path() / "finto.xls", "PK\x03\x04 not a BIFF workbook"));
    EXPECT_EQ(ReadWorkbookLists((dir.path() / "finto.xls").string()).status, WorkbookReadStatus::Unreadable);
    // A directory reads as NotFound, not Unreadable: a path that is not a regular file counts as
    // no file.
    EXPECT_EQ(ReadWorkbookLists(dir.path().string()).status, WorkbookReadStatus::NotFound);
}

}  // namespace
}  // namespace app::import

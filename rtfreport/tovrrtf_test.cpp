// Whole runs of the report component: templates compiled and executed over in-memory
// datasets, the block commands' nesting errors, the run operations and their outcome.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dataset/memory_dataset.h"
#include "rtfreport/ovrrtf.h"
#include "testsupport/output_links.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace rtf {
namespace {

using platform::FieldType;
using platform::MemoryDataset;

// The value writers put the language word before each value; the tables leave it out.
std::string Plain(std::string text) {
    const std::string lang = "\\lang0 ";
    for (auto at = text.find(lang); at != std::string::npos; at = text.find(lang, at)) {
        text.erase(at, lang.size());
    }
    return text;
}

using testsupport::ReadFileBytes;

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Report {
    TTovrRTF r;
    MemoryDataset lists{"TTLISTE", {{"NUM", FieldType::Integer}, {"NAME", FieldType::String, 40}}};
    MemoryDataset cands{"TTCANDIDATI", {{"LISTA", FieldType::Integer}, {"NOME", FieldType::String, 40}}};

    Report() {
        lists.AppendRow({std::int64_t{1}, std::string("a")});
        lists.AppendRow({std::int64_t{2}, std::string("b")});
        lists.AppendRow({std::int64_t{3}, std::string("c")});
        lists.Open();
        cands.AppendRow({std::int64_t{1}, std::string("x")});
        cands.AppendRow({std::int64_t{1}, std::string("y")});
        cands.AppendRow({std::int64_t{3}, std::string("z")});
        cands.Open();
        r.SetDisableControls(false);
    }

    std::string Run(const std::string& body) {
        r.SetTemplateBytes("{\\rtf1 " + body + "}");
        MemoryStream out;
        r.RunToStream({&lists, &cands}, out);
        return Plain(out.Data());
    }

    std::string ErrorOf(const std::string& body) {
        try {
            Run(body);
        } catch (const Exception& e) {
            return e.what();
        }
        return "(no error)";
    }
};

struct Case {
    const char* body;
    const char* expected;
};

TEST(ReportRun, BlocksOverDatasets) {
    const Case cases[] = {
        {"[\\\\SCAN(A)\\\\<\\\\A.NAME\\\\>\\\\ENDSCAN\\\\]", "{\\rtf1 [<a><b><c>]}"},
        {"\\\\SCAN(a)\\\\\\\\A:NAME\\\\\\\\ENDSCAN\\\\", "{\\rtf1 abc}"},
        {"\\\\SCAN(A)\\\\H\\\\SCANENTRY\\\\<\\\\A.NAME\\\\>\\\\SCANFOOTER\\\\F\\\\ENDSCAN\\\\.",
         "{\\rtf1 H<a><b><c>F.}"},
        {"\\\\SCAN(A), page\\\\\\\\A.NAME\\\\\\\\ENDSCAN\\\\", "{\\rtf1 a\\page b\\page c}"},
        {"\\\\SCAN(A)\\\\{\\b \\\\A.NAME\\\\\\\\ENDSCAN\\\\}", "{\\rtf1 {\\b a}{\\b b}{\\b c}}"},
        {"\\\\A.(1)\\\\/\\\\A.(99)\\\\", "{\\rtf1 a/\\\\A.(99)\\\\}"},
        {"\\\\A.NOPE\\\\|\\\\NOVAR\\\\", "{\\rtf1 \\\\A.NOPE\\\\|\\\\NOVAR\\\\}"},
        {"\\\\SCAN(A), SUM(A.NUM, TOT)\\\\\\\\ENDSCAN\\\\=\\\\TOT\\\\", "{\\rtf1 =6}"},
        {"\\\\SCAN(A), while(A.NUM<3)\\\\\\\\A.NAME\\\\\\\\ENDSCAN\\\\", "{\\rtf1 ab}"},
        // Escaped braces are text: no group to balance between the repetitions.
        {"\\\\SCAN(A)\\\\\\{\\\\A.NAME\\\\\\\\ENDSCAN\\\\\\}", "{\\rtf1 \\{a\\{b\\{c\\}}"},
        {"\\\\SCAN(A)\\\\\\}\\\\A.NAME\\\\\\\\ENDSCAN\\\\", "{\\rtf1 \\}a\\}b\\}c}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Report rep;
        rep.r.AddNumberVariable("TOT", 0);
        rep.r.AddNumberVariable("I", 0);
        EXPECT_EQ(rep.Run(c.body), c.expected);
    }
}

TEST(ReportRun, IfChains) {
    const Case cases[] = {
        {"\\\\IF(X=1)\\\\one\\\\ELSE\\\\other\\\\ENDIF\\\\.", "{\\rtf1 one.}"},
        {"\\\\IF(X=2)\\\\one\\\\ELSIF(X=1)\\\\two\\\\ELSE\\\\three\\\\ENDIF\\\\.", "{\\rtf1 two.}"},
        {"\\\\IF(X=2)\\\\one\\\\ELSIF(X=3)\\\\two\\\\ELSE\\\\three\\\\ENDIF\\\\.", "{\\rtf1 three.}"},
        {"\\\\IF(X=2)\\\\{\\b one}\\\\ENDIF\\\\.", "{\\rtf1 .}"},
        {"\\\\IF(X=1)\\\\\\\\IF(X=2)\\\\in\\\\ELSIF(X=1)\\\\deep\\\\ENDIF\\\\!\\\\ENDIF\\\\",
         "{\\rtf1 deep!}"},
        // The inner IF's false result does not reach the outer chain's ELSE.
        {"\\\\IF(X=1)\\\\<\\\\IF(X=2)\\\\in\\\\ENDIF\\\\>\\\\ELSE\\\\other\\\\ENDIF\\\\.", "{\\rtf1 <>.}"},
        {"\\\\SCAN(A)\\\\\\\\IF(A.NUM=2)\\\\[\\\\A.NAME\\\\]\\\\ENDIF\\\\\\\\ENDSCAN\\\\", "{\\rtf1 [b]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Report rep;
        rep.r.AddNumberVariable("X", 1);
        EXPECT_EQ(rep.Run(c.body), c.expected);
    }
}

TEST(ReportRun, NestedScansFollowTheMaster) {
    Report rep;
    rep.cands.SetMasterLink(&rep.lists, {"LISTA"}, {"NUM"});
    EXPECT_EQ(rep.Run("\\\\SCAN(A)\\\\\\\\A.NAME\\\\:\\\\SCAN(B), noeof\\\\\\\\B.NOME\\\\\\\\ENDSCAN\\\\;"
                      "\\\\ENDSCAN\\\\"),
              "{\\rtf1 a:xy;b:;c:z;}");
}

// A second pass over the lists finds each list's candidates again, also when the lists come
// back onto the row they stood on (an election of one list).
TEST(ReportRun, ASecondPassFindsTheCandidatesAgain) {
    const std::string pass =
        "\\\\SCAN(A)\\\\\\\\A.NAME\\\\:\\\\SCAN(B), noeof\\\\\\\\B.NOME\\\\\\\\ENDSCAN\\\\;\\\\ENDSCAN\\\\|";
    const Case cases[] = {
        {"a", "{\\rtf1 a:xy;|a:xy;|}"},
        {"ac", "{\\rtf1 a:xy;c:z;|a:xy;c:z;|}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        MemoryDataset lists{"TTLISTE", {{"NUM", FieldType::Integer}, {"NAME", FieldType::String, 40}}};
        for (const char* name = c.body; *name != '\0'; ++name) {
            lists.AppendRow({std::int64_t{*name - 'a' + 1}, std::string(1, *name)});
        }
        Report rep;
        rep.cands.SetMasterLink(&lists, {"LISTA"}, {"NUM"});
        rep.r.SetTemplateBytes("{\\rtf1 " + pass + pass + "}");
        MemoryStream out;
        rep.r.RunToStream({&lists, &rep.cands}, out);
        EXPECT_EQ(Plain(out.Data()), c.expected);
    }
}

TEST(ReportRun, EmptyDatasetWithAndWithoutNoEof) {
    Report rep;
    MemoryDataset none{"NONE", {{"NAME", FieldType::String, 10}}};
    none.Open();
    int records = 0;
    int eofs = 0;
    rep.r.OnScanRecord = [&](TTovrScanInfo&) { ++records; };
    rep.r.OnScanEof = [&](TTovrScanInfo&) { ++eofs; };
    MemoryStream out;
    rep.r.SetTemplateBytes("{\\rtf1 [\\\\SCAN(A)\\\\<\\\\A.NAME\\\\>\\\\ENDSCAN\\\\]}");
    rep.r.RunToStream({&none}, out);
    EXPECT_EQ(Plain(out.Data()), "{\\rtf1 [< >]}");
    EXPECT_EQ(records, 1);
    EXPECT_EQ(eofs, 1);
    records = eofs = 0;
    out.Clear();
    // The passed-over body leaves a group open that the text after it closes: the brace is kept.
    rep.r.SetTemplateBytes("{\\rtf1 [\\\\SCAN(A), noeof\\\\{\\b <\\\\A.NAME\\\\>\\\\ENDSCAN\\\\}]}");
    rep.r.RunToStream({&none}, out);
    EXPECT_EQ(Plain(out.Data()), "{\\rtf1 [{}]}");
    EXPECT_EQ(records, 0);
    EXPECT_EQ(eofs, 1);
}

TEST(ReportRun, BookmarksChosenByTheHandler) {
    Report rep;
    std::vector<std::string> marks;
    rep.lists.Last();
    marks.push_back(rep.lists.GetBookmark());
    rep.lists.First();
    marks.push_back(rep.lists.GetBookmark());
    rep.r.OnScanBefore = [&](TTovrScanInfo& info) {
        info.UseBookmarks = true;
        info.Bookmarks = &marks;
    };
    EXPECT_EQ(rep.Run("\\\\SCAN(A)\\\\\\\\A.NAME\\\\\\\\ENDSCAN\\\\"), "{\\rtf1 ca}");
}

TEST(ReportRun, EndlessLoopsStopWithAnErrorNamingTheBlock) {
    Report rep;
    rep.r.MaxScanRepetitions = 1000;
    rep.r.AddNumberVariable("X", 1);
    EXPECT_EQ(rep.ErrorOf("\\\\SCAN(), while(X=1)\\\\.\\\\ENDSCAN\\\\"),
              "Scan block 1 repeated more than 1000 times, its loop never ends: SCAN(),while(X=1)");
}

// Only repetitions that bring a scan no nearer its end are bounded: a scan over more rows than
// the bound, nested or not, runs to its end; a WHILE may repeat exactly as often as the bound,
// each time it runs; a scan may come back to rows it reached as often as the bound.
TEST(ReportRun, FiniteScansAreNotBounded) {
    const Case cases[] = {
        {"\\\\SCAN(A)\\\\\\\\A.NUM\\\\\\\\ENDSCAN\\\\", "{\\rtf1 123456}"},
        {"\\\\SCAN(A)\\\\\\\\SCAN(B)\\\\.\\\\ENDSCAN\\\\\\\\ENDSCAN\\\\",
         "{\\rtf1 ....................................}"},
        {"\\\\SCAN(), while(I<5), SET(I, I+1)\\\\\\\\I\\\\\\\\ENDSCAN\\\\", "{\\rtf1 12345}"},
        // Each run of the inner WHILE is counted on its own.
        {"\\\\SCAN(A), SET(I, 0)\\\\"
         "\\\\SCAN(), while(I<3), SET(I, I+1)\\\\\\\\I\\\\\\\\ENDSCAN\\\\"
         "\\\\ENDSCAN\\\\",
         "{\\rtf1 123123123123123123}"},
        // Going back once is within the bound: the rows met again are counted, and the scan ends.
        {"\\\\SCAN(A)\\\\\\\\A.NUM\\\\"
         "\\\\IF(A.NUM=6)\\\\\\\\IF(I=0)\\\\\\\\PRIOR(A)\\\\\\\\PRIOR(A)\\\\\\\\PRIOR(A)\\\\\\\\ENDIF\\\\"
         "\\\\SET(I, 1)\\\\\\\\ENDIF\\\\"
         "\\\\ENDSCAN\\\\",
         "{\\rtf1 123456456}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        MemoryDataset rows{"ROWS", {{"NUM", FieldType::Integer}}};
        MemoryDataset more{"MORE", {{"NUM", FieldType::Integer}}};
        for (std::int64_t n = 1; n <= 6; ++n) {
            rows.AppendRow({n});
            more.AppendRow({n});
        }
        TTovrRTF r;
        r.SetDisableControls(false);
        r.MaxScanRepetitions = 4;
        r.AddNumberVariable("I", 0);
        r.SetTemplateBytes(std::string("{\\rtf1 ") + c.body + "}");
        MemoryStream out;
        r.RunToStream({&rows, &more}, out);
        EXPECT_EQ(Plain(out.Data()), c.expected);
    }
}

// A loop that never ends stops after one repetition more than the bound, with an error naming
// its own block: a WHILE nested in a finite scan; a scan whose dataset a handler keeps putting back
// on its first row or moves between two rows; a scan that goes back with FIRST or PRIOR. Reaching
// a row it reached before brings a scan no nearer its end, whichever way its dataset moved. The
// scans that move back and forth are also stopped by the default bound (seconds: a million
// conditions evaluated).
TEST(ReportRun, LoopsThatNeverEndStopAfterTheBound) {
    enum class Move { None, Rewind, Alternate };  // what the handler does at every record
    struct LoopCase {
        const char* body;
        Move move;
        bool back_and_forth;       // the dataset moves back and forth: the default bound is tried too
        int records_beyond_bound;  // records the scans stood on, less the bound, before the stop
        const char* block;
        const char* command;
    };
    const LoopCase cases[] = {
        {"\\\\SCAN(), while(X=1)\\\\.\\\\ENDSCAN\\\\", Move::None, false, 2, "1", "SCAN(),while(X=1)"},
        {"\\\\SCAN(A)\\\\\\\\SCAN(), while(X=1)\\\\.\\\\ENDSCAN\\\\\\\\ENDSCAN\\\\", Move::None, false, 3,
         "2", "SCAN(),while(X=1)"},
        {"\\\\SCAN(A)\\\\\\\\A.NAME\\\\\\\\ENDSCAN\\\\", Move::Rewind, false, 2, "1", "SCAN(A)"},
        {"\\\\SCAN(A)\\\\\\\\A.NAME\\\\\\\\ENDSCAN\\\\", Move::Alternate, true, 3, "1", "SCAN(A)"},
        {"\\\\SCAN(A)\\\\\\\\A.NUM\\\\\\\\IF(A.NUM=3)\\\\\\\\FIRST(A)\\\\\\\\ENDIF\\\\\\\\ENDSCAN\\\\",
         Move::None, true, 4, "1", "SCAN(A)"},
        {"\\\\SCAN(A)\\\\\\\\A.NUM\\\\\\\\IF(A.NUM=3)\\\\\\\\PRIOR(A)\\\\\\\\PRIOR(A)"
         "\\\\\\\\ENDIF\\\\\\\\ENDSCAN\\\\",
         Move::None, true, 4, "1", "SCAN(A)"},
    };
    struct Bound {
        std::int64_t value;
        const char* text;
    };
    const Bound bounds[] = {{4, "4"}, {kMaxScanRepetitions, "1000000"}};
    for (const Bound& bound : bounds) {
        for (const LoopCase& c : cases) {
            if (bound.value == kMaxScanRepetitions && !c.back_and_forth) {
                continue;
            }
            SCOPED_TRACE(std::string(c.body) + " bound " + bound.text);
            Report rep;
            rep.r.MaxScanRepetitions = bound.value;
            rep.r.AddNumberVariable("X", 1);
            std::int64_t records = 0;
            rep.r.OnScanRecord = [&](TTovrScanInfo& info) {
                // A loop the engine did not stop is ended here, so that the case fails instead of hanging.
                if (++records > bound.value + 100) {
                    throw Exception("not stopped after " + std::to_string(records) + " records");
                }
                if (c.move != Move::None) {
                    info.DataSet->First();
                }
                if (c.move == Move::Alternate && records % 2 == 0) {
                    info.DataSet->Next();
                }
            };
            EXPECT_EQ(rep.ErrorOf(c.body), std::string("Scan block ") + c.block + " repeated more than " +
                                               bound.text + " times, its loop never ends: " + c.command);
            EXPECT_EQ(records, bound.value + c.records_beyond_bound);
        }
    }
}

TEST(ReportRun, CommandErrors) {
    const Case cases[] = {
        {"\\\\SCAN(C)\\\\\\\\ENDSCAN\\\\", "Scan Alias not found: C"},
        {"\\\\SCAN(A, page)\\\\\\\\ENDSCAN\\\\", "Scan Alias not found: A,page"},
        {"\\\\SCAN()\\\\\\\\ENDSCAN\\\\",
         "Either \"scan\" with DataSet or \"while\" function must be present in command SCAN()"},
        {"\\\\SCAN(A), while(1=1), while(2=2)\\\\\\\\ENDSCAN\\\\",
         "More than one \"while\" function is not allowed in command SCAN(A),while(1=1),while(2=2)"},
        {"\\\\SCAN(A), SUM(A.NUM, 5)\\\\\\\\ENDSCAN\\\\",
         "Illegal function use: 5 - report variable expected as second argument in expression SUM(A.NUM,5)"},
        {"\\\\SCAN(A), SUM(A.NUM, TOT, ALL)\\\\\\\\ENDSCAN\\\\",
         "Illegal function use: ALL - symbol \")\" or keyword \"NORESET\" expected as third argument in "
         "expression SUM(A.NUM,TOT,ALL)"},
        {"\\\\SCAN(A)\\\\\\\\SCANFOOTER\\\\\\\\SCANENTRY\\\\\\\\ENDSCAN\\\\",
         "Error: Scanentry not allowed after scanfooter: SCANENTRY"},
        {"\\\\SCAN(A)\\\\\\\\SCANFOOTER\\\\\\\\SCANFOOTER\\\\\\\\ENDSCAN\\\\",
         "Error: Scanfooter already exists for scan block: SCANFOOTER"},
        {"\\\\SCAN(A)\\\\\\\\IF(1=1)\\\\\\\\ENDSCAN\\\\", "Error: Endscan is not expected: ENDSCAN"},
        {"\\\\SCAN(A)\\\\\\\\ENDIF\\\\", "Error: \"endif\" is not expected: ENDIF"},
        {"\\\\IF(1=1)\\\\\\\\ELSE\\\\\\\\ELSE\\\\\\\\ENDIF\\\\", "Error: \"else\" is not expected: ELSE"},
        {"\\\\IF(1=1)\\\\\\\\ELSE\\\\\\\\ELSIF(1=2)\\\\\\\\ENDIF\\\\",
         "Error: \"elseif\" is not expected: ELSIF(1=2)"},
        {"\\\\ENDSCAN\\\\", "Error: Endscan must be after scan: ENDSCAN"},
        {"\\\\SCAN(A)\\\\", "Nesting error - endscan expected, but end of document found"},
        {"\\\\IF(1=1)\\\\\\\\ELSIF(1=2)\\\\", "Endif expected, but end of document found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Report rep;
        rep.r.AddNumberVariable("TOT", 0);
        EXPECT_EQ(rep.ErrorOf(c.body), c.expected);
    }
}

// The default character set is written as the ANSI one, which LibreOffice reads as
// Windows-1252; any other set is written as it is.
TEST(ReportRun, FontCharsets) {
    for (const int charset : {1, 0, 238}) {
        SCOPED_TRACE(charset);
        Report rep;
        rep.r.Charset = static_cast<std::uint8_t>(charset);
        rep.r.SetTemplateBytes("{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}x}");
        MemoryStream out;
        rep.r.RunToStream({}, out);
        EXPECT_EQ(out.Data(), "{\\rtf1{\\fonttbl{\\f0\\fcharset" +
                                  std::to_string(charset == 1 ? 0 : charset) + " Symbol;}}x}");
    }
}

TEST(ReportRun, TablesOfTheTemplateAreRewrittenInPlace) {
    Report rep;
    rep.r.SetTemplateBytes(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\info{\\title T}}x}");
    MemoryStream out;
    rep.r.RunToStream({}, out);
    EXPECT_EQ(out.Data(), "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}x}");
}

// ---- The run operations

struct FileRun : Report {
    testsupport::ScopedTempDir temp{"rtfreport-run"};
    std::filesystem::path in = temp.path() / "report.rtf";
    std::filesystem::path out = temp.path() / "liste_candidati.rtf";

    FileRun() {
        r.SetInFile(in.string());
        r.SetOutFile(out.string());
    }
};

TEST(ReportComponent, RunToFileAndItsOutcome) {
    FileRun f;
    EXPECT_FALSE(f.r.RunSucceeded);
    EXPECT_EQ(f.r.LastErrorMessage, "No errors.");
    WriteFile(f.in, "{\\rtf1 \\\\SCAN(A)\\\\\\\\A.NAME\\\\\\\\ENDSCAN\\\\}");
    int finished = 0;
    f.r.OnFinished = [&](TTovrBaseReport&) { ++finished; };
    f.r.RunToFile({&f.lists});
    EXPECT_TRUE(f.r.RunSucceeded);
    EXPECT_EQ(f.r.LastErrorMessage, "No errors.");
    EXPECT_EQ(Plain(ReadFileBytes(f.out)), "{\\rtf1 abc}");
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(f.r.Scans(), nullptr);
    // Nothing but the result is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.temp.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(ReportComponent, NotRtfLeavesTheOldResult) {
    FileRun f;
    WriteFile(f.in, "plain text");
    WriteFile(f.out, "old");
    EXPECT_THROW(f.r.RunToFile({&f.lists}), EBadRtfFormat);
    EXPECT_FALSE(f.r.RunSucceeded);
    EXPECT_EQ(f.r.LastErrorMessage, "Template is not RTF file.");
    EXPECT_EQ(ReadFileBytes(f.out), "old");
}

TEST(ReportComponent, FailedRunLeavesNoPartialResult) {
    FileRun f;
    WriteFile(f.in, "{\\rtf1 \\\\SCAN(A)\\\\\\\\A.NAME\\\\\\\\ENDSCAN\\\\ \\\\UPPER(1)\\\\}");
    WriteFile(f.out, "old");
    EXPECT_THROW(f.r.RunToFile({&f.lists}), Exception);
    EXPECT_FALSE(f.r.RunSucceeded);
    EXPECT_FALSE(std::filesystem::exists(f.out));
    EXPECT_TRUE(std::filesystem::is_empty(f.temp.path()) ||
                std::distance(std::filesystem::directory_iterator(f.temp.path()),
                              std::filesystem::directory_iterator()) == 1);
}

// An OutFile that is a symbolic link: the link stays and the file it names (made when the link
// dangles) gets the result.
TEST(ReportComponent, AnOutFileThatIsALinkWritesTheFileItNames) {
    FileRun f;
    WriteFile(f.in, "{\\rtf1 \\\\SCAN(A)\\\\\\\\A.NAME\\\\\\\\ENDSCAN\\\\}");
    for (const testsupport::OutputLink& output : testsupport::MakeOutputLinks(f.temp.path() / "links")) {
        SCOPED_TRACE(output.kind);
        f.r.SetOutFile(output.link.string());
        f.r.RunToFile({&f.lists});
        EXPECT_TRUE(f.r.RunSucceeded) << f.r.LastErrorMessage;
        EXPECT_EQ(Plain(ReadFileBytes(output.file)), "{\\rtf1 abc}");
        testsupport::ExpectLinkKeptAndNothingLeft(output);
    }
}

// A result that cannot be written is refused under the name the caller gave, whatever stands
// in the way; nothing in the way is removed and nothing half-written stays behind.
TEST(ReportComponent, AnOutFileThatCannotBeWrittenIsNamedAsGiven) {
    enum class InTheWay { MissingFolder, EmptyFolder, FullFolder, Pipe, FolderMadeDuringTheRun };
    struct OutCase {
        InTheWay way;
        const char* reason;
    };
    const OutCase cases[] = {
        {InTheWay::MissingFolder, "No such file or directory"},
        {InTheWay::EmptyFolder, "Is a directory"},
        {InTheWay::FullFolder, "Is a directory"},
        {InTheWay::Pipe, "Not a regular file"},
        {InTheWay::FolderMadeDuringTheRun, "Is a directory"},
    };
    for (const OutCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        FileRun f;
        WriteFile(f.in, "{\\rtf1 \\\\SCAN(A)\\\\\\\\A.NAME\\\\\\\\ENDSCAN\\\\}");
        std::filesystem::path out = f.out;
        switch (c.way) {
            case InTheWay::MissingFolder:
                out = f.temp.path() / "missing" / "result.rtf";
                break;
            case InTheWay::EmptyFolder:
                std::filesystem::create_directory(out);
                break;
            case InTheWay::FullFolder:
                std::filesystem::create_directory(out);
                WriteFile(out / "kept.txt", "kept");
                break;
            case InTheWay::Pipe:
                ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
                break;
            case InTheWay::FolderMadeDuringTheRun:
                f.r.OnScanRecord = [&](TTovrScanInfo&) { std::filesystem::create_directories(out); };
                break;
        }
        f.r.SetOutFile(out.string());
        std::string error = "(no error)";
        try {
            f.r.RunToFile({&f.lists});
        } catch (const EIOError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "Cannot create file \"" + out.string() + "\". " + c.reason);
        EXPECT_EQ(f.r.OutFile(), out.string());
        EXPECT_EQ(f.r.LastErrorMessage, error);
        if (c.way == InTheWay::FullFolder) {
            EXPECT_EQ(ReadFileBytes(out / "kept.txt"), "kept");
        } else if (c.way != InTheWay::MissingFolder) {
            EXPECT_EQ(std::filesystem::status(out).type(), c.way == InTheWay::Pipe
                                                               ? std::filesystem::file_type::fifo
                                                               : std::filesystem::file_type::directory);
        }
        for (const auto& entry : std::filesystem::directory_iterator(f.temp.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        }
    }
}

TEST(ReportComponent, RunToStreamNeverTouchesOutFile) {
    FileRun f;
    WriteFile(f.in, "{\\rtf1 x}");
    WriteFile(f.out, "old");
    MemoryStream stream;
    stream.Write("previous contents that are longer");
    f.r.RunToStream({&f.lists}, stream);
    EXPECT_EQ(ReadFileBytes(f.out), "old");
    EXPECT_EQ(stream.Data().substr(0, 9), "{\\rtf1 x}");
    EXPECT_EQ(stream.Position(), 0);
    f.r.RunToFile({&f.lists});  // stream mode is off again
    EXPECT_EQ(ReadFileBytes(f.out), "{\\rtf1 x}");
}

TEST(ReportComponent, RunAndOpenGoesThroughTheShellOpener) {
    FileRun f;
    WriteFile(f.in, "{\\rtf1 x}");
    int finished = 0;
    f.r.OnFinished = [&](TTovrBaseReport&) { ++finished; };
    std::string opened;
    f.r.ShellOpener = [&](const std::string& name, int show) {
        opened = name + "/" + std::to_string(show);
        return 42;
    };
    f.r.RunAndOpen({&f.lists}, 1);
    EXPECT_EQ(opened, f.out.string() + "/1");
    EXPECT_EQ(finished, 1);
    f.r.ShellOpener = [](const std::string&, int) { return 31; };
    try {
        f.r.RunAndOpen({&f.lists}, 1);
        ADD_FAILURE() << "no error";
    } catch (const EIOError& e) {
        EXPECT_STREQ(e.what(),
                     "Failed to open report results. Error message: There is no application associated with "
                     "the given filename extension.");
    }
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(f.r.RunSucceeded);
    EXPECT_TRUE(std::filesystem::exists(f.out));  // the report stays
    EXPECT_EQ(ShellErrorText(99), "Reason unknown.");
}

// Each way a run can end: done, failed while running, or done but its result not opened.
enum class RunEnd { Done, Failed, NotOpened };

TEST(ReportComponent, ControlsComeBackAsTheyWere) {
    for (const RunEnd end : {RunEnd::Done, RunEnd::Failed, RunEnd::NotOpened}) {
        SCOPED_TRACE(static_cast<int>(end));
        FileRun f;
        f.r.SetDisableControls(true);
        WriteFile(f.in, end == RunEnd::Failed ? "{\\rtf1 \\\\SCAN(Q)\\\\\\\\ENDSCAN\\\\}" : "{\\rtf1 x}");
        f.r.ShellOpener = [&](const std::string&, int) { return end == RunEnd::NotOpened ? 31 : 42; };
        f.cands.DisableControls();
        bool seen_disabled = false;
        f.r.OnFinished = [&](TTovrBaseReport&) { seen_disabled = f.lists.ControlsDisabled(); };
        if (end == RunEnd::Done) {
            f.r.RunAndOpen({&f.lists, &f.cands}, 1);
            EXPECT_TRUE(seen_disabled);
        } else {
            EXPECT_THROW(f.r.RunAndOpen({&f.lists, &f.cands}, 1), Exception);
        }
        EXPECT_FALSE(f.lists.ControlsDisabled());
        EXPECT_TRUE(f.cands.ControlsDisabled());
        f.cands.EnableControls();
        EXPECT_FALSE(f.cands.ControlsDisabled());
    }
}

// The shell's result is a failure up to 32 (compared unsigned) and a success above it.
TEST(ReportComponent, ShellResultsUpTo32AreFailures) {
    struct ShellCase {
        int result;
        const char* error;  // nullptr: opened
    };
    const ShellCase cases[] = {
        {0,
         "Failed to open report results. Error message: The operating system is out of memory or resources."},
        {32,
         "Failed to open report results. Error message: The specified dynamic-link library was not found."},
        {33, nullptr},
        {-1, nullptr},
    };
    for (const ShellCase& c : cases) {
        SCOPED_TRACE(c.result);
        FileRun f;
        WriteFile(f.in, "{\\rtf1 x}");
        f.r.ShellOpener = [&](const std::string&, int) { return c.result; };
        int finished = 0;
        f.r.OnFinished = [&](TTovrBaseReport&) { ++finished; };
        std::string error = "(opened)";
        try {
            f.r.RunAndOpen({&f.lists}, 1);
        } catch (const EIOError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error != nullptr ? c.error : "(opened)");
        EXPECT_EQ(finished, c.error != nullptr ? 0 : 1);
        EXPECT_EQ(f.r.RunSucceeded, c.error == nullptr);
    }
}

}  // namespace
}  // namespace rtf

namespace rtf {
namespace {

// A scan typed into a table row by LibreOffice would repeat pieces of the row (cells) inside
// one row; the template is refused with a message that says what to do instead. A scan inside
// one cell and a scan around whole rows work.
TEST(ReportRun, ScansAndTableRows) {
    const Case cases[] = {
        {"\\trowd\\cellx100\\intbl \\\\SCAN(A)\\\\\\\\A.NAME\\\\ \\\\ENDSCAN\\\\\\cell\\row",
         "{\\rtf1 \\trowd\\cellx100\\intbl a b c \\cell\\row}"},
        {"\\\\SCAN(A)\\\\\\trowd\\cellx100\\intbl \\\\A.NAME\\\\\\cell\\row\\pard \\\\ENDSCAN\\\\",
         "{\\rtf1 \\trowd\\cellx100\\intbl a\\cell\\row\\pard \\trowd\\cellx100\\intbl b\\cell\\row\\pard "
         "\\trowd\\cellx100\\intbl c\\cell\\row\\pard }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Report rep;
        EXPECT_EQ(rep.Run(c.body), c.expected);
    }
    Report rep;
    EXPECT_EQ(rep.ErrorOf("\\trowd\\cellx1\\cellx2\\intbl \\\\SCAN(A)\\\\\\\\A.NAME\\\\\\cell\\intbl "
                          "\\\\A.NUM\\\\\\\\ENDSCAN\\\\\\cell\\row"),
              "Scan block spans the cells of table row 1: put SCAN(A) in a paragraph before the table and "
              "ENDSCAN in one after it, so that whole rows repeat, or keep both in one cell");
}

TEST(ReportRun, LibreOfficeRowScanIsRefused) {
    Report rep;
    rep.r.SetTemplateBytes(ReadFileBytes(testsupport::RepositoryPath("rtfreport/testdata/lo_template.rtf")));
    MemoryStream out;
    try {
        rep.r.RunToStream({&rep.lists, &rep.cands}, out);
        ADD_FAILURE() << "no error";
    } catch (const EIllegalScanUse& e) {
        EXPECT_STREQ(e.what(),
                     "Scan block spans the cells of table row 2: put SCAN(B) in a paragraph before the table "
                     "and ENDSCAN in one after it, so that whole rows repeat, or keep both in one cell");
    }
}

}  // namespace
}  // namespace rtf

namespace rtf {
namespace {

// Datasets named with one letter are reached by that name; other single letters still reach
// datasets by position.
TEST(ReportRun, OneLetterDatasetNames) {
    MemoryDataset b{"B", {{"NAME", FieldType::String, 10}}};
    MemoryDataset x{"X", {{"NAME", FieldType::String, 10}}};
    b.AppendRow({std::string("bee")});
    x.AppendRow({std::string("ex")});
    b.Open();
    x.Open();
    TTovrRTF r;
    r.SetDisableControls(false);
    r.SetTemplateBytes("{\\rtf1 \\\\B.NAME\\\\/\\\\X.NAME\\\\/\\\\A.NAME\\\\/\\\\b.NAME\\\\}");
    MemoryStream out;
    r.RunToStream({&b, &x}, out);
    EXPECT_EQ(Plain(out.Data()), "{\\rtf1 bee/ex/bee/bee}");
}

}  // namespace
}  // namespace rtf

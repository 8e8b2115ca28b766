/*
 * Checks the engine's static tables and their lookups. Function records carry the negated
 * one-based table position as their id, and format records carry their zero-based position. Name
 * and operator lookups resolve to those ids or names, and each format record declares which result
 * types it accepts. Language names map to numbers and back, and engine exceptions derive from the
 * common Exception base.
 */
#include "rtfreport/conscom.h"

#include <gtest/gtest.h>

#include <set>

namespace rtf {
namespace {

TEST(EngineTables, FunctionIdsFollowTablePositionAndNamesAreUnique) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < TTOVRBaseFunctionIDs.size(); ++i) {
        const auto& rec = TTOVRBaseFunctionIDs[i];
        // Position 0 must carry id -1 and position 3 id -4, which matches the "var" lookup case
        // below.
        EXPECT_EQ(rec.Id, -static_cast<int>(i) - 1);
        EXPECT_LE(rec.MinArgs, rec.MaxArgs) << rec.Name;
        // std::set::insert reports false in .second when the name is already present, so a
        // repeated name fails and is streamed into the message.
        EXPECT_TRUE(names.insert(rec.Name).second) << rec.Name;
    }
    for (std::size_t i = 0; i < TTovrBaseFormatIDs.size(); ++i) {
        // Because a format id equals its index, code can index TTovrBaseFormatIDs directly with an
        // id, as the fmtid::FIMG and fmtid::FNUM uses below do.
        EXPECT_EQ(TTovrBaseFormatIDs[i].Id, static_cast<int>(i));
    }
}

TEST(EngineTables, FunctionLookupByNameAndId) {
    struct Case {
        const char* name;
        std::optional<int> id;
    };
    // Lookup ignores case and surrounding spaces, so " UPPER " resolves like "upper". An empty
    // name resolves to -22, and an unknown name yields nullopt rather than an id.
    const Case cases[] = {
        {"upper", -29},         {" UPPER ", -29},         {"Now", -42}, {"", -22},
        {"SYS_IIF_FALSE", -68}, {"NOSUCH", std::nullopt}, {"IIF", -62}, {"var", -4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindBaseFunction(c.name), c.id) << c.name;
    }

    // BaseFunctionRecord returns a pointer: a record for a known id, and null for 0 and for -69.
    EXPECT_EQ(BaseFunctionRecord(-4)->MaxArgs, 10000);
    EXPECT_EQ(BaseFunctionRecord(-42)->MinArgs, 0);
    EXPECT_EQ(BaseFunctionRecord(-42)->MaxArgs, 0);
    EXPECT_EQ(BaseFunctionRecord(0), nullptr);
    EXPECT_EQ(BaseFunctionRecord(-69), nullptr);
    EXPECT_EQ(BaseFunctionResultKind(-24), 0);  // SET yields nothing
    EXPECT_EQ(BaseFunctionResultKind(-25), 1);
    // An id with no record reports result kind 0, the same kind as SET.
    EXPECT_EQ(BaseFunctionResultKind(-500), 0);
}

TEST(EngineTables, OperatorsMapToTheirInternalFunctions) {
    // Both "=>" and ">=" map to SYS_GTEQ, and both "<>" and "!=" map to SYS_NOTEQ. The unary signs
    // are spelled with a leading u in either case, and an unknown operator such as "?" yields an
    // empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"&&", "SYS_AND"},    {"||", "SYS_OR"},    {"<=", "SYS_LTEQ"},  {"=>", "SYS_GTEQ"},
        {">=", "SYS_GTEQ"},   {"<>", "SYS_NOTEQ"}, {"!=", "SYS_NOTEQ"}, {"u-", "SYS_UMINUS"},
        {"U+", "SYS_UPLUS"},  {"!", "SYS_NOT"},    {"*", "SYS_MULT"},   {"/", "SYS_DIV"},
        {"%", "SYS_PERCENT"}, {"+", "SYS_ADD"},    {"-", "SYS_SUB"},    {">", "SYS_GT"},
        {"<", "SYS_LT"},      {"=", "SYS_EQ"},     {":=", "SYS_LET"},   {"?", ""},
    };
    for (const auto& [oper, name] : cases) {
        EXPECT_EQ(OperatorFunctionName(oper), name) << oper;
    }
}

TEST(EngineTables, FormatFunctionsAndTheResultsTheyAccept) {
    EXPECT_EQ(FindFormatFunction("fnum"), 3);
    // With a second argument of 1, NOFORMAT is not found, while the one-argument call returns its
    // id 0.
    EXPECT_EQ(FindFormatFunction("NOFORMAT", 1), std::nullopt);
    EXPECT_EQ(FindFormatFunction("NOFORMAT"), 0);
    EXPECT_TRUE(TTovrBaseFormatIDs[fmtid::FIMG].AllowedResults.Contains(udfrTPicture));
    EXPECT_FALSE(TTovrBaseFormatIDs[fmtid::FNUM].AllowedResults.Contains(udfrTPicture));
    // No format function may take a memory-stream result.
    for (const auto& f : TTovrBaseFormatIDs) {
        EXPECT_FALSE(f.AllowedResults.Contains(udfrTMemoryStream)) << f.Name;
    }
    EXPECT_EQ(TTovrBaseFormatIDs[fmtid::FCUR].FloatFormatKind, FloatFormat::Currency);
}

TEST(EngineTables, LanguageNames) {
    EXPECT_EQ(LanguageValue("wdItalian"), 1040);
    EXPECT_EQ(LanguageValue("wdEnglishUS"), 1033);
    EXPECT_EQ(LanguageValue("wdNoProofing"), 1024);
    EXPECT_EQ(LanguageValue("wdLanguageNone"), 0);
    EXPECT_EQ(LanguageValue("wdSutu"), LanguageValue("wdSesotho"));
    EXPECT_EQ(LanguageName(1031), "wdGerman");
}

TEST(EngineTables, ExceptionsShareTheEngineBase) {
    try {
        // The handler catches the base class, so this passes only if EIllegalIFUse derives from
        // Exception and hands its message through what().
        throw EIllegalIFUse("Endif expected, but end of document found");
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Endif expected, but end of document found");
    }
}

}  // namespace
}  // namespace rtf

/*
 * Defines the constant tables that conscom.h declares, and the lookups over them. Built-in
 * functions carry negative ids and format functions carry ids equal to their row index. Operators
 * map in two steps: text to index, then index to internal function name. Every lookup is a linear
 * scan, by name or by value, except BaseFunctionRecord, which indexes straight into the table.
 * Nothing is changed after static initialisation.
 */
#include "rtfreport/conscom.h"

#include "rtfreport/textutil.h"

namespace rtf {

namespace {

// Builds a ResultKindSet at compile time by setting bit k%64 of word k/64, so every kind must be
// below 256 to stay inside the four words. Example: Kinds({1, 2}) sets bits[0] to 6 and leaves the
// other words at zero.
constexpr ResultKindSet Kinds(std::initializer_list<unsigned> kinds) {
    ResultKindSet set;
    for (unsigned k : kinds) {
        set.bits[k / 64] |= std::uint64_t{1} << (k % 64);
    }
    return set;
}

}  // namespace

// Columns are id, name, minimum and maximum argument count, and result kind. Row i holds id
// -(i+1), and BaseFunctionRecord depends on that, so a new row must continue the sequence and
// raise kBaseFunctionCount. The bounds drive the call parser's checks: NOW takes 0..0, IIF exactly
// 3 and VAR up to 10000.
const std::array<TTovrBaseFunctionID, kBaseFunctionCount> TTOVRBaseFunctionIDs = {{
    {-1, "SUM", 2, 3, 0},
    {-2, "CTN", 2, 3, 0},
    {-3, "CTS", 2, 3, 0},
    {-4, "VAR", 1, 10000, 0},
    {-5, "SYS_AND", 2, 2, 1},
    {-6, "SYS_OR", 2, 2, 1},
    {-7, "SYS_LTEQ", 2, 2, 1},
    {-8, "SYS_GTEQ", 2, 2, 1},
    {-9, "SYS_NOTEQ", 2, 2, 1},
    {-10, "SYS_UMINUS", 1, 1, 1},
    {-11, "SYS_UPLUS", 1, 1, 1},
    {-12, "SYS_NOT", 1, 1, 1},
    {-13, "SYS_MULT", 2, 2, 1},
    {-14, "SYS_DIV", 2, 2, 1},
    {-15, "SYS_PERCENT", 2, 2, 1},
    {-16, "SYS_ADD", 2, 2, 1},
    {-17, "SYS_SUB", 2, 2, 1},
    {-18, "SYS_GT", 2, 2, 1},
    {-19, "SYS_LT", 2, 2, 1},
    {-20, "IF", 1, 1, 1},
    {-21, "WHILE", 1, 1, 1},
    {-22, "", 1, 1, 1},
    {-23, "SYS_EQ", 2, 2, 1},
    {-24, "SET", 2, 2, 0},
    {-25, "TRIM", 1, 1, 1},
    {-26, "MID", 2, 3, 1},
    {-27, "SUBSTR", 2, 3, 1},
    {-28, "COPY", 2, 3, 1},
    {-29, "UPPER", 1, 1, 1},
    {-30, "LOWER", 1, 1, 1},
    {-31, "STR", 1, 3, 1},
    {-32, "VAL", 1, 1, 1},
    {-33, "EOF", 1, 1, 1},
    {-34, "BOF", 1, 1, 1},
    {-35, "NEXT", 1, 1, 0},
    {-36, "PRIOR", 1, 1, 0},
    {-37, "FIRST", 1, 1, 0},
    {-38, "LAST", 1, 1, 0},
    {-39, "INT", 1, 1, 1},
    {-40, "FRAC", 1, 1, 1},
    {-41, "ROUND", 1, 2, 1},
    {-42, "NOW", 0, 0, 1},
    {-43, "DATE", 0, 0, 1},
    {-44, "TIME", 0, 0, 1},
    {-45, "DATETOSTR", 1, 1, 1},
    {-46, "DATETIMETOSTR", 1, 1, 1},
    {-47, "TIMETOSTR", 1, 1, 1},
    {-48, "STRTODATE", 1, 1, 1},
    {-49, "STRTODATETIME", 1, 1, 1},
    {-50, "STRTOTIME", 1, 1, 1},
    {-51, "YEAR", 1, 1, 1},
    {-52, "MONTH", 1, 1, 1},
    {-53, "DAY", 1, 1, 1},
    {-54, "SYEAR", 1, 1, 1},
    {-55, "SMONTH", 1, 1, 1},
    {-56, "SDAY", 1, 1, 1},
    {-57, "DTOS", 1, 1, 1},
    {-58, "STOD", 1, 1, 1},
    {-59, "FORMATFLOAT", 2, 2, 1},
    {-60, "POWER", 2, 2, 1},
    {-61, "INTPOWER", 2, 2, 1},
    {-62, "IIF", 3, 3, 1},
    {-63, "ELSIF", 1, 1, 1},
    {-64, "POS", 2, 2, 1},
    {-65, "SYS_LET", 2, 2, 0},
    {-66, "SYS_IIF_TEST", 1, 1, 1},
    {-67, "SYS_IIF_TRUE", 1, 1, 1},
    {-68, "SYS_IIF_FALSE", 1, 1, 1},
}};

// Columns are id (equal to its row index), name, argument bounds, allowed result kinds, the
// numeric flag and the float format used for numbers. FDTM's minimum of 2 makes its format text
// required. FIMG alone also accepts kind 2 (udfrTPicture), and NOFORMAT's set is empty.
const std::array<TTovrBaseFormatID, kFormatCount> TTovrBaseFormatIDs = {{
    {0, "NOFORMAT", 1, 1, Kinds({}), false, FloatFormat::General},
    {1, "FEXP", 1, 2, Kinds({1}), true, FloatFormat::Exponent},
    {2, "FFIX", 1, 2, Kinds({1}), true, FloatFormat::Fixed},
    {3, "FNUM", 1, 2, Kinds({1}), true, FloatFormat::Number},
    {4, "FCUR", 1, 2, Kinds({1}), true, FloatFormat::Currency},
    {5, "FIMG", 1, 2, Kinds({1, 2}), false, FloatFormat::General},
    {6, "FLNK", 1, 1, Kinds({1}), false, FloatFormat::General},
    {7, "FFIXR", 1, 2, Kinds({1}), true, FloatFormat::Fixed},
    {8, "FNUMR", 1, 2, Kinds({1}), true, FloatFormat::Number},
    {9, "FDTM", 2, 2, Kinds({1}), false, FloatFormat::General},
    {10, "FBOOL", 1, 1, Kinds({1}), false, FloatFormat::General},
    {11, "FRTF", 1, 1, Kinds({1}), false, FloatFormat::General},
}};

// Each Value is an index into OperatorFunctionTable, so the two tables must stay aligned. "=>" and
// ">=" both lead to SYS_GTEQ, "<>" and "!=" both to SYS_NOTEQ, and "u-" and "u+" to SYS_UMINUS and
// SYS_UPLUS.
const std::array<NameValue, kOperatorCount> OperatorTable = {{
    {"&&", 0}, {"||", 1}, {"<=", 2}, {"=>", 3}, {">=", 4},  {"<>", 5}, {"!=", 6},
    {"u-", 7}, {"u+", 8}, {"!", 9},  {"*", 10}, {"/", 11},  {"%", 12}, {"+", 13},
    {"-", 14}, {">", 15}, {"<", 16}, {"=", 17}, {":=", 18},
}};

// Row i names the internal function for operator index i. Each name is also a row name in
// TTOVRBaseFunctionIDs.
const std::array<NameValue, kOperatorCount> OperatorFunctionTable = {{
    {"SYS_AND", 0},   {"SYS_OR", 1},    {"SYS_LTEQ", 2},     {"SYS_GTEQ", 3},  {"SYS_GTEQ", 4},
    {"SYS_NOTEQ", 5}, {"SYS_NOTEQ", 6}, {"SYS_UMINUS", 7},   {"SYS_UPLUS", 8}, {"SYS_NOT", 9},
    {"SYS_MULT", 10}, {"SYS_DIV", 11},  {"SYS_PERCENT", 12}, {"SYS_ADD", 13},  {"SYS_SUB", 14},
    {"SYS_GT", 15},   {"SYS_LT", 16},   {"SYS_EQ", 17},      {"SYS_LET", 18},
}};

// Names for the four result-kind constants, for converting between a name and its value.
const std::array<NameValue, 4> UDFResultTypeNames = {{
    {"udfrNil", udfrNil},
    {"udfrTTovrReportVariable", udfrTTovrReportVariable},
    {"udfrTPicture", udfrTPicture},
    {"udfrTMemoryStream", udfrTMemoryStream},
}};

// Name and numeric identifier for each language, matching kLanguageCount. Two names share 1072
// (wdSesotho and wdSutu), so the reverse lookup returns the one that comes first.
const std::array<NameValue, kLanguageCount> LanguageNames = {{
    {"wdAfrikaans", 1078},
    {"wdAlbanian", 1052},
    {"wdArabic", 1025},
    {"wdArabicAlgeria", 5121},
    {"wdArabicBahrain", 15361},
    {"wdArabicEgypt", 3073},
    {"wdArabicIraq", 2049},
    {"wdArabicJordan", 11265},
    {"wdArabicKuwait", 13313},
    {"wdArabicLebanon", 12289},
    {"wdArabicLibya", 4097},
    {"wdArabicMorocco", 6145},
    {"wdArabicOman", 8193},
    {"wdArabicQatar", 16385},
    {"wdArabicSyria", 10241},
    {"wdArabicTunisia", 7169},
    {"wdArabicUAE", 14337},
    {"wdArabicYemen", 9217},
    {"wdArmenian", 1067},
    {"wdAssamese", 1101},
    {"wdAzeriCyrillic", 2092},
    {"wdAzeriLatin", 1068},
    {"wdBasque", 1069},
    {"wdBelgianDutch", 2067},
    {"wdBelgianFrench", 2060},
    {"wdBengali", 1093},
    {"wdBrazilianPortuguese", 1046},
    {"wdBulgarian", 1026},
    {"wdBurmese", 1109},
    {"wdByelorussian", 1059},
    {"wdCatalan", 1027},
    {"wdChineseHongKong", 3076},
    {"wdChineseMacao", 5124},
    {"wdChineseSingapore", 4100},
    {"wdCroatian", 1050},
    {"wdCzech", 1029},
    {"wdDanish", 1030},
    {"wdDutch", 1043},
    {"wdEnglishAUS", 3081},
    {"wdEnglishBelize", 10249},
    {"wdEnglishCanadian", 4105},
    {"wdEnglishCaribbean", 9225},
    {"wdEnglishIreland", 6153},
    {"wdEnglishJamaica", 8201},
    {"wdEnglishNewZealand", 5129},
    {"wdEnglishPhilippines", 13321},
    {"wdEnglishSouthAfrica", 7177},
    {"wdEnglishTrinidad", 11273},
    {"wdEnglishUK", 2057},
    {"wdEnglishUS", 1033},
    {"wdEnglishZimbabwe", 12297},
    {"wdEstonian", 1061},
    {"wdFaeroese", 1080},
    {"wdFarsi", 1065},
    {"wdFinnish", 1035},
    {"wdFrench", 1036},
    {"wdFrenchCameroon", 11276},
    {"wdFrenchCanadian", 3084},
    {"wdFrenchCotedIvoire", 12300},
    {"wdFrenchLuxembourg", 5132},
    {"wdFrenchMali", 13324},
    {"wdFrenchMonaco", 6156},
    {"wdFrenchReunion", 8204},
    {"wdFrenchSenegal", 10252},
    {"wdFrenchWestIndies", 7180},
    {"wdFrenchZaire", 9228},
    {"wdFrisianNetherlands", 1122},
    {"wdGaelicIreland", 2108},
    {"wdGaelicScotland", 1084},
    {"wdGalician", 1110},
    {"wdGeorgian", 1079},
    {"wdGerman", 1031},
    {"wdGermanAustria", 3079},
    {"wdGermanLiechtenstein", 5127},
    {"wdGermanLuxembourg", 4103},
    {"wdGreek", 1032},
    {"wdGujarati", 1095},
    {"wdHebrew", 1037},
    {"wdHindi", 1081},
    {"wdHungarian", 1038},
    {"wdIcelandic", 1039},
    {"wdIndonesian", 1057},
    {"wdItalian", 1040},
    {"wdJapanese", 1041},
    {"wdKannada", 1099},
    {"wdKashmiri", 1120},
    {"wdKazakh", 1087},
    {"wdKhmer", 1107},
    {"wdKirghiz", 1088},
    {"wdKonkani", 1111},
    {"wdKorean", 1042},
    {"wdLanguageNone", 0},
    {"wdLao", 1108},
    {"wdLatvian", 1062},
    {"wdLithuanian", 1063},
    {"wdMacedonian", 1071},
    {"wdMalayalam", 1100},
    {"wdMalayBruneiDarussalam", 2110},
    {"wdMalaysian", 1086},
    {"wdMaltese", 1082},
    {"wdManipuri", 1112},
    {"wdMarathi", 1102},
    {"wdMexicanSpanish", 2058},
    {"wdMongolian", 1104},
    {"wdNepali", 1121},
    {"wdNoProofing", 1024},
    {"wdNorwegianBokmol", 1044},
    {"wdNorwegianNynorsk", 2068},
    {"wdOriya", 1096},
    {"wdPolish", 1045},
    {"wdPortuguese", 2070},
    {"wdPunjabi", 1094},
    {"wdRhaetoRomanic", 1047},
    {"wdRomanian", 1048},
    {"wdRomanianMoldova", 2072},
    {"wdRussian", 1049},
    {"wdRussianMoldova", 2073},
    {"wdSamiLappish", 1083},
    {"wdSanskrit", 1103},
    {"wdSerbianCyrillic", 3098},
    {"wdSerbianLatin", 2074},
    {"wdSesotho", 1072},
    {"wdSimplifiedChinese", 2052},
    {"wdSindhi", 1113},
    {"wdSlovak", 1051},
    {"wdSlovenian", 1060},
    {"wdSorbian", 1070},
    {"wdSpanish", 1034},
    {"wdSpanishArgentina", 11274},
    {"wdSpanishBolivia", 16394},
    {"wdSpanishChile", 13322},
    {"wdSpanishColombia", 9226},
    {"wdSpanishCostaRica", 5130},
    {"wdSpanishDominicanRepublic", 7178},
    {"wdSpanishEcuador", 12298},
    {"wdSpanishElSalvador", 17418},
    {"wdSpanishGuatemala", 4106},
    {"wdSpanishHonduras", 18442},
    {"wdSpanishModernSort", 3082},
    {"wdSpanishNicaragua", 19466},
    {"wdSpanishPanama", 6154},
    {"wdSpanishParaguay", 15370},
    {"wdSpanishPeru", 10250},
    {"wdSpanishPuertoRico", 20490},
    {"wdSpanishUruguay", 14346},
    {"wdSpanishVenezuela", 8202},
    {"wdSutu", 1072},
    {"wdSwahili", 1089},
    {"wdSwedish", 1053},
    {"wdSwedishFinland", 2077},
    {"wdSwissFrench", 4108},
    {"wdSwissGerman", 2055},
    {"wdSwissItalian", 2064},
    {"wdTajik", 1064},
    {"wdTamil", 1097},
    {"wdTatar", 1092},
    {"wdTelugu", 1098},
    {"wdThai", 1054},
    {"wdTibetan", 1105},
    {"wdTraditionalChinese", 1028},
    {"wdTsonga", 1073},
    {"wdTswana", 1074},
    {"wdTurkish", 1055},
    {"wdTurkmen", 1090},
    {"wdUkrainian", 1058},
    {"wdUrdu", 1056},
    {"wdUzbekCyrillic", 2115},
    {"wdUzbekLatin", 1091},
    {"wdVenda", 1075},
    {"wdVietnamese", 1066},
    {"wdWelsh", 1106},
    {"wdXhosa", 1076},
    {"wdZulu", 1077},
}};

// The name is trimmed and upper-cased, then compared exactly against the table names, and the
// first row that matches wins.
std::optional<std::int32_t> FindBaseFunction(std::string_view name) {
    const std::string key = UpperCase(Trim(name));
    for (const auto& rec : TTOVRBaseFunctionIDs) {
        if (rec.Name == key) {
            return rec.Id;
        }
    }
    return std::nullopt;
}

// The range check makes the index -id-1 valid. Example: -29 gives index 28, which is the UPPER
// row.
const TTovrBaseFunctionID* BaseFunctionRecord(std::int32_t id) {
    if (id > -1 || id < -kBaseFunctionCount) {
        return nullptr;
    }
    return &TTOVRBaseFunctionIDs[static_cast<std::size_t>(-id - 1)];
}

// Scans by id rather than indexing. The 0 returned for an unknown id equals the ResultKind of SUM,
// SET and other rows, so callers cannot tell the two apart from the result.
std::uint8_t BaseFunctionResultKind(std::int32_t id) {
    for (const auto& rec : TTOVRBaseFunctionIDs) {
        if (rec.Id == id) {
            return rec.ResultKind;
        }
    }
    return 0;
}

// Unlike FindBaseFunction, the name is not trimmed. `first` skips lower ids, so a first of 1
// excludes NOFORMAT.
std::optional<std::int32_t> FindFormatFunction(std::string_view name, std::int32_t first) {
    const std::string key = UpperCase(name);
    for (const auto& rec : TTovrBaseFormatIDs) {
        if (rec.Id >= first && rec.Name == key) {
            return rec.Id;
        }
    }
    return std::nullopt;
}

// Example: "=>" has Value 3, which leads to "SYS_GTEQ". Text that is not in OperatorTable, such as
// "#", gives an empty view.
std::string_view OperatorFunctionName(std::string_view op) {
    for (const auto& rec : OperatorTable) {
        if (SameTextIgnoringCase(rec.Name, op)) {
            return OperatorFunctionTable[static_cast<std::size_t>(rec.Value)].Name;
        }
    }
    return {};
}

// Case-insensitive, and returns the first match in table order.
std::optional<std::int32_t> LanguageValue(std::string_view name) {
    for (const auto& rec : LanguageNames) {
        if (SameTextIgnoringCase(rec.Name, name)) {
            return rec.Value;
        }
    }
    return std::nullopt;
}

// Returns the first row with that value and an empty view when none matches. For 1072 that is
// "wdSesotho".
std::string_view LanguageName(std::int32_t value) {
    for (const auto& rec : LanguageNames) {
        if (rec.Value == value) {
            return rec.Name;
        }
    }
    return {};
}

}  // namespace rtf

// Templates written by a real word processor: LibreOffice splits typed fields into formatting
// runs, writes smart quotes and accented letters as \uN\'xx pairs, puts control words inside
// table rows and wraps pictures and hyperlinks in groups. The scanner must find in them the same
// fields it finds in a plain hand-written template.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtfreport/basertfreport.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace rtf {
namespace {

const std::string kTestData = testsupport::RepositoryPath("rtfreport/testdata/").string();

using testsupport::ReadFileBytes;

std::vector<std::string> FieldsOf(TTovrBaseRTFReport& r, const std::string& rtf) {
    r.SetTemplateBytes(rtf);
    r.ResetScanState();
    r.CreateCodeStream();
    r.WriteStartItem();
    std::vector<std::string> fields;
    while (!r.AtEnd()) {
        const std::string raw = r.ScanField();
        if (raw.empty()) {
            continue;
        }
        std::string field;
        std::string format;
        r.NormalizeFieldText(raw, field, format);
        fields.push_back(field);
        r.WriteCopyItem();
    }
    r.WriteEndItem();
    return fields;
}

const std::vector<std::string> kExpected = {
    "DENOMINAZIONE",
    "CONTESTO",
    "UPPER(\x93"
    "Citt\xE0 di Prova\x94)",
    "IIF(A:NOME='Niccol\xF2','s\xEC','no')",
    "SCAN(A)",
    "A:NUMERO",
    "FNUM(A:PREZZO,2)",
    "ENDSCAN",
    "SCAN(B)",
    "B:NUMERO",
    "B:COGNOME",
    "B:NOME",
    "IF(B:ELETTO)",
    "ELSE",
    "ENDIF",
    "ENDSCAN",
    "DATA ELEZIONE",
    "A.VOTI+1",
};

TEST(LibreOfficeTemplates, SameFieldsAsThePlainTemplate) {
    TTovrBaseRTFReport plain;
    EXPECT_EQ(FieldsOf(plain, ReadFileBytes(kTestData + "lo_plain.rtf")), kExpected);
    TTovrBaseRTFReport written;
    EXPECT_EQ(FieldsOf(written, ReadFileBytes(kTestData + "lo_template.rtf")), kExpected);
    EXPECT_TRUE(written.FontTableRead && written.ColorTableRead && written.StylesheetRead &&
                written.InfoRead);
    EXPECT_EQ(written.FontList.size(), 6U);
    for (const auto& font : written.FontList) {
        EXPECT_NE(font.find("\\fcharset1 "), std::string::npos) << font;
    }
    EXPECT_EQ(written.ColorList.front(), ";");
    const std::string dump = written.DumpCodeStream();
    // Two table rows, each marked at its definition and closed at \row.
    std::size_t rows = 0;
    for (std::size_t at = dump.find("rowend"); at != std::string::npos; at = dump.find("rowend", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 2U);
    EXPECT_NE(dump.find("group"), std::string::npos);  // pictures and the hyperlink passed over
}

TEST(LibreOfficeTemplates, FieldsClassifyAndCompile) {
    TTovrBaseRTFReport r;
    r.CreateCodeStream();
    std::vector<int> classes;
    for (std::string field : kExpected) {
        TTovrFormatSettings s;
        const int cls = r.ClassifyField(field, s);
        classes.push_back(cls);
        if (cls == oc::Expression) {
            EXPECT_NO_THROW(r.CompileExpression(field, true)) << field;
        }
    }
    EXPECT_EQ(classes, (std::vector<int>{oc::Variable, oc::Variable, oc::Call, oc::Call, oc::Scan,
                                         oc::FieldColon, oc::FieldColon, oc::EndScan, oc::Scan,
                                         oc::FieldColon, oc::FieldColon, oc::FieldColon, oc::If, oc::Else,
                                         oc::EndIf, oc::EndScan, oc::Variable, oc::Expression}));
    EXPECT_EQ(r.CompileExpression("A.VOTI+1", true), "SYS_ADD(1,A:VOTI)");
}

// Converts the kept source again with the installed LibreOffice, so that a newer version's
// output is checked as well as the one committed.
TEST(LibreOfficeTemplates, FreshConversionFindsTheSameFields) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    const testsupport::ScopedTempDir temp("rtfreport-lo");
    const auto& dir = temp.path();
    std::filesystem::copy_file(kTestData + "lo_template.fodt", dir / "lo_template.fodt");
    const std::string command = "cd '" + dir.string() + "' && soffice " +
                                testsupport::SofficeProfileOption(dir) +
                                " --headless --convert-to rtf lo_template.fodt >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TTovrBaseRTFReport r;
    EXPECT_EQ(FieldsOf(r, ReadFileBytes((dir / "lo_template.rtf").string())), kExpected);
}

}  // namespace
}  // namespace rtf

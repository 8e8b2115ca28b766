// A report template written by LibreOffice, run over lists and candidates and read back by the
// peers: LibreOffice converts the result to text (and to a document whose pictures are
// counted), unrtf reads it without complaint, and its braces balance.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dataset/memory_dataset.h"
#include "platform/format/format_settings.h"
#include "rtfreport/ovrrtf.h"
#include "rtfreport/picture.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace rtf {
namespace {

using platform::FieldType;
using platform::MemoryDataset;

using testsupport::ReadFileBytes;

// Ends in a slash, so file names are appended with plain string concatenation.
const std::string kTestData = testsupport::RepositoryPath("rtfreport/testdata/").string();

// The header of a placeable Windows metafile: the size of `width` x `height` pixels at 96 per
// inch.
std::string Placeable(const std::string& body, int width, int height) {
    std::string h;
    // Appends v as two bytes, low byte first, so 0xCDD7 becomes 0xD7 then 0xCD.
    auto put16 = [&h](unsigned v) {
        h.push_back(static_cast<char>(v & 0xFF));
        h.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    // After the two key words come three zero words. The box then runs from 0,0 to width,height at
    // 96 units to the inch, and two zero words close the fixed part.
    put16(0xCDD7), put16(0x9AC6), put16(0), put16(0), put16(0);
    put16(static_cast<unsigned>(width)), put16(static_cast<unsigned>(height)), put16(96), put16(0), put16(0);
    // The checksum XORs the ten 16-bit words written so far, bytes 0 to 19. It must be computed
    // before it is appended and before the body is joined.
    unsigned sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) {
        sum ^= static_cast<unsigned char>(h[i]) | (static_cast<unsigned char>(h[i + 1]) << 8);
    }
    put16(sum);
    return h + body;
}

// Unescaped braces open and close in pairs and never close more than is open; the data of a
// \binN word is passed over.
bool BracesBalance(const std::string& rtf) {
    long depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf.compare(i, 4, "\\bin") == 0 && i + 4 < rtf.size() &&
            std::isdigit(static_cast<unsigned char>(rtf[i + 4]))) {
            std::size_t end = i + 4;
            std::size_t count = 0;
            while (end < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[end]))) {
                count = count * 10 + static_cast<std::size_t>(rtf[end++] - '0');
            }
            // Example "\bin3 xyz": i points at the backslash and end stops after "3" at i+5. The
            // space adds 1, so i becomes i+8, and the loop's ++i lands at i+9, the first byte
            // after the three data bytes.
            i = end + (end < rtf.size() && rtf[end] == ' ' ? 1 : 0) + count - 1;
        } else if (rtf[i] == '\\') {
            ++i;
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}' && --depth < 0) {
            return false;
        }
    }
    return depth == 0;
}

struct LoReport {
    // Declared before `out`, which is built from its path; members are built in declaration order.
    testsupport::ScopedTempDir temp{"rtfreport-loreport"};
    // Held for the fixture's whole life, so the override spans every run made through it.
    platform::ScopedFormatSettingsOverride italian{platform::FormatSettings::Italian()};
    TTovrRTF r;
    MemoryDataset lists{"TTLISTE",
                        {{"NUMERO", FieldType::Integer},
                         {"NOME", FieldType::String, 60},
                         {"DATA", FieldType::Date},
                         {"DEPOSITO", FieldType::Float}}};
    MemoryDataset cands{"TTCANDIDATI",
                        {{"LISTA", FieldType::Integer},
                         {"NUMERO", FieldType::Integer},
                         {"COGNOME", FieldType::String, 40},
                         {"NOME", FieldType::String, 40},
                         {"ELETTO", FieldType::Boolean},
                         {"VOTI", FieldType::Integer}}};
    std::filesystem::path out = temp.path() / "liste_candidati.rtf";

    LoReport() {
        // Three lists, each holding NUMERO, NOME, DATA and DEPOSITO in that order.
        lists.AppendRow({std::int64_t{1}, std::string("Lista civica"), 42491.0, 1234.5});
        lists.AppendRow({std::int64_t{2}, std::string("Insieme per Forl\xEC"), 42492.0, 50.0});
        lists.AppendRow({std::int64_t{3}, std::string("Nessun candidato"), 42493.0, 0.0});
        lists.Open();
        cands.AppendRow({std::int64_t{1}, std::int64_t{1}, std::string("Rossi"), std::string("Mario"), true,
                         std::int64_t{120}});
        cands.AppendRow({std::int64_t{1}, std::int64_t{2}, std::string("Bianchi"), std::string("Anna"), false,
                         std::int64_t{80}});
        cands.AppendRow({std::int64_t{2}, std::int64_t{1}, std::string("Verdi"), std::string("Niccol\xF2"),
                         true, std::int64_t{7}});
        // Candidates are tied to lists by LISTA against NUMERO, and the link is set before cands
        // is opened. By the data, list 1 has two candidates, list 2 has one and list 3 has none.
        cands.SetMasterLink(&lists, {"LISTA"}, {"NUMERO"});
        cands.Open();
        // The default is true.
        r.SetDisableControls(false);
        r.SetInFile(kTestData + "lo_report.rtf");
        r.SetOutFile(out.string());
        r.AddStringVariable("DENOMINAZIONE", "Prova");
        r.AddNumberVariable("TOTALE", 0);
        // A whole RTF document with its own font table; RunsAndBalances looks for that font in the
        // output's table.
        r.AddStringVariable("NOTA",
                            "{\\rtf1{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\b nota importante\\par }");
        const std::string pictures = kTestData + "pictures/";
        const auto bitmap = TTovrBitmap::FromBmp(ReadFileBytes(pictures + "red.bmp"));
        // The two metafiles are made at run time in the temporary directory, and the WMF is given
        // a placeable header of the same 16 by 8 size. The JPEG, PNG and GIF come from the test
        // data, which makes five pictures in all.
        std::ofstream(temp.path() / "red.emf", std::ios::binary)
            << MakeEnhancedMetafile(*bitmap, 16, 8, 423, 212);
        std::ofstream(temp.path() / "red.wmf", std::ios::binary)
            << Placeable(MakeWindowsMetafile(*bitmap, 16, 8), 16, 8);
        r.AddStringVariable("PIC_JPG", pictures + "red.jpg");
        r.AddStringVariable("PIC_PNG", pictures + "red.png");
        r.AddStringVariable("PIC_GIF", pictures + "red.gif");
        r.AddStringVariable("PIC_EMF", (temp.path() / "red.emf").string());
        r.AddStringVariable("PIC_WMF", (temp.path() / "red.wmf").string());
    }

    // Converts the result with LibreOffice to `format`; the converted file's path.
    std::filesystem::path Convert(const std::string& format) {
        // The profile lives in the temporary directory, and timeout bounds the conversion at 120
        // seconds.
        const std::string cmd = "cd '" + temp.path().string() +
                                "' && timeout 120 soffice -env:UserInstallation=file://" +
                                temp.path().string() + "/profile --headless --convert-to '" + format + "'" +
                                " liste_candidati.rtf >/dev/null 2>&1";
        // EXPECT rather than ASSERT, so a failed conversion still returns the path, whose file may
        // not exist.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // "txt:Text (encoded):UTF8" gives "txt". "odt" has no colon, so find returns npos and
        // substr keeps the whole string.
        const std::string extension = format.substr(0, format.find(':'));
        return temp.path() / ("liste_candidati." + extension);
    }
};

TEST(LibreOfficeReport, RunsAndBalances) {
    LoReport rep;
    // The datasets are passed in this order, and RunToFile writes the document to `out`.
    rep.r.RunToFile({&rep.lists, &rep.cands});
    const std::string rtf = ReadFileBytes(rep.out);
    EXPECT_TRUE(BracesBalance(rtf));
    // The output must contain no text beginning "#Can't".
    EXPECT_EQ(rtf.find("#Can't"), std::string::npos);
    // Each of these picture control words must appear somewhere in the output.
    for (const char* blip : {"\\jpegblip", "\\pngblip", "\\emfblip", "\\wmetafile8"}) {
        EXPECT_NE(rtf.find(blip), std::string::npos) << blip;
    }
    EXPECT_NE(rtf.find("Courier New;}"), std::string::npos);  // the fragment's font joined the table
}

TEST(LibreOfficeReport, LibreOfficeReadsTheTextAndThePictures) {
    if (!testsupport::HavePeerTool("soffice") || !testsupport::HavePeerTool("unzip")) {
        GTEST_SKIP() << "soffice or unzip is not installed";
    }
    LoReport rep;
    rep.r.RunToFile({&rep.lists, &rep.cands});
    // Compared byte for byte with the kept text.
    const std::string text = ReadFileBytes(rep.Convert("txt:Text (encoded):UTF8"));
    EXPECT_EQ(text, ReadFileBytes(kTestData + "lo_report.expected.txt"));
    const std::filesystem::path odt = rep.Convert("odt");
    // content.xml in the ODT archive holds the document body, where each placed picture is a
    // draw:frame element.
    const std::string cmd =
        "unzip -p '" + odt.string() + "' content.xml > '" + (rep.temp.path() / "content.xml").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string xml = ReadFileBytes(rep.temp.path() / "content.xml");
    std::size_t frames = 0;
    for (auto at = xml.find("<draw:frame"); at != std::string::npos; at = xml.find("<draw:frame", at + 1)) {
        ++frames;
    }
    // One frame for each of the five PIC_ variables.
    EXPECT_EQ(frames, 5U);
    const std::filesystem::path pdf = rep.Convert("pdf");
    // This is only a lower bound on size; the PDF's text is checked only when pdftotext is
    // installed.
    EXPECT_GT(std::filesystem::file_size(pdf), 1000U);
    if (testsupport::HavePeerTool("pdftotext")) {
        const std::string txt = (rep.temp.path() / "pdf.txt").string();
        ASSERT_EQ(std::system(("pdftotext -enc UTF-8 '" + pdf.string() + "' '" + txt + "'").c_str()), 0);
        // The UTF-8 form of the \xF2 in the third candidate's NOME, with COGNOME written before
        // it.
        EXPECT_NE(ReadFileBytes(txt).find("Verdi Niccol\xC3\xB2"), std::string::npos);
    }
}

TEST(LibreOfficeReport, UnrtfReadsItWithoutErrors) {
    if (!testsupport::HavePeerTool("unrtf")) {
        GTEST_SKIP() << "unrtf is not installed";
    }
    LoReport rep;
    rep.r.RunToFile({&rep.lists, &rep.cands});
    const std::string err = (rep.temp.path() / "unrtf.err").string();
    const std::string cmd = "unrtf --text '" + rep.out.string() + "' > '" +
                            (rep.temp.path() / "unrtf.txt").string() + "' 2> '" + err + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Any message unrtf writes to standard error fails the test, even when unrtf exits with 0.
    EXPECT_EQ(ReadFileBytes(err), "");
    const std::string text = ReadFileBytes(rep.temp.path() / "unrtf.txt");
    // Rossi Mario is the first candidate row.
    EXPECT_NE(text.find("Rossi Mario"), std::string::npos);
}

}  // namespace
}  // namespace rtf

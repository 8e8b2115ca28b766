/*
 * Exercises ReadXmlListsDocument on small documents built in memory. Doc wraps a body in the
 * header elements, and kArea supplies an area with two lists. The tests cover a full read with
 * regional lists, a document without an election type, a table of refusals with their exact
 * Italian messages, entity references that must be refused unexpanded, and the euro-marker
 * replacement.
 */
#include "app/import/xml_lists.h"

#include <gtest/gtest.h>

#include <string>

namespace app::import {
namespace {

// The default election type lets the areas be read. Passing an empty tipo leaves TipoElezione out,
// so the reader stops after the headers.
std::string Doc(const std::string& body, const std::string& tipo = "<TipoElezione>EUR</TipoElezione>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Documento><VersioneFile>1.0</VersioneFile>" + tipo +
           "<Descrizione>Europee</Descrizione>" + body + "</Documento>";
}

// The lists come in number order 2 then 1, to show that order follows the document. The first list
// has a candidate number padded with spaces, and the second list has no candidates.
const char* kArea =
    "<AreaGeografica><CodiceArea>I</CodiceArea><DescrizioneArea>NORD-OCCIDENTALE</DescrizioneArea>"
    "<Lista><NumeroLista>2</NumeroLista><NomeLista>#E UNO #E</NomeLista>"
    "<Candidato><Numero>1</Numero><Denominazione>ROSSI MARIO</Denominazione></Candidato>"
    "<Candidato><Numero> 2 </Numero><Denominazione>BIANCHI LUCIA</Denominazione></Candidato></Lista>"
    "<Lista><NumeroLista>1</NumeroLista><NomeLista>DUE</NomeLista></Lista></AreaGeografica>";

TEST(XmlLists, ReadsAreasListsCandidatesAndRegionalLists) {
    const XmlReadResult r = ReadXmlListsDocument(Doc(
        std::string("<ListaRegionale><Lista><NumeroLista>7</NumeroLista><NomeLista>R#E</NomeLista></Lista>"
                    "</ListaRegionale>") +
        kArea +
        "<AreaGeografica><CodiceArea>II</CodiceArea><DescrizioneArea>NORD-ORIENTALE</DescrizioneArea>"
        "</AreaGeografica>"));
    ASSERT_EQ(r.status, XmlReadStatus::Read) << r.error;
    EXPECT_EQ(r.document.tipo, "EUR");
    EXPECT_EQ(r.document.versione, "1.0");
    ASSERT_TRUE(r.document.listeRegionali.has_value());
    ASSERT_EQ(r.document.listeRegionali->size(), 1u);
    // A marker at the very end of a name is replaced too.
    EXPECT_EQ(r.document.listeRegionali->at(0).nome, "R\x80");
    ASSERT_EQ(r.document.aree.size(), 2u);
    const ImportedArea& a = r.document.aree[0];
    EXPECT_EQ(a.codice, "I");
    ASSERT_EQ(a.liste.size(), 2u);
    EXPECT_EQ(a.liste[0].numero, 2);
    EXPECT_EQ(a.liste[0].nome, "\x80 UNO #E");  // only the first marker becomes the euro sign
    ASSERT_EQ(a.liste[0].candidati.size(), 2u);
    EXPECT_EQ(a.liste[0].candidati[1].numero, 2);
    EXPECT_EQ(a.liste[0].candidati[1].nome, "BIANCHI LUCIA");
    // A Lista without Candidato children gives an empty vector, not an error.
    EXPECT_TRUE(a.liste[1].candidati.empty());
    // The address of the second area comes back, so FindAreaNode points into the document rather
    // than into a copy.
    EXPECT_EQ(FindAreaNode(r.document, "II", "NORD-ORIENTALE"), &r.document.aree[1]);
    EXPECT_EQ(FindAreaNode(r.document, "II", "NORD"), nullptr);
}

TEST(XmlLists, ADocumentWithoutElectionTypeReadsNothingElse) {
    // The empty Lista would be refused for its missing NumeroLista if read, so status Read shows
    // that nothing past the headers was looked at.
    const XmlReadResult r = ReadXmlListsDocument(Doc("<AreaGeografica><Lista/></AreaGeografica>", ""));
    EXPECT_EQ(r.status, XmlReadStatus::Read);
    EXPECT_EQ(r.document.tipo, "");
    EXPECT_TRUE(r.document.aree.empty());
}

TEST(XmlLists, RefusesTheWholeDocumentNamingTheElement) {
    struct Case {
        std::string text;
        XmlReadStatus status;
        std::string error;
    };
    const std::string area = "<AreaGeografica><CodiceArea>I</CodiceArea><DescrizioneArea>N</DescrizioneArea>";
    // The first three cases are text that never becomes a tree, which gives NotXml with an empty
    // error. The others are well-formed but fail one check, and the whole document is refused with
    // the first fault.
    const Case cases[] = {
        {"", XmlReadStatus::NotXml, ""},
        {"not xml at all", XmlReadStatus::NotXml, ""},
        {"<a><b></a>", XmlReadStatus::NotXml, ""},
        {Doc(area + "<Lista><NumeroLista>1x</NumeroLista><NomeLista>A</NomeLista></Lista></AreaGeografica>"),
         XmlReadStatus::Invalid,
         "L'elemento NumeroLista di Lista n. 1 di AreaGeografica n. 1 non è un numero intero: \"1x\"."},
        {Doc(area + "<Lista><NumeroLista>1</NumeroLista></Lista></AreaGeografica>"), XmlReadStatus::Invalid,
         "Nel documento manca l'elemento NomeLista di Lista n. 1 di AreaGeografica n. 1."},
        {Doc("<AreaGeografica><DescrizioneArea>N</DescrizioneArea></AreaGeografica>"), XmlReadStatus::Invalid,
         "Nel documento manca l'elemento CodiceArea di AreaGeografica n. 1."},
        {Doc(area + "<Lista><NumeroLista>1</NumeroLista><NomeLista>A</NomeLista><Candidato><Numero>1</Numero>"
                    "<Denominazione>Gda\xC5\x84sk</Denominazione></Candidato></Lista></AreaGeografica>"),
         XmlReadStatus::Invalid,
         "L'elemento Denominazione di Candidato n. 1 della Lista n. 1 di AreaGeografica n. 1 contiene il "
         "carattere \"\xC5\x84\" (U+0144), che l'archivio non può memorizzare."},
        {Doc(area +
             "<Lista><NumeroLista>1</NumeroLista><NomeLista>A</NomeLista><Candidato><Numero>99999999999"
             "</Numero><Denominazione>X</Denominazione></Candidato></Lista></AreaGeografica>"),
         XmlReadStatus::Invalid,
         "L'elemento Numero di Candidato n. 1 della Lista n. 1 di AreaGeografica n. 1 non è un numero "
         "intero: "
         "\"99999999999\"."},
        {Doc(area + "<Lista><NumeroLista>1</NumeroLista><NomeLista>A</NomeLista></Lista><Lista><NumeroLista>1"
                    "</NumeroLista><NomeLista>B</NomeLista></Lista></AreaGeografica>"),
         XmlReadStatus::Invalid, "Il numero 1 di Lista n. 2 di AreaGeografica n. 1 è ripetuto."},
        {Doc("<ListaRegionale><Lista><NumeroLista>1</NumeroLista></Lista></ListaRegionale>"),
         XmlReadStatus::Invalid, "Nel documento manca l'elemento NomeLista di Lista n. 1 di ListaRegionale."},
    };
    // SCOPED_TRACE prints the document text, so a failing case in the table can be identified.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const XmlReadResult r = ReadXmlListsDocument(c.text);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error, c.error);
    }
}

// The internal subset declares one entity with replacement text and one external system entity.
// Each case expects the reference to be named in the refusal, which shows that neither was
// substituted or fetched.
TEST(XmlLists, RefusesTheDocumentsOwnEntitiesWithoutExpandingThemOrReachingOut) {
    const std::string dtd =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x \"ESPANSO\"><!ENTITY f SYSTEM "
        "\"file:///etc/passwd\">]>";
    const std::string area = "<AreaGeografica><CodiceArea>I</CodiceArea><DescrizioneArea>N</DescrizioneArea>";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {dtd + "<d><TipoElezione>EUR&f;</TipoElezione></d>",
         "L'elemento TipoElezione contiene l'entità &f; dichiarata dal documento, che non viene letta."},
        {dtd + "<d><TipoElezione>EUR</TipoElezione>" + area +
             "<Lista><NumeroLista>1</NumeroLista><NomeLista>UNO &x; "
             "DUE</NomeLista></Lista></AreaGeografica></d>",
         "L'elemento NomeLista di Lista n. 1 di AreaGeografica n. 1 contiene l'entità &x; dichiarata dal "
         "documento, che non viene letta."},
        {dtd + "<d><TipoElezione>EUR</TipoElezione>" + area +
             "<Lista><NumeroLista>1</NumeroLista><NomeLista>A</NomeLista><Candidato><Numero>1</Numero>"
             "<Denominazione><b>&x;</b></Denominazione></Candidato></Lista></AreaGeografica></d>",
         "L'elemento Denominazione di Candidato n. 1 della Lista n. 1 di AreaGeografica n. 1 contiene "
         "l'entità &x; dichiarata dal documento, che non viene letta."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const XmlReadResult r = ReadXmlListsDocument(c.text);
        EXPECT_EQ(r.status, XmlReadStatus::Invalid);
        EXPECT_EQ(r.error, c.error);
    }
}

// Only the first uppercase "#E" changes; lowercase "#e" and an empty text come back as they were.
TEST(XmlLists, ReplaceEuroMarkerChangesOnlyTheFirstMarker) {
    EXPECT_EQ(ReplaceEuroMarker("A #E B #E"), "A \x80 B #E");
    EXPECT_EQ(ReplaceEuroMarker("#e"), "#e");
    EXPECT_EQ(ReplaceEuroMarker(""), "");
}

}  // namespace
}  // namespace app::import

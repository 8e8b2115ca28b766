// The document's smaller services: a blank document, the Info dictionary, the interactive form
// built on first use and the fonts the document makes for itself.
#include <array>
#include <string>
#include <string_view>

#include "pdf/document/document.h"
#include "pdf/document/xmp.h"
#include "pdf/file/base/dates.h"
#include "pdf/file/base/numbers.h"
#include "pdf/file/base/unique_name.h"
#include "pdf/file/crypto/digest.h"
#include "pdf/file/objects/text_string.h"

namespace pdf {

namespace {

constexpr std::array<std::string_view, TPDFForm::kStandardFontCount> kStandardBaseFonts = {
    "Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
    "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",          "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

constexpr int kHelvetica = 4;

}  // namespace

// Clears the document and builds a one-page document: a catalog, a pages root and one page with
// 612 by 792 media and crop boxes, plus an empty Info dictionary. The trailer gets /Root, /Info
// and two equal /ID strings. The page is selected, and the method always returns 1.
int TPDFDocument::NewDocument() {
    Clear();
    version_ = "1.4";
    TPDFDictionary* info = pool_->NewDictionary();
    TPDFDictionary* catalog = pool_->NewDictionary();
    TPDFDictionary* pages = pool_->NewDictionary();
    TPDFDictionary* page = pool_->NewDictionary();
    TPDFDictionary* resources = pool_->NewDictionary();

    // Objects are numbered in the order AddObjectRef is called: pages 1, then page 2 (in Kids),
    // catalog 3 and info 4. These are the /Root 3 0 R and /Info 4 0 R the test expects. The pages
    // root is registered first so the page's /Parent can point at it.
    TPDFIndRef* pagesRef = AddObjectRef(pages);
    page->SetValue("Type", pool_->NewName("Page"));
    page->SetValue("Parent", pagesRef);
    page->SetValue("MediaBox", pool_->NewIntegerArray({0, 0, 612, 792}));
    page->SetValue("CropBox", pool_->NewIntegerArray({0, 0, 612, 792}));
    resources->SetValue(
        "ProcSet", pool_->NewArrayOf({pool_->NewName("PDF"), pool_->NewName("Text"), pool_->NewName("ImageB"),
                                      pool_->NewName("ImageC"), pool_->NewName("ImageI")}));
    page->SetValue("Resources", resources);

    pages->SetValue("Type", pool_->NewName("Pages"));
    pages->SetValue("Count", pool_->NewNumeric(1));
    pages->SetValue("Kids", pool_->NewArrayOf({AddObjectRef(page)}));

    catalog->SetValue("Type", pool_->NewName("Catalog"));
    // A separate reference object with the pages root's number and generation 0, since pagesRef
    // itself is already stored under the page's /Parent.
    catalog->SetValue("Pages", pool_->NewIndRef(pagesRef->RefNumber(), 0));

    // The identifier only has to differ between documents made at different moments.
    MD5Digest digest{};
    // The MD5 of the current local date-time serial written as text. Its 16 bytes are stored as a
    // hexadecimal string of 32 digits, and the same string fills both /ID entries.
    MD5OfString(FloatToGeneralText(DateTimeToSerial(CurrentLocalDateTime())), digest);
    std::string id;
    MD5DigestToBytes(digest, id);

    trailer_->SetValue("Root", AddObjectRef(catalog));
    trailer_->SetValue("Info", AddObjectRef(info));
    trailer_->SetValue("ID", pool_->NewArrayOf({pool_->NewString(id, TPDFString::kHexadecimal),
                                                pool_->NewString(id, TPDFString::kHexadecimal)}));

    // MakePageTree builds pageTree_ over the new root, so SelectPage(1) has to come after it.
    pagesRoot_ = pages;
    MakePageTree(pages);
    pageTree_->SelectPage(1);
    return 1;
}

// Returns the trailer's /Info if it is a dictionary. If /Info is absent or of another kind, a new
// dictionary is registered as an indirect object and set in its place, so a second call returns
// that same dictionary.
TPDFDictionary* TPDFDocument::InfoDictionary() {
    if (TPDFDictionary* info = As<TPDFDictionary>(trailer_->GetValue("Info", true))) {
        return info;
    }
    TPDFDictionary* info = pool_->NewDictionary();
    trailer_->SetValue("Info", AddObjectRef(info));
    return info;
}

namespace {

using MirrorSetter = void (TOstrelPDFLibraryXMP::*)(std::u16string_view);

// The Info keys mirrored into the metadata packet, with the packet's setter of each.
constexpr std::array<std::pair<std::string_view, MirrorSetter>, 8> kMirroredInfoKeys = {{
    {"Title", &TOstrelPDFLibraryXMP::SetTitle},
    {"Author", &TOstrelPDFLibraryXMP::SetAuthor},
    {"Subject", &TOstrelPDFLibraryXMP::SetSubject},
    {"Keywords", &TOstrelPDFLibraryXMP::SetKeywords},
    {"Creator", &TOstrelPDFLibraryXMP::SetCreator},
    {"Producer", &TOstrelPDFLibraryXMP::SetProducer},
    {"CreationDate", &TOstrelPDFLibraryXMP::SetCreationDate},
    {"ModDate", &TOstrelPDFLibraryXMP::SetModDate},
}};

// The key of the packet's own property, which the Info dictionary does not hold.
constexpr std::string_view kDcSubjectKey = "dc:subject";

}  // namespace

// Rebuilds the packet from scratch. A stored XML metadata stream wins. Without one, each of the
// eight mirrored Info keys whose value is a string is copied in, and values of any other kind are
// skipped. Without an Info dictionary the packet stays empty.
void TPDFDocument::MakeMetadataPacket() {
    xmp_ = std::make_unique<TOstrelPDFLibraryXMP>();
    const std::string stored = ReadMetadataStream();
    if (!stored.empty()) {
        xmp_->LoadFromText(stored);
        return;
    }
    // A document without a packet gets one that says what its Info dictionary says.
    const auto* info = As<TPDFDictionary>(trailer_->GetValue("Info", true));
    if (info == nullptr) {
        return;
    }
    for (const auto& [key, setter] : kMirroredInfoKeys) {
        if (const auto* text = As<TPDFString>(info->GetValue(key, true))) {
            (xmp_.get()->*setter)(PDFTextToWide(text->GetValue()));
        }
    }
}

// The packet is made on first use, before this change, so it starts from the stored stream or from
// the Info dictionary as it was. Only the eight mirrored keys reach both places. Other keys go to
// Info alone, and dc:subject goes to the packet alone.
void TPDFDocument::SetInfoValue(std::string_view key, std::u16string_view value) {
    if (xmp_ == nullptr) {
        MakeMetadataPacket();
    }
    if (key == kDcSubjectKey) {
        xmp_->SetDcSubject(value);
        return;
    }
    SetInfoString(key, WideToPDFText(value, false));
    for (const auto& [name, setter] : kMirroredInfoKeys) {
        if (name == key) {
            (xmp_.get()->*setter)(value);
        }
    }
}

// Returns the decoded data only when the catalog's /Metadata is a stream whose dictionary has type
// Metadata and a /Subtype or /SubType name of XML. In every other case, including a decoding
// failure, it returns an empty string, which MakeMetadataPacket takes as no stored packet.
std::string TPDFDocument::ReadMetadataStream() {
    TPDFObject* metadata = RootDictionary()->GetValue("Metadata", true);
    auto* stream = As<TPDFStream>(metadata);
    TPDFDictionary* dictionary = stream != nullptr ? stream->GetDictionary() : nullptr;
    if (dictionary == nullptr || dictionary->GetTypeName() != "Metadata") {
        return {};
    }
    const auto isXml = [&](std::string_view key) {
        const auto* name = As<TPDFName>(dictionary->GetValue(key, true));
        return name != nullptr && name->GetValue() == "XML";
    };
    std::string data;
    if ((isXml("Subtype") || isXml("SubType")) && stream->GetDecodedData(data)) {
        return data;
    }
    return {};
}

// The stream is written only when the trailer has no /Encrypt; in either case the packet is
// rebuilt from the text. A /Metadata value that is not a stream is replaced by a new indirect
// stream.
void TPDFDocument::WriteMetadataStream(std::string_view text) {
    if (trailer_->GetValue("Encrypt", false) == nullptr) {
        TPDFDictionary* catalog = RootDictionary();
        auto* stream = As<TPDFStream>(catalog->GetValue("Metadata", true));
        if (stream == nullptr) {
            stream = pool_->NewStream(std::string_view(), false);
            catalog->DeleteKey("Metadata");
            catalog->SetValue("Metadata", AddObjectRef(stream));
        }
        TPDFDictionary* dictionary = stream->GetDictionary();
        if (dictionary == nullptr) {
            dictionary = pool_->NewDictionary();
            stream->SetDictionary(dictionary);
        }
        // Type and Subtype are set to Metadata and XML, the values ReadMetadataStream checks, and
        // DecodeParms is dropped along with the old data.
        dictionary->DeleteKey("Type");
        dictionary->SetValue("Type", pool_->NewName("Metadata"));
        dictionary->DeleteKey("Subtype");
        dictionary->SetValue("Subtype", pool_->NewName("XML"));
        dictionary->DeleteKey("DecodeParms");
        stream->SetData(text, false);
    }
    xmp_ = std::make_unique<TOstrelPDFLibraryXMP>();
    xmp_->LoadFromText(text);
}

// An existing string is changed in place, so it keeps its object and its hexadecimal or literal
// mode. A stream value has its raw data emptied before being replaced. Any other kind, such as a
// number, is replaced by a new literal string.
void TPDFDocument::SetInfoString(std::string_view key, std::string bytes) {
    TPDFDictionary* info = InfoDictionary();
    TPDFObject* current = info->GetValue(key, true);
    if (auto* text = As<TPDFString>(current)) {
        text->SetValue(std::move(bytes));
        return;
    }
    if (auto* stream = As<TPDFStream>(current)) {
        stream->SetRawData(std::string());
    }
    info->SetValue(key, pool_->NewString(std::move(bytes), TPDFString::kLiteral));
}

// The catalog is read only on the first call. formExamined_ makes every later call just report
// whether form_ exists, even after a failure.
bool TPDFDocument::EnsureForm() {
    if (formExamined_) {
        return form_ != nullptr;
    }
    formExamined_ = true;
    TPDFDictionary* catalog = RootDictionary();
    TPDFDictionary* acroForm = As<TPDFDictionary>(catalog->GetValue("AcroForm", true));
    if (acroForm == nullptr) {
        acroForm = As<TPDFDictionary>(catalog->GetValue("Acroform", true));
        if (acroForm != nullptr) {
            // A useless /AcroForm beside it would leave the catalog with the key twice.
            catalog->DeleteKey("AcroForm");
            catalog->RenameKey("Acroform", "AcroForm");
        }
    }
    if (acroForm == nullptr) {
        return false;
    }
    form_ = std::make_unique<TPDFForm>();
    form_->OnNewObject = [this](TPDFObject*, std::int32_t& number, TPDFObject* object,
                                std::int32_t& generation) { RegisterNewObject(object, number, generation); };
    // The hooks are set before LoadFromAcroForm, so new objects, standard fonts and field
    // appearances made during the load go through the document.
    form_->OnStandardFont = [this](int index) { return FormStandardFont(index); };
    form_->OnBuildAppearance = [](TPDFField& field) { field.BuildFieldAppearance(true); };
    form_->LoadFromAcroForm(acroForm);
    return true;
}

// Indexes 0 to 13 are accepted and any other index gives nullptr. The resource name is "FennicF"
// plus eight unique characters, 15 in all. The font is owned by fonts_, and the pointer returned
// stays valid while the list holds it.
TPDFFont* TPDFDocument::AddStandardFont(int index) {
    if (index < 0 || index >= TPDFForm::kStandardFontCount) {
        return nullptr;
    }
    auto font = std::make_unique<TPDFFont>(*pool_, "FennicF" + NewUniqueName8());
    font->MakeStandardFont(kStandardBaseFonts[static_cast<std::size_t>(index)], index + 1);
    fonts_.push_back(std::move(font));
    return fonts_.back().get();
}

// An out-of-range index falls back to Helvetica, so 99 gives the same font as 4. Each call adds a
// new font, even for an index already used. The font is named by the form's short name and is
// added to the form's resources only when a form has been made.
TPDFIndRef* TPDFDocument::FormStandardFont(int index) {
    if (index < 0 || index >= TPDFForm::kStandardFontCount) {
        index = kHelvetica;
    }
    auto font = std::make_unique<TPDFFont>(*pool_, std::string(TPDFForm::StandardFontShortName(index)));
    font->MakeStandardFont(kStandardBaseFonts[static_cast<std::size_t>(index)], index + 1);
    fonts_.push_back(std::move(font));
    TPDFFont& added = *fonts_.back();
    if (form_ != nullptr) {
        form_->AddFontResource(added);
    }
    return As<TPDFIndRef>(added.Reference());
}

// Any index outside 0 to FontCount() minus 1, negative ones included, gives nullptr.
TPDFFont* TPDFDocument::Font(int index) const {
    return index >= 0 && index < FontCount() ? fonts_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Compares pointers only, so a font equal in content but not in the list is not found.
bool TPDFDocument::HasFont(const TPDFFont* font) const {
    for (const auto& item : fonts_) {
        if (item.get() == font) {
            return true;
        }
    }
    return false;
}

}  // namespace pdf

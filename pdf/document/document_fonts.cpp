// The document's fonts made from installed fonts and the fonts of its text boxes. The fonts
// themselves are built by TPDFFont; the document only names them and keeps them in its list.
#include <string>

#include "pdf/document/document.h"
#include "pdf/file/base/unique_name.h"
#include "pdf/file/base/utf.h"

namespace pdf {
namespace {

// Helvetica, Helvetica-Bold, Helvetica-Oblique and Helvetica-BoldOblique in the standard font
// table, in the order regular, bold, italic, bold italic.
constexpr std::array<int, 4> kTextBoxStandardFonts = {4, 5, 7, 6};

}  // namespace

TPDFFont* TPDFDocument::AddFontByName(std::u16string_view name, int options) {
    auto font = std::make_unique<TPDFFont>(*pool_, "FennicF" + NewUniqueName8());
    font->SetCompress(Compression);
    if (!font->AddTrueTypeFont(WideToUTF8(name), options != 0)) {
        return nullptr;
    }
    fonts_.push_back(std::move(font));
    return fonts_.back().get();
}

const std::array<TPDFFont*, 4>& TPDFDocument::UseTextBoxFonts() {
    if (textBoxFonts_[0] == nullptr) {
        for (std::size_t i = 0; i < textBoxFonts_.size(); ++i) {
            textBoxFonts_[i] = AddStandardFont(kTextBoxStandardFonts[i]);
        }
    }
    TPDFPainter& painter = pageTree_->Painter();
    for (std::size_t i = 0; i < textBoxFonts_.size(); ++i) {
        painter.SetTextBoxFont(static_cast<int>(i), textBoxFonts_[i]);
        pageTree_->AddFontResource(*textBoxFonts_[i]);
    }
    return textBoxFonts_;
}

}  // namespace pdf

// Markup handed to the painter's HTML text box: the input is taken as UTF-16BE bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/document/font.h"
#include "pdf/document/html_textbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pdf::TPDFFont regular("Helv");
    regular.ApplyStandardFont("Helvetica", 5);
    pdf::TPDFFont bold("HeBo");
    bold.ApplyStandardFont("Helvetica-Bold", 6);
    pdf::TPDFPainter painter;
    painter.SetFont(&regular, 10);
    // Slots 0 and 1 of the text box get the regular and bold faces, and one named style is added
    // before the settings are taken.
    painter.SetTextBoxFont(0, &regular);
    painter.SetTextBoxFont(1, &bold);
    painter.AddTextBoxStyle("nome", "color:#FF0000; font-size:12");
    // The settings are taken from the painter after the fonts and the style are registered; only
    // the position and width are changed afterwards.
    pdf::THTMLSettings settings = painter.TextBoxSettings();
    settings.left = 10;
    settings.top = 700;
    settings.width = 200;
    pdf::TPDFHTMLTextBox box(painter, settings);
    box.Render(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

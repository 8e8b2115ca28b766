#pragma once
// The painter's HTML text box: a small subset of HTML laid out into a box of a given width.
//
// Markup understood: <b>/<strong>, <i>/<em>, <u>, <s>/<strike>, <br>, <p>...</p>,
// <font color="#rrggbb" size="points">, <span class="name" style="...">; the entities &amp;
// &lt; &gt; &quot; &apos; &nbsp; and numeric &#NNN; / &#xHHHH;. Style declarations (in a style
// attribute, or in the settings' name=value pairs that a class attribute names) understand
// color, font-size, font-weight:bold, font-style:italic and text-decoration
// (underline, line-through). Other tags are ignored, their text kept.

#include <string_view>

#include "pdf/document/painter.h"

namespace pdf {

class TPDFHTMLTextBox {
  public:
    TPDFHTMLTextBox(TPDFPainter& painter, const THTMLSettings& settings)
        : painter_(painter), settings_(settings) {}

    // Renders UTF-16 text given as two bytes per unit, high byte first. Returns the height used.
    double Render(std::string_view bytes);

  private:
    TPDFPainter& painter_;
    const THTMLSettings& settings_;
};

}  // namespace pdf

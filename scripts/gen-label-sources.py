#!/usr/bin/env python3
"""Writes the editable sources of the label templates shipped with the program: LibreOffice Writer
flat-XML documents (.fodt) whose form controls carry the field names the label print fills.
Offices change the look in LibreOffice and export again with scripts/export-label-templates.sh;
this generator only makes the first layout and is not needed for that."""

import sys
from pathlib import Path
from xml.sax.saxutils import escape

# Candidate fields per list: an Italian municipal council has at most 48 seats besides the mayor.
CANDIDATES = 48
# Lists on the summary page: the largest elections hold about 40 lists.
SUMMARY_LISTS = 48
# Regional lists on the regional-lists page.
REGIONAL_LISTS = 24

HEADER = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:xforms="http://www.w3.org/2002/xforms" xmlns:dom="http://www.w3.org/2001/xml-events"
 xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" xmlns:ooo="http://openoffice.org/2004/office"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Helvetica" svg:font-family="Helvetica" style:font-family-generic="swiss"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:text-properties style:font-name="Helvetica" fo:font-size="10pt" fo:language="it" fo:country="IT"/>
  </style:default-style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="gr1" style:family="graphic">
   <style:graphic-properties fo:border="none" fo:background-color="transparent" draw:fill="none"
    style:wrap="run-through" style:run-through="foreground" style:vertical-pos="from-top"
    style:vertical-rel="page" style:horizontal-pos="from-left" style:horizontal-rel="page"/>
  </style:style>
  <style:style style:name="fr1" style:family="graphic">
   <style:graphic-properties fo:border="none" draw:stroke="none" draw:fill="none" fo:padding="0cm"
    draw:textarea-vertical-align="middle" style:wrap="run-through" style:run-through="foreground" style:vertical-pos="from-top"
    style:vertical-rel="page" style:horizontal-pos="from-left" style:horizontal-rel="page"/>
  </style:style>
  <style:style style:name="fr2" style:family="graphic">
   <style:graphic-properties draw:stroke="solid" svg:stroke-width="0.02cm" svg:stroke-color="#000000"
    draw:fill="none" fo:padding="0cm" style:wrap="run-through" style:run-through="background" style:vertical-pos="from-top"
    style:vertical-rel="page" style:horizontal-pos="from-left" style:horizontal-rel="page"/>
  </style:style>
{paragraph_styles}
  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" style:print-orientation="portrait"
    fo:margin-top="1cm" fo:margin-bottom="1cm" fo:margin-left="1cm" fo:margin-right="1cm"/>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"/>
 </office:master-styles>
 <office:body>
  <office:text>
   <office:forms form:automatic-focus="false" form:apply-design-mode="false">
    <form:form form:name="Etichette" form:apply-filter="true" form:command-type="table"
     form:control-implementation="ooo:com.sun.star.form.component.Form">
{controls}
    </form:form>
   </office:forms>
   <text:p>
{shapes}
   </text:p>
  </office:text>
 </office:body>
</office:document>
"""

# Paragraph styles: (name, alignment, size in whole points, bold). A control takes its font and
# alignment from an automatic paragraph style; only whole sizes survive the export.
STYLES = [
    ("Ps", "start", 9, False),
    ("Pl", "start", 10, False),
    ("Pr", "end", 9, False),
    ("Pt", "center", 14, True),
    ("Pn", "center", 16, True),
    ("Pb", "start", 12, True),
    ("Ph", "start", 10, True),
]


def paragraph_styles():
    out = []
    for name, align, size, bold in STYLES:
        weight = ' fo:font-weight="bold"' if bold else ""
        out.append(
            f'  <style:style style:name="{name}" style:family="paragraph">\n'
            f'   <style:paragraph-properties fo:text-align="{align}"/>\n'
            f'   <style:text-properties style:font-name="Helvetica" fo:font-size="{size}pt"{weight}/>\n'
            f"  </style:style>"
        )
    return "\n".join(out)


class Page:
    def __init__(self):
        self.controls = []
        self.shapes = []

    def field(self, name, x, y, w, h, style):
        cid = f"c{len(self.controls) + 1}"
        self.controls.append(
            f'     <form:text form:name="{name}" form:control-implementation='
            f'"ooo:com.sun.star.form.component.TextField" xml:id="{cid}" form:id="{cid}"/>'
        )
        self.shapes.append(
            f'    <draw:control text:anchor-type="page" text:anchor-page-number="1" draw:style-name="gr1"'
            f' draw:text-style-name="{style}" svg:x="{x:.2f}cm" svg:y="{y:.2f}cm" svg:width="{w:.2f}cm"'
            f' svg:height="{h:.2f}cm" draw:control="{cid}"/>'
        )

    def text(self, content, x, y, w, h, style, boxed=False):
        frame = "fr2" if boxed else "fr1"
        self.shapes.append(
            f'    <draw:frame draw:style-name="{frame}" text:anchor-type="page" text:anchor-page-number="1"'
            f' svg:x="{x:.2f}cm" svg:y="{y:.2f}cm" svg:width="{w:.2f}cm" svg:height="{h:.2f}cm">'
            f'<draw:text-box><text:p text:style-name="{style}">{escape(content)}</text:p></draw:text-box>'
            f"</draw:frame>"
        )

    def box(self, x, y, w, h):
        self.text("", x, y, w, h, "Ps", boxed=True)

    def document(self):
        return HEADER.format(
            paragraph_styles=paragraph_styles(),
            controls="\n".join(self.controls),
            shapes="\n".join(self.shapes),
        )


def candidate_column(page, column, first, count, x, y, step, width):
    for i in range(count):
        k = first + i
        top = y + i * step
        page.text(f"{k}.", x, top, 0.8, step, "Pr")
        page.field(f"C{column}.{k}", x + 0.9, top + (step - min(step * 0.9, 0.55)) / 2, width, min(step * 0.9, 0.55), "Ps")


def list_heading(page, column, x, y, width):
    page.text("Lista n.", x, y + 0.2, 1.6, 0.6, "Ph")
    page.field(f"NUM{column}", x + 1.6, y, 1.4, 0.9, "Pn")
    page.field(f"NOME{column}", x + 3.1, y + 0.1, width - 3.1, 0.8, "Pb")
    page.box(x - 0.1, y - 0.1, width + 0.2, 1.1)


def label_page_one(first):
    page = Page()
    top = 1.5
    if first:
        page.text("Elezioni comunali - etichette per i verbali delle sezioni", 1.0, 1.0, 19.0, 0.8, "Pt")
        top = 2.3
    list_heading(page, 1, 1.5, top, 18.0)
    page.text("Candidati alla carica di consigliere comunale", 1.5, top + 1.4, 18.0, 0.6, "Ph")
    half = CANDIDATES // 2
    step = (28.2 - (top + 2.2)) / half
    candidate_column(page, 1, 1, half, 1.0, top + 2.2, step, 8.0)
    candidate_column(page, 1, half + 1, half, 10.5, top + 2.2, step, 8.0)
    return page


def label_page_two(first):
    page = Page()
    top = 1.5
    if first:
        page.text("Elezioni comunali - etichette per i verbali delle sezioni", 1.0, 1.0, 19.0, 0.8, "Pt")
        top = 2.3
    for column, x in ((1, 1.2), (2, 11.0)):
        list_heading(page, column, x, top, 8.8)
        step = (28.6 - (top + 1.4)) / CANDIDATES
        candidate_column(page, column, 1, CANDIDATES, x - 0.9, top + 1.4, step, 8.6)
    return page


def summary_page(second_heading):
    page = Page()
    page.text("Riepilogo delle liste", 1.0, 1.0, 19.0, 0.8, "Pt")
    page.text("N.", 1.0, 2.0, 0.8, 0.6, "Ph")
    page.text("Lista", 2.0, 2.0, 9.0, 0.6, "Ph")
    page.text(second_heading, 11.2, 2.0, 8.8, 0.6, "Ph")
    step = (28.4 - 2.8) / SUMMARY_LISTS
    for n in range(1, SUMMARY_LISTS + 1):
        top = 2.8 + (n - 1) * step
        page.text(f"{n}.", 0.9, top, 0.8, step, "Pr")
        page.field(f"L1.{n}", 2.0, top, 9.0, step * 0.9, "Ps")
        page.field(f"S1.{n}", 11.2, top, 8.8, step * 0.9, "Ps")
    return page


def regional_page():
    page = Page()
    page.text("Liste regionali collegate", 1.0, 1.0, 19.0, 0.8, "Pt")
    step = 1.0
    for n in range(1, REGIONAL_LISTS + 1):
        top = 2.4 + (n - 1) * step
        page.text(f"{n}.", 0.9, top, 0.8, step, "Pr")
        page.field(f"R1.{n}", 2.0, top, 17.0, step * 0.8, "Pl")
    return page


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "app/modelli/sorgenti")
    out.mkdir(parents=True, exist_ok=True)
    pages = {
        "COM_2016_1": label_page_one(False),
        "COM_2016_1_1": label_page_one(True),
        "COM_2016_1_LIS": summary_page("Lista (etichetta)"),
        "COM_2016_1_LR": regional_page(),
        "COM_2016_2": label_page_two(False),
        "COM_2016_2_1": label_page_two(True),
        "COM_2016_2_LIS": summary_page("Candidato sindaco"),
        "COM_2016_2_LR": regional_page(),
    }
    for name, page in pages.items():
        (out / f"{name}.fodt").write_text(page.document(), encoding="utf-8")


if __name__ == "__main__":
    main()

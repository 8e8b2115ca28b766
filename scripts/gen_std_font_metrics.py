#!/usr/bin/env python3
"""Generate pdf/document/std_font_metrics.cpp from the URW base-35 AFM files.

The URW fonts shipped by Debian's fonts-urw-base35 carry the same advance widths as the
14 standard PDF fonts, so their AFM files are the source of the width tables. The encoding
columns are the character-set tables of the PDF standard (StandardEncoding from the AFM
code assignments, WinAnsiEncoding and MacRomanEncoding by way of the matching code pages,
PDFDocEncoding from its published table) and the Unicode values come from the Adobe Glyph
List.

Run from the project root:  python3 scripts/gen_std_font_metrics.py [AFM folder]
"""
import os
import sys

AFM_DIR = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/type1/urw-base35"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pdf", "document",
                   "std_font_metrics.cpp")

# The 12 Latin standard fonts in their 1-based index order, with the URW file carrying
# their metrics.
LATIN_FONTS = [
    ("Courier", "NimbusMonoPS-Regular"),
    ("Courier-Bold", "NimbusMonoPS-Bold"),
    ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic"),
    ("Courier-Oblique", "NimbusMonoPS-Italic"),
    ("Helvetica", "NimbusSans-Regular"),
    ("Helvetica-Bold", "NimbusSans-Bold"),
    ("Helvetica-BoldOblique", "NimbusSans-BoldItalic"),
    ("Helvetica-Oblique", "NimbusSans-Italic"),
    ("Times-Roman", "NimbusRoman-Regular"),
    ("Times-Bold", "NimbusRoman-Bold"),
    ("Times-Italic", "NimbusRoman-Italic"),
    ("Times-BoldItalic", "NimbusRoman-BoldItalic"),
]
SYMBOL_AFM = "StandardSymbolsPS"
DINGBATS_AFM = "D050000L"

# Adobe Glyph List values of the standard Latin character set (first value where the
# list gives several).
AGL = {
    "A": 0x41, "AE": 0xC6, "Aacute": 0xC1, "Acircumflex": 0xC2, "Adieresis": 0xC4,
    "Agrave": 0xC0, "Aring": 0xC5, "Atilde": 0xC3, "B": 0x42, "C": 0x43, "Ccedilla": 0xC7,
    "D": 0x44, "E": 0x45, "Eacute": 0xC9, "Ecircumflex": 0xCA, "Edieresis": 0xCB,
    "Egrave": 0xC8, "Eth": 0xD0, "Euro": 0x20AC, "F": 0x46, "G": 0x47, "H": 0x48, "I": 0x49,
    "Iacute": 0xCD, "Icircumflex": 0xCE, "Idieresis": 0xCF, "Igrave": 0xCC, "J": 0x4A,
    "K": 0x4B, "L": 0x4C, "Lslash": 0x141, "M": 0x4D, "N": 0x4E, "Ntilde": 0xD1, "O": 0x4F,
    "OE": 0x152, "Oacute": 0xD3, "Ocircumflex": 0xD4, "Odieresis": 0xD6, "Ograve": 0xD2,
    "Oslash": 0xD8, "Otilde": 0xD5, "P": 0x50, "Q": 0x51, "R": 0x52, "S": 0x53,
    "Scaron": 0x160, "T": 0x54, "Thorn": 0xDE, "U": 0x55, "Uacute": 0xDA,
    "Ucircumflex": 0xDB, "Udieresis": 0xDC, "Ugrave": 0xD9, "V": 0x56, "W": 0x57, "X": 0x58,
    "Y": 0x59, "Yacute": 0xDD, "Ydieresis": 0x178, "Z": 0x5A, "Zcaron": 0x17D, "a": 0x61,
    "aacute": 0xE1, "acircumflex": 0xE2, "acute": 0xB4, "adieresis": 0xE4, "ae": 0xE6,
    "agrave": 0xE0, "ampersand": 0x26, "aring": 0xE5, "asciicircum": 0x5E,
    "asciitilde": 0x7E, "asterisk": 0x2A, "at": 0x40, "atilde": 0xE3, "b": 0x62,
    "backslash": 0x5C, "bar": 0x7C, "braceleft": 0x7B, "braceright": 0x7D,
    "bracketleft": 0x5B, "bracketright": 0x5D, "breve": 0x2D8, "brokenbar": 0xA6,
    "bullet": 0x2022, "c": 0x63, "caron": 0x2C7, "ccedilla": 0xE7, "cedilla": 0xB8,
    "cent": 0xA2, "circumflex": 0x2C6, "colon": 0x3A, "comma": 0x2C, "copyright": 0xA9,
    "currency": 0xA4, "d": 0x64, "dagger": 0x2020, "daggerdbl": 0x2021, "degree": 0xB0,
    "dieresis": 0xA8, "divide": 0xF7, "dollar": 0x24, "dotaccent": 0x2D9, "dotlessi": 0x131,
    "e": 0x65, "eacute": 0xE9, "ecircumflex": 0xEA, "edieresis": 0xEB, "egrave": 0xE8,
    "eight": 0x38, "ellipsis": 0x2026, "emdash": 0x2014, "endash": 0x2013, "equal": 0x3D,
    "eth": 0xF0, "exclam": 0x21, "exclamdown": 0xA1, "f": 0x66, "fi": 0xFB01, "five": 0x35,
    "fl": 0xFB02, "florin": 0x192, "four": 0x34, "fraction": 0x2044, "g": 0x67,
    "germandbls": 0xDF, "grave": 0x60, "greater": 0x3E, "guillemotleft": 0xAB,
    "guillemotright": 0xBB, "guilsinglleft": 0x2039, "guilsinglright": 0x203A, "h": 0x68,
    "hungarumlaut": 0x2DD, "hyphen": 0x2D, "i": 0x69, "iacute": 0xED, "icircumflex": 0xEE,
    "idieresis": 0xEF, "igrave": 0xEC, "j": 0x6A, "k": 0x6B, "l": 0x6C, "less": 0x3C,
    "logicalnot": 0xAC, "lslash": 0x142, "m": 0x6D, "macron": 0xAF, "minus": 0x2212,
    "mu": 0xB5, "multiply": 0xD7, "n": 0x6E, "nine": 0x39, "ntilde": 0xF1,
    "numbersign": 0x23, "o": 0x6F, "oacute": 0xF3, "ocircumflex": 0xF4, "odieresis": 0xF6,
    "oe": 0x153, "ogonek": 0x2DB, "ograve": 0xF2, "one": 0x31, "onehalf": 0xBD,
    "onequarter": 0xBC, "onesuperior": 0xB9, "ordfeminine": 0xAA, "ordmasculine": 0xBA,
    "oslash": 0xF8, "otilde": 0xF5, "p": 0x70, "paragraph": 0xB6, "parenleft": 0x28,
    "parenright": 0x29, "percent": 0x25, "period": 0x2E, "periodcentered": 0xB7,
    "perthousand": 0x2030, "plus": 0x2B, "plusminus": 0xB1, "q": 0x71, "question": 0x3F,
    "questiondown": 0xBF, "quotedbl": 0x22, "quotedblbase": 0x201E, "quotedblleft": 0x201C,
    "quotedblright": 0x201D, "quoteleft": 0x2018, "quoteright": 0x2019,
    "quotesinglbase": 0x201A, "quotesingle": 0x27, "r": 0x72, "registered": 0xAE,
    "ring": 0x2DA, "s": 0x73, "scaron": 0x161, "section": 0xA7, "semicolon": 0x3B,
    "seven": 0x37, "six": 0x36, "slash": 0x2F, "space": 0x20, "sterling": 0xA3, "t": 0x74,
    "thorn": 0xFE, "three": 0x33, "threequarters": 0xBE, "threesuperior": 0xB3,
    "tilde": 0x2DC, "trademark": 0x2122, "two": 0x32, "twosuperior": 0xB2, "u": 0x75,
    "uacute": 0xFA, "ucircumflex": 0xFB, "udieresis": 0xFC, "ugrave": 0xF9,
    "underscore": 0x5F, "v": 0x76, "w": 0x77, "x": 0x78, "y": 0x79, "yacute": 0xFD,
    "ydieresis": 0xFF, "yen": 0xA5, "z": 0x7A, "zcaron": 0x17E, "zero": 0x30,
}

# PDFDocEncoding: identity except these bytes.
PDFDOC_EXCEPTIONS = {
    0x16: 0x17, 0x18: 0x2D8, 0x19: 0x2C7, 0x1A: 0x2C6, 0x1B: 0x2D9, 0x1C: 0x2DD,
    0x1D: 0x2DB, 0x1E: 0x2DA, 0x1F: 0x2DC, 0x7F: 0xFFFD, 0x80: 0x2022, 0x81: 0x2020,
    0x82: 0x2021, 0x83: 0x2026, 0x84: 0x2014, 0x85: 0x2013, 0x86: 0x192, 0x87: 0x2044,
    0x88: 0x2039, 0x89: 0x203A, 0x8A: 0x2212, 0x8B: 0x2030, 0x8C: 0x201E, 0x8D: 0x201C,
    0x8E: 0x201D, 0x8F: 0x2018, 0x90: 0x2019, 0x91: 0x201A, 0x92: 0x2122, 0x93: 0xFB01,
    0x94: 0xFB02, 0x95: 0x141, 0x96: 0x152, 0x97: 0x160, 0x98: 0x178, 0x99: 0x17D,
    0x9A: 0x131, 0x9B: 0x142, 0x9C: 0x153, 0x9D: 0x161, 0x9E: 0x17E, 0x9F: 0xFFFD,
    0xA0: 0x20AC, 0xAD: 0xFFFD,
}

# Unicode values of the Symbol font's built-in encoding (Adobe Glyph List for Symbol,
# private-use values for the bracket and arrow pieces), by byte code.
SYMBOL_UNICODE = {
    32: 0x20, 33: 0x21, 34: 0x2200, 35: 0x23, 36: 0x2203, 37: 0x25, 38: 0x26, 39: 0x220B,
    40: 0x28, 41: 0x29, 42: 0x2217, 43: 0x2B, 44: 0x2C, 45: 0x2212, 46: 0x2E, 47: 0x2F,
    48: 0x30, 49: 0x31, 50: 0x32, 51: 0x33, 52: 0x34, 53: 0x35, 54: 0x36, 55: 0x37,
    56: 0x38, 57: 0x39, 58: 0x3A, 59: 0x3B, 60: 0x3C, 61: 0x3D, 62: 0x3E, 63: 0x3F,
    64: 0x2245, 65: 0x391, 66: 0x392, 67: 0x3A7, 68: 0x2206, 69: 0x395, 70: 0x3A6,
    71: 0x393, 72: 0x397, 73: 0x399, 74: 0x3D1, 75: 0x39A, 76: 0x39B, 77: 0x39C, 78: 0x39D,
    79: 0x39F, 80: 0x3A0, 81: 0x398, 82: 0x3A1, 83: 0x3A3, 84: 0x3A4, 85: 0x3A5, 86: 0x3C2,
    87: 0x2126, 88: 0x39E, 89: 0x3A8, 90: 0x396, 91: 0x5B, 92: 0x2234, 93: 0x5D, 94: 0x22A5,
    95: 0x5F, 96: 0xF8E5, 97: 0x3B1, 98: 0x3B2, 99: 0x3C7, 100: 0x3B4, 101: 0x3B5,
    102: 0x3C6, 103: 0x3B3, 104: 0x3B7, 105: 0x3B9, 106: 0x3D5, 107: 0x3BA, 108: 0x3BB,
    109: 0xB5, 110: 0x3BD, 111: 0x3BF, 112: 0x3C0, 113: 0x3B8, 114: 0x3C1, 115: 0x3C3,
    116: 0x3C4, 117: 0x3C5, 118: 0x3D6, 119: 0x3C9, 120: 0x3BE, 121: 0x3C8, 122: 0x3B6,
    123: 0x7B, 124: 0x7C, 125: 0x7D, 126: 0x223C, 160: 0x20AC, 161: 0x3D2, 162: 0x2032,
    163: 0x2264, 164: 0x2044, 165: 0x221E, 166: 0x192, 167: 0x2663, 168: 0x2666,
    169: 0x2665, 170: 0x2660, 171: 0x2194, 172: 0x2190, 173: 0x2191, 174: 0x2192,
    175: 0x2193, 176: 0xB0, 177: 0xB1, 178: 0x2033, 179: 0x2265, 180: 0xD7, 181: 0x221D,
    182: 0x2202, 183: 0x2022, 184: 0xF7, 185: 0x2260, 186: 0x2261, 187: 0x2248,
    188: 0x2026, 189: 0xF8E6, 190: 0xF8E7, 191: 0x21B5, 192: 0x2135, 193: 0x2111,
    194: 0x211C, 195: 0x2118, 196: 0x2297, 197: 0x2295, 198: 0x2205, 199: 0x2229,
    200: 0x222A, 201: 0x2283, 202: 0x2287, 203: 0x2284, 204: 0x2282, 205: 0x2286,
    206: 0x2208, 207: 0x2209, 208: 0x2220, 209: 0x2207, 210: 0xF6DA, 211: 0xF6D9,
    212: 0xF6DB, 213: 0x220F, 214: 0x221A, 215: 0x22C5, 216: 0xAC, 217: 0x2227, 218: 0x2228,
    219: 0x21D4, 220: 0x21D0, 221: 0x21D1, 222: 0x21D2, 223: 0x21D3, 224: 0x25CA,
    225: 0x2329, 226: 0xF8E8, 227: 0xF8E9, 228: 0xF8EA, 229: 0x2211, 230: 0xF8EB,
    231: 0xF8EC, 232: 0xF8ED, 233: 0xF8EE, 234: 0xF8EF, 235: 0xF8F0, 236: 0xF8F1,
    237: 0xF8F2, 238: 0xF8F3, 239: 0xF8F4, 241: 0x232A, 242: 0x222B, 243: 0x2320,
    244: 0xF8F5, 245: 0x2321, 246: 0xF8F6, 247: 0xF8F7, 248: 0xF8F8, 249: 0xF8F9,
    250: 0xF8FA, 251: 0xF8FB, 252: 0xF8FC, 253: 0xF8FD, 254: 0xF8FE,
}


def read_afm(name):
    """Return ({glyph: width}, {code: (glyph, width)}) of one AFM file."""
    by_name, by_code = {}, {}
    with open(os.path.join(AFM_DIR, name + ".afm"), encoding="latin-1") as f:
        in_metrics = False
        for line in f:
            if line.startswith("StartCharMetrics"):
                in_metrics = True
                continue
            if line.startswith("EndCharMetrics"):
                break
            if not in_metrics:
                continue
            fields = {}
            for part in line.split(";"):
                bits = part.split()
                if bits:
                    fields[bits[0]] = bits[1:]
            code, width, glyph = int(fields["C"][0]), int(fields["WX"][0]), fields["N"][0]
            by_name.setdefault(glyph, width)
            if 0 <= code <= 255:
                by_code[code] = (glyph, width)
    return by_name, by_code


def code_page_column(codec, overrides):
    table = {}
    for b in range(256):
        try:
            u = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            continue
        table.setdefault(ord(u), b)
    for u, b in overrides.items():
        if b is None:
            table.pop(u, None)
        else:
            table[u] = b
    return table


def main():
    names = sorted(AGL, key=lambda s: s.encode("ascii"))
    assert len(names) == 229, len(names)

    # StandardEncoding: the code assignments of the Latin AFM files.
    _, helv_codes = read_afm("NimbusSans-Regular")
    standard = {glyph: code for code, (glyph, _) in helv_codes.items()}
    # WinAnsiEncoding is code page 1252 over the Latin set; the space also sits at 160 and
    # the hyphen at 173 there, but the table keeps the first position of each glyph.
    winansi = code_page_column("cp1252", {})
    # MacRomanEncoding as the PDF standard defines it predates Apple's Euro at 0xDB, where
    # it keeps the currency sign.
    macroman = code_page_column("mac_roman", {0x20AC: None, 0xA4: 0xDB})
    pdfdoc = {}
    for b in range(256):
        pdfdoc.setdefault(PDFDOC_EXCEPTIONS.get(b, b), b)

    fonts = [read_afm(afm)[0] for _, afm in LATIN_FONTS]
    rows = []
    for name in names:
        u = AGL[name]
        widths = []
        for (font_name, afm), metrics in zip(LATIN_FONTS, fonts):
            if name not in metrics:
                sys.exit(f"{afm}.afm lacks glyph {name}")
            widths.append(metrics[name])
        rows.append((name, standard.get(name, -1), macroman.get(u, -1), winansi.get(u, -1),
                     pdfdoc.get(u, -1), u, widths))

    def check(name, expected):
        row = next(r for r in rows if r[0] == name)
        got = row[1:5]
        assert tuple(got) == expected, (name, got, expected)
    check("A", (65, 65, 65, 65))
    check("AE", (225, 174, 198, 198))
    check("Euro", (-1, -1, 128, 160))
    check("Lslash", (232, -1, -1, 149))

    _, sym_codes = read_afm(SYMBOL_AFM)
    _, zapf_codes = read_afm(DINGBATS_AFM)
    sym_widths = [sym_codes.get(c, ("", 0))[1] for c in range(32, 255)]
    zapf_widths = [zapf_codes.get(c, ("", 0))[1] for c in range(32, 255)]
    symbol_rows = []
    for code in sorted(SYMBOL_UNICODE):
        if code not in sym_codes:
            sys.exit(f"{SYMBOL_AFM}.afm lacks code {code}")
        symbol_rows.append((sym_codes[code][0], code, SYMBOL_UNICODE[code]))
    assert len(symbol_rows) == 189, len(symbol_rows)
    extra = sorted(set(sym_codes) - set(SYMBOL_UNICODE))
    # A width at a code outside the Symbol encoding (URW adds glyphs there) does not belong
    # to the standard metrics.
    for c in extra:
        if 32 <= c <= 254:
            sym_widths[c - 32] = 0
    assert sym_widths[0] == 250 and sym_widths[65 - 32] == 722
    assert sym_widths[160 - 32] == 750 and sym_widths[240 - 32] == 0
    assert zapf_widths[0] == 278 and zapf_widths[1] == 974 and zapf_widths[-1] == 918

    # Width blocks of the built-in wide font: for each high byte, the widths of the 256 UTF-16
    # units with that high byte (0: not present). Latin text takes the Helvetica widths, Greek
    # the Symbol widths; the two last blocks are fixed at half an em.
    helv = {row[5]: row[6][4] for row in rows}
    symbol_by_unicode = {}
    for glyph, code, u in symbol_rows:
        symbol_by_unicode.setdefault(u, sym_widths[code - 32] if 32 <= code <= 254 else 0)
    wide_blocks = []
    for high in (0x00, 0x20, 0x03, 0x01, 0xFB, 0xFF):
        if high in (0xFB, 0xFF):
            widths = [500] * 256
        else:
            widths = []
            for low in range(256):
                u = (high << 8) | low
                if high == 0x03:
                    widths.append(symbol_by_unicode.get(u, 0))
                else:
                    widths.append(helv.get(u, 0))
        if high == 0x00:
            widths[0xA0] = helv[0x20]  # the no-break space measures as the space
        wide_blocks.append((high, widths))
    assert wide_blocks[0][1][0x20] == 278

    out = []
    w = out.append
    w("// Generated by scripts/gen_std_font_metrics.py from the URW base-35 AFM files")
    w("// (same advance widths as the standard 14 fonts). Do not edit by hand.")
    w("")
    w('#include "pdf/document/std_font_metrics.h"')
    w("")
    w("namespace pdf {")
    w("")
    w("const std::array<TLatinGlyph, kLatinGlyphCount> kLatinGlyphs = {{")
    for name, std, mac, win, pdf_, u, widths in rows:
        ws = ", ".join(str(x) for x in widths)
        w(f'    {{"{name}", {std}, {mac}, {win}, {pdf_}, 0x{u:04X}, {{{ws}}}}},')
    w("}};")
    w("")

    def int_array(label, values):
        w(f"const std::array<std::uint16_t, kSymbolicWidthCount> {label} = {{{{")
        for i in range(0, len(values), 12):
            w("    " + ", ".join(str(v) for v in values[i:i + 12]) + ",")
        w("}};")
        w("")
    int_array("kSymbolWidths", sym_widths)
    int_array("kZapfDingbatsWidths", zapf_widths)

    w("const std::array<TSymbolGlyph, kSymbolGlyphCount> kSymbolGlyphs = {{")
    for glyph, code, u in symbol_rows:
        w(f'    {{"{glyph}", {code}, 0x{u:04X}}},')
    w("}};")
    w("")
    w("const std::array<TWideFontBlock, kWideFontBlockCount> kWideFontBlocks = {{")
    for high, widths in wide_blocks:
        w(f"    {{0x{high:02X}, {{{{")
        for i in range(0, 256, 16):
            w("        " + ", ".join(str(v) for v in widths[i:i + 16]) + ",")
        w("    }}},")
    w("}};")
    w("")
    w("}  // namespace pdf")
    with open(OUT, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    if extra:
        print(f"note: {SYMBOL_AFM} codes outside the Symbol encoding ignored: {extra}")


if __name__ == "__main__":
    main()

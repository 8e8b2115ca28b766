/*
 * Turns picture bytes into a TTovrGraphic and wraps a bitmap in Windows or enhanced metafiles for
 * an RTF picture group. FromBmp checks a BMP's headers against the picture limits, then keeps a
 * 40-byte info header, any colour masks, the colour table and the pixel rows; MakeEnhancedMetafile
 * and MakeWindowsMetafile embed those two strings unchanged in one stretch-DIB record.
 * ReadMetafile takes an enhanced metafile whole, or a placeable Windows metafile without its
 * 22-byte header, and derives a 96-per-inch pixel size. LoadGraphicFile picks one reader by file
 * extension, while ReadGraphic tries BMP, metafile and raster readers in turn.
 */
#include "rtfreport/picture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "rtfreport/textutil.h"

namespace rtf {
namespace {

// Reads two bytes little-endian, low byte first; the caller must have checked that `at + 1` is
// inside `b`.
std::uint32_t U16(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(Byte(b[at]) | (Byte(b[at + 1]) << 8));
}
std::uint32_t U32(std::string_view b, std::size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}
std::int32_t I32(std::string_view b, std::size_t at) {
    // Reinterprets the 32-bit pattern as signed, so the bytes FF FF FF FF read as -1.
    return static_cast<std::int32_t>(U32(b, at));
}

void Put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutI32(std::string& out, std::int32_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
}
// Overwrites four bytes in place, low byte first; `out` must already hold `at + 4` bytes.
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// BI_RGB and BI_BITFIELDS compression codes, and the sizes of the BMP file header and the Windows
// 3 info header.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

}  // namespace

std::optional<TTovrBitmap> TTovrBitmap::FromBmp(std::string_view b) {
    // Both headers must be present and the file must start with the "BM" signature.
    if (b.size() < kFileHeader + kInfoHeader || b[0] != 'B' || b[1] != 'M') {
        return std::nullopt;
    }
    // The pixel data offset and the info header size are widened to 64 bits so that the sums below
    // cannot wrap.
    const std::uint64_t off_bits = U32(b, 10);
    const std::uint64_t header_size = U32(b, 14);
    // Only the Windows 3 header and its later extensions (V4, V5) carry the fields read below.
    if (header_size < kInfoHeader || header_size > 1024 || kFileHeader + header_size > b.size()) {
        return std::nullopt;
    }
    // Info header fields at their file offsets: width, height, bits per pixel, compression and the
    // number of colours used.
    const std::int32_t width = I32(b, 18);
    const std::int32_t height = I32(b, 22);
    const std::uint32_t bpp = U16(b, 28);
    const std::uint32_t compression = U32(b, 30);
    std::uint32_t colors = U32(b, 46);
    // A negative height marks a top-down bitmap, so both signs are accepted up to the side limit.
    if (width <= 0 || width > kMaxPictureSide || height == 0 || height < -kMaxPictureSide ||
        height > kMaxPictureSide) {
        return std::nullopt;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return std::nullopt;
    }
    if (compression != kBiRgb && !(compression == kBiBitfields && (bpp == 16 || bpp == 32))) {
        return std::nullopt;
    }
    // A zero colour count means a full table for palette bitmaps: 8 bits per pixel gives 256
    // entries. Deeper bitmaps may carry an optional table of at most 256 entries.
    if (bpp <= 8) {
        if (colors == 0) {
            colors = 1U << bpp;
        }
        if (colors > (1U << bpp)) {
            return std::nullopt;
        }
    } else if (colors > 256) {
        return std::nullopt;
    }
    const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(height));
    // Rows are padded to 4 bytes. For example, width 3 at 24 bits per pixel gives (72 + 31) / 32 *
    // 4 = 12 bytes per row, of which 9 hold pixels.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
    const std::uint64_t image = stride * rows;
    // `off_bits` is checked first so that `b.size() - off_bits` cannot wrap.
    if (image > kMaxPictureBytes || off_bits > b.size() || image > b.size() - off_bits) {
        return std::nullopt;
    }
    // The masks follow a Windows 3 header, and sit inside a V4 or V5 header at the same place.
    const std::uint64_t masks = compression == kBiBitfields ? 12 : 0;
    const std::uint64_t palette_at = kFileHeader + header_size + (header_size == kInfoHeader ? masks : 0);
    const std::uint64_t palette = static_cast<std::uint64_t>(colors) * 4;
    // The colour table must end before the pixel data begins.
    if (palette_at + palette > off_bits) {
        return std::nullopt;
    }

    TTovrBitmap p;
    p.width_ = width;
    // Only the row count is kept here; the copied header still holds the signed height, so a
    // top-down bitmap keeps its orientation.
    p.height_ = static_cast<int>(rows);
    // Only the first 40 bytes are kept, so a V4 or V5 header is cut down to the Windows 3 layout.
    // Its size field is set to 40, its image size to the padded row bytes and its colour count to
    // the table actually copied.
    p.info_.assign(b.substr(kFileHeader, kInfoHeader));
    Set32(p.info_, 0, static_cast<std::uint32_t>(kInfoHeader));
    Set32(p.info_, 20, static_cast<std::uint32_t>(image));
    Set32(p.info_, 32, colors);
    if (masks != 0) {
        // The shortened header no longer holds the masks, so the 12 mask bytes are appended after
        // it.
        p.info_.append(b.substr(kFileHeader + kInfoHeader, masks));
    }
    p.info_.append(b.substr(palette_at, palette));
    // Exactly `image` bytes are taken from the pixel offset; anything after them is left out.
    p.bits_.assign(b.substr(off_bits, image));
    return p;
}

std::optional<TTovrMetafile> ReadMetafile(std::string_view b) {
    // A derived side must come to between 1 and 32767 pixels.
    const auto pixels = [](double v) { return v >= 1 && v <= kMaxPictureSide; };
    if (b.size() > kMaxPictureBytes) {
        return std::nullopt;
    }
    // Enhanced metafile: the header record with its frame in hundredths of a millimetre.
    if (b.size() >= 88 && U32(b, 0) == 1 && U32(b, 40) == 0x464D4520) {
        // The frame bounds are inclusive and given in hundredths of a millimetre. For example, 0
        // to 2645 gives 2646 / 100 = 26.46 mm, which is about 100 pixels.
        const double w = (static_cast<double>(I32(b, 32)) - I32(b, 24) + 1) / 100.0 / kMillimetresPerPixel;
        const double h = (static_cast<double>(I32(b, 36)) - I32(b, 28) + 1) / 100.0 / kMillimetresPerPixel;
        // The header record's own size must be at least the 88 bytes read and must fit in the
        // data.
        if (U32(b, 4) < 88 || U32(b, 4) > b.size() || !pixels(w) || !pixels(h)) {
            return std::nullopt;
        }
        return TTovrMetafile{true, std::string(b), static_cast<int>(std::lround(w)),
                             static_cast<int>(std::lround(h))};
    }
    // Placeable Windows metafile: its bounding box in units of 1/inch inch, then the metafile.
    if (b.size() >= 22 + 18 && U32(b, 0) == 0x9AC6CDD7U) {
        // Bounding box coordinates are signed 16-bit values at offsets 6, 8, 10 and 12.
        const auto box = [&](std::size_t at) { return static_cast<std::int16_t>(U16(b, at)); };
        // The units-per-inch value is a divisor below, so zero is refused.
        const double inch = U16(b, 14);
        if (inch == 0) {
            return std::nullopt;
        }
        // For example, a box from 0 to 1440 at 1440 units per inch is one inch, which gives 96
        // pixels. The absolute value accepts a reversed box.
        const double w = std::abs(box(10) - box(6)) * 96.0 / inch;
        const double h = std::abs(box(12) - box(8)) * 96.0 / inch;
        const std::string_view body = b.substr(22);
        // After the 22-byte placeable header, the metafile header must have type 1 or 2 and a
        // header size of 9 words.
        if (!pixels(w) || !pixels(h) || (U16(body, 0) != 1 && U16(body, 0) != 2) || U16(body, 2) != 9) {
            return std::nullopt;
        }
        return TTovrMetafile{false, std::string(body), static_cast<int>(std::lround(w)),
                             static_cast<int>(std::lround(h))};
    }
    return std::nullopt;
}

// Keeps the frame's left and top and moves right and bottom, which are inclusive. For example,
// left 0 and width 5000 give right 4999. ReadMetafile ensures an enhanced metafile holds at least
// 88 bytes, so offsets 24 to 39 exist. A Windows metafile is returned as it stands.
std::string ResizedMetafile(const TTovrMetafile& metafile, int width_hmm, int height_hmm) {
    std::string out = metafile.Bytes;
    if (metafile.Enhanced) {
        Set32(out, 32, static_cast<std::uint32_t>(I32(out, 24) + width_hmm - 1));
        Set32(out, 36, static_cast<std::uint32_t>(I32(out, 28) + height_hmm - 1));
    }
    return out;
}

std::optional<TTovrGraphic> ReadGraphic(std::string_view bytes) {
    TTovrGraphic g;
    // The `||` chain stops at the first reader that succeeds, so at most one member is set.
    if ((g.Bitmap = TTovrBitmap::FromBmp(bytes)) || (g.Metafile = ReadMetafile(bytes)) ||
        (g.Raster = ReadRaster(bytes))) {
        return g;
    }
    return std::nullopt;
}

std::optional<TTovrGraphic> LoadGraphicFile(const std::string& file_name) {
    // The extension runs from the last dot and is compared lowercased. A name without a dot gets
    // an empty extension and is refused below.
    const auto dot = file_name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : LowerCase(file_name.substr(dot));
    const bool bitmap = ext == ".bmp" || ext == ".dib";
    const bool jpeg = ext == ".jpg" || ext == ".jpeg" || ext == ".jpe";
    const bool raster = jpeg || ext == ".png" || ext == ".gif";
    if (!bitmap && !raster && ext != ".emf" && ext != ".wmf") {
        return std::nullopt;
    }
    // Only a plain file: a device or a pipe named like a picture must not hang the run.
    std::error_code ec;
    // The error-code overload keeps a missing or unreadable path from throwing; it just yields
    // false.
    if (!std::filesystem::is_regular_file(file_name, ec)) {
        return std::nullopt;
    }
    std::ifstream in(file_name, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Read no more than the largest picture accepted, plus its headers.
    constexpr std::uint64_t kMaxFile = kMaxPictureBytes + 64 * 1024;
    std::string bytes;
    char buf[65536];
    // Reads in 64 KiB chunks until end of file or a read error. The size check after each chunk
    // stops a large file after at most one chunk beyond the limit.
    while (in) {
        in.read(buf, sizeof buf);
        bytes.append(buf, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxFile) {
            return std::nullopt;
        }
    }
    TTovrGraphic g;
    // Unlike ReadGraphic, only the reader the extension names is tried, so a misnamed file is
    // refused.
    if (bitmap) {
        g.Bitmap = TTovrBitmap::FromBmp(bytes);
    } else if (jpeg) {
        g.Raster = ReadJpeg(bytes);
    } else if (ext == ".png") {
        g.Raster = ReadPng(bytes);
    } else if (ext == ".gif") {
        g.Raster = GifToPng(bytes);
    } else if (const auto m = ReadMetafile(bytes); m && m->Enhanced == (ext == ".emf")) {
        g.Metafile = m;
    }
    if (!g.Bitmap && !g.Metafile && !g.Raster) {
        return std::nullopt;
    }
    return g;
}

// Converts at 96 pixels per inch; for example, 100 pixels gives about 26.46 mm.
TTovrImageFormat::TTovrImageFormat(std::uint16_t width_px, std::uint16_t height_px)
    : WidthMM(width_px * kMillimetresPerPixel),
      HeightMM(height_px * kMillimetresPerPixel),
      WidthPx(width_px),
      HeightPx(height_px) {}

void TTovrImageFormat::SetBorder(std::uint8_t style, std::uint16_t color_index, float width_points) {
    BorderStyle = style;
    float width = std::min(width_points, 3.5f);
    if (!(width > 0)) {
        width = 0;  // negative or NaN: no border, never a wrapped byte
    }
    BorderWidth = width;
    // There are 20 twips per point, so 0.5 pt gives 10 twips and the 3.5 pt cap gives 70. A width
    // below 0.025 pt rounds to 0 and clears the style.
    const long twips = std::lround(width * 20.0);
    BorderWidthTwips = static_cast<std::uint8_t>(std::min(twips, 75L));
    if (BorderWidthTwips == 0) {
        BorderStyle = 0;
    }
    BorderColor = color_index;
}

std::string MakeEnhancedMetafile(const TTovrBitmap& picture, int width, int height, int frame_width_hmm,
                                 int frame_height_hmm) {
    // Three records: a 108-byte header, a stretch record of 80 fixed bytes plus the bitmap, and a
    // 20-byte end record. Their sum goes into the header's byte count.
    constexpr std::uint32_t kHeaderSize = 108;
    constexpr std::uint32_t kStretchSize = 80;
    constexpr std::uint32_t kEofSize = 20;
    const auto info = static_cast<std::uint32_t>(picture.Info().size());
    const auto bits = static_cast<std::uint32_t>(picture.Bits().size());
    const std::uint32_t stretch_total = kStretchSize + info + bits;
    const std::uint32_t total = kHeaderSize + stretch_total + kEofSize;
    std::string out;
    out.reserve(total);
    // EMR_HEADER, with a reference device of 96 pixels per inch given in micrometres.
    Put32(out, 1);
    Put32(out, kHeaderSize);
    // Bounds in device pixels and the frame in hundredths of a millimetre, both with inclusive
    // right and bottom edges.
    PutI32(out, 0), PutI32(out, 0), PutI32(out, width - 1), PutI32(out, height - 1);
    PutI32(out, 0), PutI32(out, 0), PutI32(out, frame_width_hmm - 1), PutI32(out, frame_height_hmm - 1);
    Put32(out, 0x464D4520);  // " EMF"
    Put32(out, 0x10000);
    Put32(out, total);
    Put32(out, 3);  // records
    Put16(out, 1);  // handles: entry 0 is reserved
    Put16(out, 0);
    Put32(out, 0), Put32(out, 0), Put32(out, 0);  // description, palette entries
    // 1000 pixels at 96 per inch is 1000 / 96 * 25.4 = 264.583 mm, given as 265 mm and as 264583
    // micrometres.
    PutI32(out, 1000), PutI32(out, 1000);         // reference device in pixels
    PutI32(out, 265), PutI32(out, 265);           // and in millimetres
    Put32(out, 0), Put32(out, 0), Put32(out, 0);  // pixel format, OpenGL
    PutI32(out, 264583), PutI32(out, 264583);     // and in micrometres
    // EMR_STRETCHDIBITS
    Put32(out, 81);
    Put32(out, stretch_total);
    // Bounds, then the destination origin, then the source rectangle covering the whole bitmap.
    PutI32(out, 0), PutI32(out, 0), PutI32(out, width - 1), PutI32(out, height - 1);
    PutI32(out, 0), PutI32(out, 0);  // destination
    PutI32(out, 0), PutI32(out, 0), PutI32(out, picture.Width()), PutI32(out, picture.Height());
    // Offsets count from the start of this record: the bitmap info begins right after the 80 fixed
    // bytes, and the pixel rows right after it.
    Put32(out, kStretchSize), Put32(out, info);
    Put32(out, kStretchSize + info), Put32(out, bits);
    Put32(out, 0);           // DIB_RGB_COLORS
    Put32(out, 0x00CC0020);  // SRCCOPY
    // Destination size, over which the whole source bitmap is stretched.
    PutI32(out, width), PutI32(out, height);
    out += picture.Info();
    out += picture.Bits();
    // EMR_EOF
    Put32(out, 14), Put32(out, kEofSize), Put32(out, 0), Put32(out, 16), Put32(out, kEofSize);
    return out;
}

std::string MakeWindowsMetafile(const TTovrBitmap& picture, int width, int height) {
    // Sizes in 16-bit words.
    const auto dib_words =
        static_cast<std::uint32_t>((picture.Info().size() + picture.Bits().size() + 1) / 2);
    // The STRETCHDIB record has 14 fixed words before the bitmap: size, function, raster op, usage
    // and eight coordinates.
    const std::uint32_t stretch_words = 14 + dib_words;
    // Header 9 words, SETMAPMODE 4, SETWINDOWORG 5, SETWINDOWEXT 5, the stretch record, and a
    // 3-word end record.
    const std::uint32_t total_words = 9 + 4 + 5 + 5 + stretch_words + 3;
    std::string out;
    out.reserve(total_words * 2);
    // Memory metafile, 9-word header, version 0x300, total size, no objects, the largest record
    // (the stretch record), and no parameters.
    Put16(out, 1), Put16(out, 9), Put16(out, 0x0300);
    Put32(out, total_words);
    Put16(out, 0);
    Put32(out, stretch_words);
    Put16(out, 0);
    Put32(out, 4), Put16(out, 0x0103), Put16(out, 8);                 // SETMAPMODE anisotropic
    Put32(out, 5), Put16(out, 0x020B), Put16(out, 0), Put16(out, 0);  // SETWINDOWORG
    // Windows metafile record parameters are stored last first, so height precedes width.
    Put32(out, 5), Put16(out, 0x020C), Put16(out, static_cast<std::uint32_t>(height)),
        Put16(out, static_cast<std::uint32_t>(width));  // SETWINDOWEXT
    Put32(out, stretch_words), Put16(out, 0x0F43);      // STRETCHDIB
    Put32(out, 0x00CC0020);
    Put16(out, 0);  // DIB_RGB_COLORS
    // Parameters in reverse order: source height and width, source origin, destination height and
    // width, and destination origin. The source is the whole bitmap and the destination fills the
    // window.
    Put16(out, static_cast<std::uint32_t>(picture.Height())),
        Put16(out, static_cast<std::uint32_t>(picture.Width()));
    Put16(out, 0), Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(height)), Put16(out, static_cast<std::uint32_t>(width));
    Put16(out, 0), Put16(out, 0);
    out += picture.Info();
    out += picture.Bits();
    // Pads to a word boundary so that the byte count matches `dib_words` and the end record stays
    // aligned.
    if (out.size() % 2 != 0) {
        out.push_back('\0');
    }
    Put32(out, 3), Put16(out, 0);  // EOF
    return out;
}

}  // namespace rtf

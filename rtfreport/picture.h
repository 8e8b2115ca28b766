#pragma once

// Pictures placed into a report: a device-independent bitmap read from a BMP file or from the
// content of a dataset field, the settings a caller may adjust before it is written, and the
// Windows and enhanced metafiles that carry it inside an RTF picture group.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtfreport/raster.h"

namespace rtf {

// Largest picture side, in pixels, that is accepted: the 16-bit coordinates of a Windows
// metafile and of the picture settings must hold it.
inline constexpr int kMaxPictureSide = 32767;
// Largest pixel data of one picture; a header that claims more is refused before anything
// is allocated.
inline constexpr std::uint64_t kMaxPictureBytes = 64ULL * 1024 * 1024;

// A device-independent bitmap: the BITMAPINFO (a 40-byte header, the colour masks of a
// bit-field bitmap and the colour table) and the pixel rows, as a metafile embeds them.
class TTovrBitmap {
  public:
    // The bitmap in the bytes of a BMP file; nullopt when they are not one this reader takes
    // (BI_RGB or BI_BITFIELDS, 1 to 32 bits per pixel, sizes within the limits above).
    static std::optional<TTovrBitmap> FromBmp(std::string_view bytes);

    bool Empty() const { return width_ == 0 || height_ == 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Info() const { return info_; }
    const std::string& Bits() const { return bits_; }

  private:
    int width_ = 0;
    int height_ = 0;
    std::string info_;
    std::string bits_;
};

// A metafile read from a file: an enhanced metafile as it stands, or a Windows metafile
// without its placeable header. The size is in pixels at 96 per inch.
struct TTovrMetafile {
    bool Enhanced = true;
    std::string Bytes;
    int Width = 0;
    int Height = 0;
};

// The metafile in the bytes of an .emf file, or of a placeable .wmf file; nullopt when they
// are not one, or their size is none or beyond the limits above.
std::optional<TTovrMetafile> ReadMetafile(std::string_view bytes);
// The same metafile with its frame set to `width_hmm` × `height_hmm` hundredths of a
// millimetre (enhanced metafiles; a Windows metafile carries no size of its own).
std::string ResizedMetafile(const TTovrMetafile& metafile, int width_hmm, int height_hmm);

// A picture as the loader gives it: a bitmap, a metafile, or a JPEG or PNG (a GIF comes
// converted to PNG).
struct TTovrGraphic {
    std::optional<TTovrBitmap> Bitmap;
    std::optional<TTovrMetafile> Metafile;
    std::optional<TTovrRaster> Raster;
};
// Loads a picture file, choosing the reader by the file name's extension (".bmp", ".dib",
// ".emf", ".wmf", ".jpg", ".jpeg", ".png", ".gif"); nullopt when the file cannot be read or is
// not a picture this reader takes.
std::optional<TTovrGraphic> LoadGraphicFile(const std::string& file_name);
// The picture in a field's or a picture value's bytes: a BMP, an enhanced or a placeable
// Windows metafile, a JPEG, a PNG or a GIF.
std::optional<TTovrGraphic> ReadGraphic(std::string_view bytes);

// Picture settings handed to the report's OnImageFormat handler before a picture is written.
class TTovrImageFormat {
  public:
    TTovrImageFormat(std::uint16_t width_px, std::uint16_t height_px);

    double WidthMM = 0;
    double HeightMM = 0;
    std::uint16_t WidthPx = 0;
    std::uint16_t HeightPx = 0;
    std::int16_t ScaleX = 100;
    std::int16_t ScaleY = 100;
    // 0 none, 1 single, 2 double, 3 thick, 4 shadow, 5 dotted, 6 hairline.
    std::uint8_t BorderStyle = 0;
    float BorderWidth = 0;  // points
    std::uint16_t BorderColor = 0;
    std::uint8_t BorderWidthTwips = 0;
    bool Reserved = true;

    // Width in points, capped at 3.5; a width that comes to 0 twips (or a negative one)
    // means no border.
    void SetBorder(std::uint8_t style, std::uint16_t color_index, float width_points);
};

// Millimetres per pixel at 96 pixels per inch.
inline constexpr double kMillimetresPerPixel = 0.264596930676;

// An enhanced metafile that stretches the bitmap over `width` × `height` device pixels, with
// a frame of `frame_width_hmm` × `frame_height_hmm` hundredths of a millimetre.
std::string MakeEnhancedMetafile(const TTovrBitmap& picture, int width, int height, int frame_width_hmm,
                                 int frame_height_hmm);
// A Windows metafile in the anisotropic mapping mode whose window is `width` × `height`
// logical units, the bitmap stretched over it.
std::string MakeWindowsMetafile(const TTovrBitmap& picture, int width, int height);

}  // namespace rtf

#pragma once

// JPEG and PNG pictures, which RTF carries as they are (\jpegblip, \pngblip): their headers
// are decoded only to learn the size and to refuse what is not a picture. A GIF has no RTF
// picture kind of its own and is converted to PNG. No other format is read here.

#include <optional>
#include <string>
#include <string_view>

namespace rtf {

enum class TTovrRasterKind { Jpeg, Png };

struct TTovrRaster {
    TTovrRasterKind Kind = TTovrRasterKind::Png;
    std::string Bytes;
    int Width = 0;
    int Height = 0;
};

// The JPEG in `bytes` (libjpeg reads its header); nullopt when it is not one or its size is
// none or beyond the picture limits.
std::optional<TTovrRaster> ReadJpeg(std::string_view bytes);
// The PNG in `bytes` (libpng reads its header); nullopt likewise.
std::optional<TTovrRaster> ReadPng(std::string_view bytes);
// The first frame of the GIF in `bytes`, composed on its logical screen with its
// transparency and written as a PNG; nullopt when it is not a readable GIF.
std::optional<TTovrRaster> GifToPng(std::string_view bytes);
// Whichever of the three the bytes start like.
std::optional<TTovrRaster> ReadRaster(std::string_view bytes);

}  // namespace rtf

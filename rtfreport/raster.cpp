/*
 * Checks JPEG and PNG data with libjpeg and libpng only to learn the size and refuse non-pictures,
 * keeping the bytes unchanged; it converts a GIF's first frame to PNG with giflib. SizeAccepted
 * sets the same side and 4-bytes-per-pixel limit for all three. For a GIF, DGifOpen reads from
 * memory through ReadGifBytes, and ComposeFirstFrame walks the records, collecting transparency
 * from extensions, until the first image. It paints that image on an RGBA canvas, and EncodePng
 * writes the canvas out. ReadRaster tries JPEG, then PNG, then GIF.
 */
#include "rtfreport/raster.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rtfreport/picture.h"

namespace rtf {
namespace {

// Also bounds the RGBA size at 4 bytes per pixel: 4096 × 4096 × 4 is exactly 64 MiB and is
// accepted, while 4097 × 4096 is refused.
bool SizeAccepted(long width, long height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 <= kMaxPictureBytes;
}

// libjpeg reports errors through a function that must not return: it jumps back here.
struct JpegError {
    // `manager` is the first member, so libjpeg's pointer to it can be cast back to the whole
    // JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// Jumps back to the setjmp in ReadJpeg, which destroys the decompressor and returns nullopt.
void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

// Warnings and trace messages are dropped instead of being printed.
void JpegSilent(j_common_ptr /*info*/, int /*level*/) {}

// A GIF read from memory.
struct GifInput {
    std::string_view bytes;
    std::size_t at = 0;
};

// giflib's read callback: it copies at most what is left, returns fewer bytes than asked near the
// end, and never moves `at` past the data.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* in = static_cast<GifInput*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), in->bytes.size() - in->at);
    std::memcpy(out, in->bytes.data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

// Reads the rows of the frame whose descriptor was just read; interlaced frames come in four
// passes.
bool ReadFrameRows(GifFileType* gif, std::vector<GifPixelType>& pixels) {
    const int width = gif->Image.Width;
    const int height = gif->Image.Height;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    auto row = [&](int y) {
        return DGifGetLine(gif, &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                           width) == GIF_OK;
    };
    if (!gif->Image.Interlace) {
        for (int y = 0; y < height; ++y) {
            if (!row(y)) {
                return false;
            }
        }
        return true;
    }
    // The four interlace passes read rows 0, 8, 16 and so on, then 4, 12 and so on, then every
    // fourth row from 2, then every odd row.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass]) {
            if (!row(y)) {
                return false;
            }
        }
    }
    return true;
}

// The graphic control extension's transparent colour, when the extension is one.
void ReadExtension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    // A failed read leaves `transparent` unchanged.
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
        return;
    }
    // The first block byte is its length; a graphic control block needs at least 4 bytes.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
            transparent = gcb.TransparentColor;
        }
    }
    // The remaining sub-blocks are consumed until giflib returns null, so the next record type is
    // read from the right place.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
            return;
        }
    }
}

// Paints the first frame of the GIF onto an RGBA canvas of its logical screen.
std::optional<std::vector<unsigned char>> ComposeFirstFrame(GifFileType* gif) {
    // No index ever equals NO_TRANSPARENT_COLOR, so without a control extension every pixel is
    // painted. A later extension before the image overwrites an earlier value.
    int transparent = NO_TRANSPARENT_COLOR;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    while (DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
        if (type == EXTENSION_RECORD_TYPE) {
            ReadExtension(gif, transparent);
            continue;
        }
        // Any record other than an extension or an image descriptor ends the read with nullopt.
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) {
            return std::nullopt;
        }
        const GifImageDesc& d = gif->Image;
        // A frame's local colour map takes precedence over the global one.
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        std::vector<GifPixelType> pixels;
        // The frame's size is checked before ReadFrameRows allocates its pixels; the canvas size
        // was already checked by GifToPng.
        if (map == nullptr || !SizeAccepted(d.Width, d.Height) || !ReadFrameRows(gif, pixels)) {
            return std::nullopt;
        }
        const int width = gif->SWidth;
        const int height = gif->SHeight;
        std::vector<unsigned char> rgba(
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int cx = d.Left + x;
                const int cy = d.Top + y;
                const int index = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.Width) +
                                         static_cast<std::size_t>(x)];
                // Pixels that fall off the screen, are transparent or index past the colour map
                // are skipped and stay transparent black.
                if (cx < 0 || cy < 0 || cx >= width || cy >= height || index == transparent ||
                    index >= map->ColorCount) {
                    continue;
                }
                unsigned char* px = &rgba[(static_cast<std::size_t>(cy) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(cx)) *
                                          4];
                px[0] = map->Colors[index].Red;
                px[1] = map->Colors[index].Green;
                px[2] = map->Colors[index].Blue;
                px[3] = 255;
            }
        }
        // Returns at the first image, so later frames are never read.
        return rgba;
    }
    return std::nullopt;
}

std::optional<std::string> EncodePng(const std::vector<unsigned char>& rgba, int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only obtains the needed size; the second writes into a
    // buffer of that size. Zero row stride means the rows lie back to back.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // The second call may report fewer bytes than the first, so the string is trimmed.
    out.resize(size);
    return out;
}

}  // namespace

std::optional<TTovrRaster> ReadJpeg(std::string_view bytes) {
    // A JPEG starts with the FF D8 start-of-image marker.
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8) {
        return std::nullopt;
    }
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilent;
    // setjmp returns nonzero only when JpegErrorExit jumps here after a libjpeg error.
    if (setjmp(error.back) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    // Reads only the header, which carries the image size.
    jpeg_read_header(&info, TRUE);
    const long width = static_cast<long>(info.image_width);
    const long height = static_cast<long>(info.image_height);
    // The decompressor is released before the size check, so nothing is left allocated on refusal.
    jpeg_destroy_decompress(&info);
    if (!SizeAccepted(width, height)) {
        return std::nullopt;
    }
    return TTovrRaster{TTovrRasterKind::Jpeg, std::string(bytes), static_cast<int>(width),
                       static_cast<int>(height)};
}

std::optional<TTovrRaster> ReadPng(std::string_view bytes) {
    // A PNG must start with the 8-byte PNG signature.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        return std::nullopt;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header, which gives the width and height.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        png_image_free(&image);
        return std::nullopt;
    }
    const long width = static_cast<long>(image.width);
    const long height = static_cast<long>(image.height);
    png_image_free(&image);
    if (!SizeAccepted(width, height)) {
        return std::nullopt;
    }
    return TTovrRaster{TTovrRasterKind::Png, std::string(bytes), static_cast<int>(width),
                       static_cast<int>(height)};
}

std::optional<TTovrRaster> GifToPng(std::string_view bytes) {
    // "GIF8" matches both GIF87a and GIF89a.
    if (bytes.size() < 6 || bytes.substr(0, 4) != "GIF8") {
        return std::nullopt;
    }
    GifInput input{bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadGifBytes, &error);
    if (gif == nullptr) {
        return std::nullopt;
    }
    std::optional<TTovrRaster> result;
    // The logical screen and the frame are checked before anything is allocated for them.
    if (SizeAccepted(gif->SWidth, gif->SHeight)) {
        const int width = gif->SWidth;
        const int height = gif->SHeight;
        if (const auto rgba = ComposeFirstFrame(gif)) {
            if (auto png = EncodePng(*rgba, width, height)) {
                result = TTovrRaster{TTovrRasterKind::Png, std::move(*png), width, height};
            }
        }
    }
    // The GIF handle is closed on every path once it has opened.
    DGifCloseFile(gif, &error);
    return result;
}

std::optional<TTovrRaster> ReadRaster(std::string_view bytes) {
    // Each reader checks its signature first, so bytes of another format are refused cheaply.
    if (auto jpeg = ReadJpeg(bytes)) {
        return jpeg;
    }
    if (auto png = ReadPng(bytes)) {
        return png;
    }
    return GifToPng(bytes);
}

}  // namespace rtf

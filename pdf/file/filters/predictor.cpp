/*
 * Undoes the TIFF and PNG predictors on bytes that a Flate or LZW decoder has already produced.
 * UndoPredictor picks the rule from Predictor, and CheckedLayout turns Colors, BitsPerComponent
 * and Columns into a RowLayout or throws. That layout goes to UndoPng or UndoTiff. UndoPng splits
 * the input into rows of one type byte plus row_length bytes and lets UndoPngRow reverse each row
 * in place against the decoded row above it. UndoTiff keeps a running sum per colour component,
 * reading and writing packed components through GetComponent and SetComponent.
 */
#include "pdf/file/filters/predictor.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pdf/file/filters/filter_common.h"

namespace pdf {
namespace {

// These limits only exclude values no image can have.
constexpr std::int32_t kMaxColors = 256;
// A short PNG row is completed with zeros up to the row's length; wider rows than this describe
// no image in a PDF file, and completing one would turn a few bytes into gigabytes.
constexpr std::uint64_t kMaxRowLength = std::uint64_t{1} << 24;

// Derived once by CheckedLayout and shared by both predictor paths.
struct RowLayout {
    std::size_t row_length = 0;       // decoded bytes per row
    std::size_t bytes_per_pixel = 1;  // distance of "left" for the PNG filters
};

// Example: Colors 3, BitsPerComponent 4, Columns 2 gives 12 bits per pixel, 24 bits per row,
// row_length 3 and bytes_per_pixel 2.
RowLayout CheckedLayout(const TPDFPredictorParms& p) {
    const std::int32_t bpc = p.BitsPerComponent;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) {
        throw EPDFFilterError("predictor: unsupported BitsPerComponent");
    }
    if (p.Colors < 1 || p.Colors > kMaxColors) {
        throw EPDFFilterError("predictor: Colors out of range");
    }
    if (p.Columns < 1) {
        throw EPDFFilterError("predictor: Columns out of range");
    }
    // At most 16 * 256 * 2^31 bits: no overflow in 64 bits.
    const std::uint64_t pixel_bits = static_cast<std::uint64_t>(bpc) * static_cast<std::uint64_t>(p.Colors);
    const std::uint64_t row_bits = pixel_bits * static_cast<std::uint64_t>(p.Columns);
    // Rounds up to whole bytes: 1-bit gray with Columns 10 is 10 bits, so 2 bytes.
    const std::uint64_t row_length = (row_bits + 7) / 8;
    if (row_length > kMaxRowLength) {
        throw EPDFFilterError("predictor: row too long");
    }
    RowLayout layout;
    layout.row_length = static_cast<std::size_t>(row_length);
    // Also rounded up, so sub-byte pixels still count as one byte: 1-bit gray gives 1 and 4-bit
    // RGB gives 2.
    layout.bytes_per_pixel = static_cast<std::size_t>((pixel_bits + 7) / 8);
    return layout;
}

// Works in place from left to right, so row[i - bpp] is already decoded when Sub, Average and
// Paeth read it. above is null for the first row, and the code then treats the row above as zeros.
void UndoPngRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* above, std::size_t length,
                std::size_t bpp) {
    switch (type) {
        case 0:
            break;
        case 1:
            // The first bpp bytes have no left neighbour and keep their values.
            for (std::size_t i = bpp; i < length; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
            }
            break;
        case 2:
            if (above != nullptr) {
                for (std::size_t i = 0; i < length; ++i) {
                    row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
                }
            }
            break;
        case 3:
            for (std::size_t i = 0; i < length; ++i) {
                // The sum is taken in unsigned, so 255 + 255 is halved to 255 instead of wrapping
                // first.
                const unsigned left = i >= bpp ? row[i - bpp] : 0;
                const unsigned up = above != nullptr ? above[i] : 0;
                row[i] = static_cast<std::uint8_t>(row[i] + (left + up) / 2);
            }
            break;
        case 4:
            for (std::size_t i = 0; i < length; ++i) {
                const std::uint8_t left = i >= bpp ? row[i - bpp] : 0;
                const std::uint8_t up = above != nullptr ? above[i] : 0;
                const std::uint8_t upper_left = (above != nullptr && i >= bpp) ? above[i - bpp] : 0;
                row[i] = static_cast<std::uint8_t>(row[i] + PaethPredict(left, up, upper_left));
            }
            break;
        default:
            break;  // unknown filter type: the row stays as it is
    }
}

// Example: row_length 3 gives stride 4. Six input bytes make rows = (6 + 3) / 4 = 2, and the
// second row has 6 - 4 - 1 = 1 data byte; the rest of that row stays zero.
std::string UndoPng(std::string_view data, const RowLayout& layout) {
    const std::size_t stride = layout.row_length + 1;
    const std::size_t rows = (data.size() + stride - 1) / stride;
    std::string out(rows * layout.row_length, '\0');
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* src = reinterpret_cast<const std::uint8_t*>(data.data());
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t start = r * stride;
        const std::uint8_t type = src[start];
        // start is at most data.size() - 1, because rows is rounded up, so this subtraction never
        // goes below zero.
        const std::size_t available = std::min(layout.row_length, data.size() - start - 1);
        std::uint8_t* row = dst + r * layout.row_length;
        std::copy(src + start + 1, src + start + 1 + available, row);
        // Points into out, at the previous decoded row, not at the raw input.
        const std::uint8_t* above = r > 0 ? row - layout.row_length : nullptr;
        UndoPngRow(type, row, above, layout.row_length, layout.bytes_per_pixel);
    }
    return out;
}

// Reads and writes the k-th component of a row packed at 1, 2, 4, 8 or 16 bits.
unsigned GetComponent(const std::uint8_t* row, std::size_t k, int bpc) {
    switch (bpc) {
        case 1:
            // Components are packed from the most significant bit, so k = 0 is bit 7 of byte 0.
            return (row[k / 8] >> (7 - k % 8)) & 1u;
        case 2:
            return (row[k / 4] >> ((3 - k % 4) * 2)) & 3u;
        case 4:
            return (k % 2 == 0) ? (row[k / 2] >> 4) : (row[k / 2] & 15u);
        case 8:
            return row[k];
        default:
            // 16-bit components are big-endian: the high byte comes first.
            return (static_cast<unsigned>(row[2 * k]) << 8) | row[2 * k + 1];
    }
}

// Clears the component's bits before ORing v in, so v must already fit in bpc bits; UndoTiff masks
// it first.
void SetComponent(std::uint8_t* row, std::size_t k, int bpc, unsigned v) {
    switch (bpc) {
        case 1: {
            const unsigned shift = 7 - k % 8;
            row[k / 8] = static_cast<std::uint8_t>((row[k / 8] & ~(1u << shift)) | (v << shift));
            break;
        }
        case 2: {
            const unsigned shift = (3 - k % 4) * 2;
            row[k / 4] = static_cast<std::uint8_t>((row[k / 4] & ~(3u << shift)) | (v << shift));
            break;
        }
        case 4:
            if (k % 2 == 0) {
                row[k / 2] = static_cast<std::uint8_t>((row[k / 2] & 0x0Fu) | (v << 4));
            } else {
                row[k / 2] = static_cast<std::uint8_t>((row[k / 2] & 0xF0u) | v);
            }
            break;
        case 8:
            row[k] = static_cast<std::uint8_t>(v);
            break;
        default:
            row[2 * k] = static_cast<std::uint8_t>(v >> 8);
            row[2 * k + 1] = static_cast<std::uint8_t>(v);
            break;
    }
}

// A short last row is undone as far as its bytes go; nothing is added after them.
std::string UndoTiff(std::string_view data, const RowLayout& layout, const TPDFPredictorParms& p) {
    const std::size_t rows = (data.size() + layout.row_length - 1) / layout.row_length;
    std::string out(rows * layout.row_length, '\0');
    std::copy(data.begin(), data.end(), out.begin());
    const int bpc = p.BitsPerComponent;
    // Sums wrap modulo 2^bpc: in 2-bit data 1,1,1,1 becomes 1,2,3,0.
    const unsigned mask = (bpc == 16) ? 0xFFFFu : ((1u << bpc) - 1);
    const auto colors = static_cast<std::size_t>(p.Colors);
    const auto columns = static_cast<std::size_t>(p.Columns);
    std::vector<unsigned> previous(colors);
    for (std::size_t r = 0; r < rows; ++r) {
        auto* row = reinterpret_cast<std::uint8_t*>(out.data()) + r * layout.row_length;
        // Resetting at each row start keeps predictions from crossing rows.
        std::fill(previous.begin(), previous.end(), 0u);
        std::size_t k = 0;
        for (std::size_t px = 0; px < columns; ++px) {
            for (std::size_t c = 0; c < colors; ++c, ++k) {
                // previous[c] holds the decoded value of the same colour component in the pixel to
                // the left.
                const unsigned w = (previous[c] + GetComponent(row, k, bpc)) & mask;
                SetComponent(row, k, bpc, w);
                previous[c] = w;
            }
        }
    }
    out.resize(data.size());
    return out;
}

}  // namespace

// Example: left 12, above 6, upper-left 10 give p = 8 and distances 4, 2, 2. Left loses, and the
// tie between above and upper-left goes to above, 6.
std::uint8_t PaethPredict(std::uint8_t left, std::uint8_t above, std::uint8_t upper_left) {
    const int p = int{left} + int{above} - int{upper_left};
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - above);
    const int pc = std::abs(p - upper_left);
    if (pa <= pb && pa <= pc) {
        return left;
    }
    return pb <= pc ? above : upper_left;
}

std::string UndoPredictor(std::string_view data, const TPDFPredictorParms& parms) {
    const bool png = parms.Predictor >= 10;
    // Predictor values below 2 and from 3 to 9 return the data unchanged. Empty data also returns
    // here, before CheckedLayout, so bad parameters with empty data never throw.
    if ((parms.Predictor != 2 && !png) || data.empty()) {
        return std::string(data);
    }
    const RowLayout layout = CheckedLayout(parms);
    // For PNG the exact Predictor value from 10 to 15 is not read; each row's type byte chooses
    // the filter.
    return png ? UndoPng(data, layout) : UndoTiff(data, layout, parms);
}

}  // namespace pdf

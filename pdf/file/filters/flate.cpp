/*
 * Drives zlib's inflate and deflate in loops that grow a string buffer and hand input over in
 * uInt-sized slices. ZStream pairs each successful init with its end call, so a throw mid-loop
 * releases zlib's state. InflateString enforces max_output and stops quietly on damaged or
 * truncated data, while DeflateString always finishes the stream. The Flate wrappers turn any
 * exception into empty output, and the predictor variant applies UndoPredictor to whatever
 * inflating produced.
 */
#include "pdf/file/filters/flate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace pdf {
namespace {

// Owns one zlib stream between its init and end calls.
class ZStream {
  public:
    enum class Mode { kInflate, kDeflate };

    // The level is read only for deflate. A throw here skips the destructor, so the end call never
    // runs on a stream that failed to initialize.
    ZStream(Mode mode, int level) : mode_(mode) {
        // The init macros pass zlib's own version and structure size, which it checks.
        const int rc = mode == Mode::kInflate ? inflateInit(&z_) : deflateInit(&z_, level);
        if (rc != Z_OK) {
            throw EPDFFilterError("zlib: init failed");
        }
    }
    ~ZStream() {
        if (mode_ == Mode::kInflate) {
            inflateEnd(&z_);
        } else {
            deflateEnd(&z_);
        }
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    z_stream* operator->() { return &z_; }
    z_stream* get() { return &z_; }

  private:
    Mode mode_;
    // Zero-initialized so zlib uses its default allocators and starts with no input.
    z_stream z_{};
};

// zlib counts in uInt; larger inputs are handed over in slices.
constexpr std::size_t kMaxSlice = std::numeric_limits<uInt>::max();

// Refills only once zlib has used up the previous slice; consumed counts bytes handed to zlib, not
// bytes it has decoded.
void FeedInput(ZStream& z, std::string_view data, std::size_t& consumed) {
    if (z->avail_in == 0 && consumed < data.size()) {
        const std::size_t slice = std::min(kMaxSlice, data.size() - consumed);
        z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
        z->avail_in = static_cast<uInt>(slice);
        consumed += slice;
    }
}

}  // namespace

std::string InflateString(std::string_view data, std::size_t max_output) {
    ZStream z(ZStream::Mode::kInflate, 0);
    std::string out;
    // Start at about four times the input (at least 8 KiB) and double, so even highly compressed
    // streams take few reallocations.
    std::size_t capacity = std::max<std::size_t>(8192, std::min(max_output, data.size() * 4));
    std::size_t produced = 0;
    std::size_t consumed = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= max_output) {
                // Full at the cap: only fail when zlib really has more to give.
                FeedInput(z, data, consumed);
                unsigned char probe = 0;
                z->next_out = &probe;
                z->avail_out = 1;
                const int rc = inflate(z.get(), Z_NO_FLUSH);
                // The probe byte was filled, so real output lies beyond the cap; otherwise output
                // of exactly max_output is kept.
                if (z->avail_out == 0) {
                    throw EPDFFilterError("inflate: output exceeds the limit");
                }
                (void)rc;
                break;
            }
            // Doubles from the starting capacity but never past max_output. For example, 1000
            // input bytes start at max(8192, 4000) = 8192, then grow to 16384, 32768 and so on.
            out.resize(std::min(max_output, std::max(capacity, out.size() * 2)));
        }
        FeedInput(z, data, consumed);
        const std::size_t room = std::min(kMaxSlice, out.size() - produced);
        z->next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z->avail_out = static_cast<uInt>(room);
        const uInt in_before = z->avail_in;
        const int rc = inflate(z.get(), Z_NO_FLUSH);
        const std::size_t wrote = room - z->avail_out;
        produced += wrote;
        if (rc == Z_STREAM_END || rc == Z_NEED_DICT || rc == Z_DATA_ERROR) {
            break;  // done, or damaged: keep what came out before the damage
        }
        // Z_BUF_ERROR only means no progress was possible this call; the checks below decide
        // whether that ends the loop.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            throw EPDFFilterError("inflate failed");
        }
        const bool input_left = z->avail_in > 0 || consumed < data.size();
        const bool progress = wrote > 0 || z->avail_in != in_before;
        if (!input_left && produced < out.size()) {
            break;  // truncated data: all input used, zlib wants more
        }
        // Input remains but zlib neither read nor wrote with room available, so looping again
        // would spin forever.
        if (!progress && produced < out.size()) {
            break;
        }
    }
    // Drops the unused tail of the last growth step.
    out.resize(produced);
    return out;
}

std::string DeflateString(std::string_view data, int level_index) {
    static constexpr int kLevels[] = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION,
                                      Z_BEST_COMPRESSION};
    if (level_index < 0 || level_index > 3) {
        throw EPDFFilterError("deflate: unknown level");
    }
    ZStream z(ZStream::Mode::kDeflate, kLevels[level_index]);
    std::string out;
    std::size_t produced = 0;
    std::size_t consumed = 0;
    // deflateBound is exact enough that one pass normally fits; the loop grows the buffer if not.
    const uLong bound = data.size() <= kMaxSlice ? deflateBound(z.get(), static_cast<uLong>(data.size()))
                                                 : static_cast<uLong>(data.size() + data.size() / 10 + 64);
    out.resize(static_cast<std::size_t>(bound));
    for (;;) {
        if (produced == out.size()) {
            // Grows by half plus 256 bytes when the bound was not enough.
            out.resize(out.size() + out.size() / 2 + 256);
        }
        FeedInput(z, data, consumed);
        const std::size_t room = std::min(kMaxSlice, out.size() - produced);
        z->next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z->avail_out = static_cast<uInt>(room);
        // Z_FINISH is asked for only after the last slice has been handed over; deflate then keeps
        // returning Z_OK until all of its output fits.
        const int flush = consumed == data.size() ? Z_FINISH : Z_NO_FLUSH;
        const int rc = deflate(z.get(), flush);
        produced += room - z->avail_out;
        if (rc == Z_STREAM_END) {
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            throw EPDFFilterError("deflate failed");
        }
    }
    out.resize(produced);
    return out;
}

std::string FlateDecompressString(std::string_view data, std::size_t max_output) {
    // Empty input returns at once without starting zlib.
    if (data.empty()) {
        return {};
    }
    try {
        return InflateString(data, max_output);
    } catch (const std::exception&) {
        return {};
    }
}

std::string FlateCompressString(std::string_view data) {
    if (data.empty()) {
        return {};
    }
    try {
        return DeflateString(data, 2);
    } catch (const std::exception&) {
        return {};
    }
}

std::string FlateDecodeWithPredictor(std::string_view data, const TPDFFlateParms& parms,
                                     std::size_t max_output) {
    // Inflate failures arrive here as empty data; predictor exceptions are not caught and reach
    // the caller.
    return UndoPredictor(FlateDecompressString(data, max_output), parms);
}

}  // namespace pdf

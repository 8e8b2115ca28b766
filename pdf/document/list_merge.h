#pragma once
// The merge of a list of files in one pass. Its output holds the same objects under the same
// numbers as merging the files two at a time, pass after pass (each later file's page tree under
// the first file's pages root, its form fields and outline items appended), but every input is
// read and written once, so the cost grows with the total size and not with its square.
// It refuses encrypted and unreadable inputs; it neither opens nor replaces files itself.

#include <cstdint>
#include <functional>
#include <string>

#include "pdf/file/base/stream.h"

namespace pdf {

// Why a list merge stopped.
enum class TListMergeStop {
    kNone,             // every file merged
    kInputMissing,     // an input could not be read
    kInputUnreadable,  // no header, or no usable cross-reference data or trailer
    kInputEncrypted,   // an input is encrypted
    kFailed,           // an input has no catalog or pages root
    kOutputFailed,     // writing the output failed
};

struct TListMergeResult {
    // Files merged into the output; on a stop at file k (1-based), 0 when k <= 2, else k - 1,
    // as merging two at a time would report; 0 when the output could not be written. The output
    // is complete only when stop is kNone.
    int merged = 0;
    TListMergeStop stop = TListMergeStop::kNone;
};

// Reads input `index` (0-based) into `bytes`; false when it cannot be read.
using TListMergeLoader = std::function<bool(std::size_t index, std::string& bytes)>;
// Told after each input has been written (1-based count of inputs done).
using TListMergeProgress = std::function<void(std::size_t done, std::size_t count)>;

// Merges `count` >= 2 inputs into `output`. Never throws.
TListMergeResult MergeFilesInOnePass(std::size_t count, const TListMergeLoader& load, TStream& output,
                                     const TListMergeProgress& progress = {});

}  // namespace pdf

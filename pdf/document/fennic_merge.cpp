// Merging files: two at a time through the object-level merge, and a whole list in one pass.
// An output is always written into a new file beside it, created exclusively, and put in its
// place only once it is complete and on disk; a refused or failed merge leaves an existing
// output as it was. Every write and copy is checked.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "pdf/document/fennic.h"
#include "pdf/document/list_merge.h"
#include "pdf/file/base/replace_file.h"
#include "pdf/file/base/unique_name.h"
#include "pdf/file/base/utf.h"
#include "pdf/file/base/wide_file.h"
#include "pdf/file/smart/smart_document.h"
#include "platform/core/random.h"

namespace pdf {
namespace {

// Copies move this many bytes at a time.
constexpr std::int64_t kCopyChunk = 1 << 20;

std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Flushes the written data to the device: a full disk may only show there.
bool SyncToDisk(TFennicWideFileStream& stream) {
#ifdef _WIN32
    (void)stream;
    return true;
#else
    return ::fsync(static_cast<int>(stream.Handle())) == 0;
#endif
}

std::string ReadWholeStream(TStream& stream) {
    const std::int64_t size = stream.GetSize();
    if (size < 0 || stream.Seek(0, TSeekOrigin::soBeginning) != 0) {
        throw EReadError("Stream read error");
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    stream.ReadBuffer(bytes.data(), size);
    return bytes;
}

// Writes `write` into a new file beside `target` and puts it in place when `write` returned
// true and everything reached the disk. -1: the target is not a file to replace, or no file
// could be made beside it.
template <class Write>
int WriteBeside(std::u16string_view target, Write write) {
    const std::u16string temporary = IsReplaceableTarget(target) ? NewFileBeside(target) : std::u16string();
    if (temporary.empty()) {
        return -1;
    }
    bool done = false;
    try {
        TFennicWideFileStream stream(temporary, fmOpenReadWrite | fmShareExclusive);
        // Writers go one object at a time: gathered, their pieces cost a system call per buffer.
        TBufferedWriteStream buffered(stream);
        done = write(buffered);
        buffered.Flush();
        done = done && SyncToDisk(stream);
    } catch (const std::exception&) {
        done = false;
    }
    done = done && ReplaceFileWith(temporary, target);
    if (!done) {
        WideDeleteFile(temporary);
    }
    return done ? 1 : 0;
}

}  // namespace

void TFennic::SetProgressPhase(std::int32_t pass, std::int32_t passes, double weight, std::int32_t offset) {
    pass_ = pass;
    passes_ = passes;
    phaseWeight_ = weight;
    phaseOffset_ = offset;
}

void TFennic::ReportProgress(std::int32_t percent) {
    if (!OnProgress || passes_ < 1) {
        return;
    }
    const auto phase = static_cast<std::int32_t>(std::lround(percent * phaseWeight_ + phaseOffset_));
    const std::int32_t value = phase / passes_ + (pass_ - 1) * 100 / passes_;
    if (value != lastProgress_) {
        lastProgress_ = value;
        OnProgress(value);
    }
}

int TFennic::CheckTempFolder() {
    if (!WideDirectoryExists(tempFolder_)) {
        return 0;
    }
    const std::u16string name = tempFolder_ + Widen(NewUniqueName8()) + u".dat";
    WideDeleteFile(name);
    if (WideFileExists(name)) {
        return 0;
    }
    int result = 0;
    try {
        std::uint8_t random[2] = {};
        platform::CurrentRandom().Fill(random);
        const std::uint16_t value = static_cast<std::uint16_t>(1 + (random[0] | (random[1] << 8)) % 65534);
        {
            TFennicWideFileStream out(name, kFileCreateMode);
            out.WriteBuffer(&value, 2);
        }
        TFennicWideFileStream in(name, fmOpenRead);
        std::uint16_t back = 0;
        in.ReadBuffer(&back, 2);
        result = back == value ? 1 : 0;
    } catch (const std::exception&) {
        result = 0;
    }
    if (WideFileExists(name)) {
        WideDeleteFile(name);
    }
    return result;
}

bool TFennic::CopyFileChecked(std::u16string_view source, std::u16string_view target) {
    try {
        if (!WideFileExists(source)) {
            return false;
        }
        TFennicWideFileStream in(source, kReadDenyWrite);
        const std::int64_t size = in.GetSize();
        return WriteBeside(target, [&](TStream& out) {
                   std::string chunk;
                   in.Seek(0, TSeekOrigin::soBeginning);
                   for (std::int64_t done = 0; done < size;) {
                       const std::int64_t n = std::min<std::int64_t>(kCopyChunk, size - done);
                       chunk.resize(static_cast<std::size_t>(n));
                       in.ReadBuffer(chunk.data(), n);
                       out.WriteBuffer(chunk);
                       done += n;
                   }
                   return out.GetSize() == size;
               }) == 1;
    } catch (...) {
        return false;
    }
}

int TFennic::MergeTwoStreams(TStream& first, TStream& second, TStream& output) {
    // An error of an earlier call never stands beside this call's result.
    LastError = kErrorNone;
    try {
        const std::string one = ReadWholeStream(first);
        const std::string two = ReadWholeStream(second);
        switch (MergeTwoSmartFiles(one, two, output)) {
            case TSmartMergeResult::kMerged:
                ReportProgress(100);
                return 1;
            case TSmartMergeResult::kEncrypted:
                LastError = kErrorMergeInputEncrypted;
                return 0;
            case TSmartMergeResult::kUnreadable:
                LastError = kErrorMergeInputUnreadable;
                return 0;
        }
        return 0;
    } catch (...) {
        LastError = kErrorOutputNotCreated;
        return 0;
    }
}

int TFennic::MergeTwoFiles(std::u16string_view first, std::u16string_view second,
                           std::u16string_view output) {
    // An error of an earlier call never stands beside this call's result.
    LastError = kErrorNone;
    try {
        std::unique_ptr<TFennicWideFileStream> one;
        std::unique_ptr<TFennicWideFileStream> two;
        try {
            one = OpenWideFileStream(first, kReadDenyWrite);
            two = OpenWideFileStream(second, kReadDenyWrite);
        } catch (...) {
            LastError = kErrorFileUnreadable;
            return 0;
        }
        if (WideFileExists(output)) {
            if (!CanOpenWideFile(output, fmOpenReadWrite)) {
                LastError = kErrorOutputNotDeleted;
                return 0;
            }
        }
        int merged = 0;
        const int written = WriteBeside(output, [&](TStream& out) {
            merged = MergeTwoStreams(*one, *two, out);
            return merged == 1;
        });
        if (written == 1) {
            return 1;
        }
        if (written < 0 || merged == 1) {
            LastError = kErrorOutputNotCreated;
        }
        return 0;
    } catch (...) {
        LastError = kErrorOutputNotCreated;
        return 0;
    }
}

int TFennic::MergeListInOnePass(const std::vector<std::u16string>& paths, std::u16string_view output) {
    const auto load = [&](std::size_t index, std::string& bytes) {
        try {
            TFennicWideFileStream in(paths[index], kReadDenyWrite);
            bytes = ReadWholeStream(in);
            return true;
        } catch (...) {
            return false;
        }
    };
    const auto progress = [&](std::size_t done, std::size_t count) {
        SetProgressPhase(static_cast<std::int32_t>(done) - 1, static_cast<std::int32_t>(count) - 1, 1, 0);
        if (done >= 2) {
            ReportProgress(100);
        }
    };
    TListMergeResult result;
    const int written = WriteBeside(output, [&](TStream& out) {
        result = MergeFilesInOnePass(paths.size(), load, out, progress);
        return result.stop == TListMergeStop::kNone;
    });
    switch (result.stop) {
        case TListMergeStop::kNone:
            break;
        case TListMergeStop::kInputMissing:
            LastError = kErrorFileUnreadable;
            return result.merged;
        case TListMergeStop::kInputUnreadable:
            LastError = kErrorMergeInputUnreadable;
            return result.merged;
        case TListMergeStop::kInputEncrypted:
            LastError = kErrorMergeInputEncrypted;
            return result.merged;
        case TListMergeStop::kFailed:
            LastError = kErrorOutputNotCreated;
            return result.merged;
        case TListMergeStop::kOutputFailed:
            LastError = kErrorOutputNotCreated;
            return 0;
    }
    if (written != 1) {
        LastError = kErrorOutputNotCreated;
        return 0;
    }
    return result.merged;
}

int TFennic::MergeListedFiles(std::u16string_view listName, std::u16string_view output) {
    // An error of an earlier call never stands beside this call's result.
    LastError = kErrorNone;
    int result = 0;
    try {
        if (WideFileExists(output) && !CanOpenWideFile(output, fmOpenReadWrite)) {
            return 0;
        }
        if (CheckTempFolder() != 1) {
            return 0;
        }
        const TFennicStringList* list = FindFileList(listName);
        if (list == nullptr || list->Count() == 0) {
            return 0;
        }
        std::vector<std::u16string> paths;
        for (std::int32_t i = 0; i < list->Count(); ++i) {
            paths.push_back(UTF8ToWide(list->Get(i)));
        }
        if (paths.size() == 1) {
            result = CopyFileChecked(paths[0], output) ? 1 : 0;
        } else {
            result = MergeListInOnePass(paths, output);
        }
    } catch (...) {
        result = 0;
    }
    SetProgressPhase(1, 1, 1, 0);
    ReportProgress(100);
    return result;
}

}  // namespace pdf

/*
 * Implements the base stream's size and whole-count helpers, and a write-behind wrapper around
 * another stream. TBufferedWriteStream keeps written bytes in held_ and a followed copy of the
 * target's position in targetPosition_. The position query answers from these two without touching
 * the target. Every other seek, every read, every resize and Flush first hand held_ to the target.
 * A short write by the target becomes EWriteError and marks the followed position unknown, so the
 * next query asks the target again.
 */
#include "pdf/file/base/stream.h"

namespace pdf {

// Costs three seeks and restores the current position, although only the end offset is returned.
std::int64_t TStream::GetSize() {
    const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // A zero count succeeds without calling Read. A negative count reaches Read, which reports 0
    // for it, so the call throws.
    if (count != 0 && Read(buffer, count) != count) {
        throw EReadError("Stream read error");
    }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count != 0 && Write(buffer, count) != count) {
        throw EWriteError("Stream write error");
    }
}

namespace {
// Large enough that a merge's output goes out in a few thousand system calls, small enough to
// cost nothing beside the documents it writes.
constexpr std::size_t kWriteBehind = 256 * 1024;
}  // namespace

TBufferedWriteStream::~TBufferedWriteStream() {
    try {
        Flush();
    } catch (const EStreamError&) {
        // Nothing to tell from a destructor: a caller that cares has flushed already.
    }
}

void TBufferedWriteStream::Flush() {
    if (held_.empty()) {
        return;
    }
    const auto count = static_cast<std::int64_t>(held_.size());
    const std::int64_t moved = target_.Write(held_.data(), count);
    // held_ is emptied before the outcome is checked, so bytes the target refused are dropped
    // rather than sent again by a later Flush or by the destructor.
    held_.clear();
    if (moved != count) {
        targetPosition_ = kPositionUnknown;
        throw EWriteError("Stream write error");
    }
    // An unknown position stays unknown until a position query asks the target.
    if (targetPosition_ != kPositionUnknown) {
        targetPosition_ += moved;
    }
}

std::int64_t TBufferedWriteStream::Read(void* buffer, std::int64_t count) {
    Flush();
    // A read moves the target past the bytes read, so the followed position is given up.
    targetPosition_ = kPositionUnknown;
    return target_.Read(buffer, count);
}

std::int64_t TBufferedWriteStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    held_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    // Crossing kWriteBehind flushes all of held_ in one target write, even a single piece larger
    // than the buffer. A failed flush becomes a 0 return, the TStream way of reporting a short
    // transfer, so WriteBuffer throws.
    if (held_.size() >= kWriteBehind) {
        try {
            Flush();
        } catch (const EWriteError&) {
            return 0;
        }
    }
    return count;
}

std::int64_t TBufferedWriteStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // With the target at 100 and 20 bytes held, the answer is 120 and the target is not asked. The
    // target is asked only the first time or after the position became unknown, and a negative
    // answer is passed on.
    if (offset == 0 && origin == TSeekOrigin::soCurrent) {
        if (targetPosition_ == kPositionUnknown) {
            const std::int64_t asked = target_.Seek(0, TSeekOrigin::soCurrent);
            if (asked < 0) {
                return asked;
            }
            targetPosition_ = asked;
        }
        return targetPosition_ + static_cast<std::int64_t>(held_.size());
    }
    // A real move must find the held bytes already at the target, or they would land at the new
    // position.
    Flush();
    const std::int64_t position = target_.Seek(offset, origin);
    targetPosition_ = position < 0 ? kPositionUnknown : position;
    return position;
}

void TBufferedWriteStream::SetSize(std::int64_t size) {
    Flush();
    // After a resize the position is asked again rather than assumed unchanged.
    targetPosition_ = kPositionUnknown;
    target_.SetSize(size);
}

}  // namespace pdf

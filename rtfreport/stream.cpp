/*
 * Implements the report engine's two stream types. MemoryStream keeps its bytes in a string with
 * its own position, and a write there overwrites and then extends like a file. FileStream wraps a
 * C file opened for both reading and writing, and its failures raise EIOError naming the file.
 * FileStream can only be moved: the moved-from object holds no file, so only one destructor closes
 * it. Close reports a failed flush or close, while the destructor closes silently.
 */
#include "rtfreport/stream.h"

#include <cstring>

#include "rtfreport/conscom.h"

#ifdef _WIN32
#include <io.h>
#define fdopen _fdopen
#define fseeko _fseeki64
#define ftello _ftelli64
#endif

namespace rtf {

// A position past the end is first padded with zero bytes. For example, "abc" at position 1
// written with "XYZ" overwrites two bytes and appends one, giving "aXYZ".
void MemoryStream::Write(std::string_view bytes) {
    if (pos_ > data_.size()) {
        data_.resize(pos_, '\0');
    }
    const std::size_t overlap = std::min(bytes.size(), data_.size() - pos_);
    data_.replace(pos_, overlap, bytes.data(), overlap);
    data_.append(bytes.data() + overlap, bytes.size() - overlap);
    pos_ += bytes.size();
}

// At or past the end nothing is read and 0 is returned.
std::size_t MemoryStream::Read(char* out, std::size_t count) {
    if (pos_ >= data_.size()) {
        return 0;
    }
    const std::size_t n = std::min(count, data_.size() - pos_);
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

// A negative position clamps to 0. A position beyond the end is kept, and the next Write pads up
// to it.
void MemoryStream::Seek(std::int64_t position) {
    pos_ = position < 0 ? 0 : static_cast<std::size_t>(position);
}

// Mode "w+b" truncates an existing file. The system's errno text follows the name in the message.
FileStream FileStream::Create(const std::string& path, const std::string& shown_as) {
    const std::string& name = shown_as.empty() ? path : shown_as;
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    if (f == nullptr) {
        throw EIOError("Cannot create file \"" + name + "\". " + std::strerror(errno));
    }
    return FileStream(f, name);
}

FileStream FileStream::Adopt(int fd, const std::string& path) {
    std::FILE* f = fdopen(fd, "w+b");
    if (f == nullptr) {
        throw EIOError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    }
    return FileStream(f, path);
}

FileStream::FileStream(FileStream&& other) noexcept : file_(other.file_), path_(std::move(other.path_)) {
    other.file_ = nullptr;
}

FileStream::~FileStream() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// The handle is dropped even when flushing or closing fails, so a second Close or the destructor
// does not close it again.
void FileStream::Close() {
    if (file_ == nullptr) {
        return;
    }
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) {
        throw EIOError("Stream write error: " + path_);
    }
}

// An empty write is skipped without touching the file.
void FileStream::Write(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        throw EIOError("Stream write error: " + path_);
    }
}

std::size_t FileStream::Read(char* out, std::size_t count) {
    return std::fread(out, 1, count, file_);
}

std::int64_t FileStream::Position() const {
    return static_cast<std::int64_t>(ftello(file_));
}

void FileStream::Seek(std::int64_t position) {
    if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) {
        throw EIOError("Stream seek error: " + path_);
    }
}

// The size is found by seeking to the end, and the previous position is then restored.
std::int64_t FileStream::Size() const {
    const auto here = ftello(file_);
    fseeko(file_, 0, SEEK_END);
    const auto size = ftello(file_);
    fseeko(file_, here, SEEK_SET);
    return static_cast<std::int64_t>(size);
}

}  // namespace rtf

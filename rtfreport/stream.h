#pragma once

// Byte streams of the report engine: the code stream and memory outputs live in memory, the
// body buffer and the result in files, and a caller may hand over a stream of its own.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace rtf {

class Stream {
  public:
    virtual ~Stream() = default;
    virtual void Write(std::string_view bytes) = 0;
    // Reads up to `count` bytes at the position; returns how many were read.
    virtual std::size_t Read(char* out, std::size_t count) = 0;
    virtual std::int64_t Position() const = 0;
    virtual void Seek(std::int64_t position) = 0;
    virtual std::int64_t Size() const = 0;
    // Writes out what is still buffered and lets go of the medium; a failure is an error.
    virtual void Close() {}
};

class MemoryStream final : public Stream {
  public:
    void Write(std::string_view bytes) override;
    std::size_t Read(char* out, std::size_t count) override;
    std::int64_t Position() const override { return static_cast<std::int64_t>(pos_); }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }

    void Reserve(std::size_t bytes) { data_.reserve(bytes); }
    const std::string& Data() const { return data_; }
    void Clear() {
        data_.clear();
        pos_ = 0;
    }

  private:
    std::string data_;
    std::size_t pos_ = 0;
};

// A file opened for writing and reading; throws EIOError when it cannot be created.
class FileStream final : public Stream {
  public:
    // Creates (or truncates) the file. Messages name it `shown_as` when given (a file written
    // under another name and renamed later), else its path.
    static FileStream Create(const std::string& path, const std::string& shown_as = {});
    // Takes over an open descriptor (as mkstemp returns it).
    static FileStream Adopt(int fd, const std::string& path);
    FileStream(FileStream&& other) noexcept;
    FileStream& operator=(FileStream&&) = delete;
    FileStream(const FileStream&) = delete;
    ~FileStream() override;

    void Write(std::string_view bytes) override;
    std::size_t Read(char* out, std::size_t count) override;
    std::int64_t Position() const override;
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override;
    // Closes the file; a write that fails only now (a full disk) raises EIOError.
    void Close() override;
    // The name messages give the file.
    const std::string& Path() const { return path_; }

  private:
    FileStream(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    std::FILE* file_;
    std::string path_;
};

}  // namespace rtf

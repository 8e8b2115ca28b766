#pragma once

// The engine's byte stream: the common base of its file and memory streams. Offsets and counts
// are 64-bit; Read and Write report how much moved and leave errors to the caller, while the
// Buffer forms throw when the whole count cannot be moved.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pdf {

class EStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
class EFCreateError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
  public:
    virtual ~TStream() = default;

    // Bytes moved, 0 on error or for count <= 0.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // The new position, or -1 when the stream refuses it.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(std::int64_t size) = 0;
    // Seeks to the end and back.
    virtual std::int64_t GetSize();

    std::int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Throw EReadError "Stream read error" / EWriteError "Stream write error" on a short transfer
    // or a negative count.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    void WriteBuffer(std::string_view bytes) {
        WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }

  protected:
    TStream() = default;
    TStream(const TStream&) = default;
    TStream& operator=(const TStream&) = default;
};

// Gathers small writes into large ones on the way to another stream: a writer of many short
// pieces (a merge writes one object at a time) costs one system call per buffer, not per piece.
// Any move other than asking the position, and every read, writes what is held first; so does
// Flush, which throws EWriteError when the target takes less. It refuses nothing else.
class TBufferedWriteStream final : public TStream {
  public:
    explicit TBufferedWriteStream(TStream& target) : target_(target) {}
    // Writes what is held; a failure here is lost, so callers Flush before they trust the target.
    ~TBufferedWriteStream() override;
    TBufferedWriteStream(const TBufferedWriteStream&) = delete;
    TBufferedWriteStream& operator=(const TBufferedWriteStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;

    void Flush();

  private:
    // The target's position is asked once and then followed, not asked again per object.
    static constexpr std::int64_t kPositionUnknown = -2;

    TStream& target_;
    std::string held_;
    std::int64_t targetPosition_ = kPositionUnknown;
};

}  // namespace pdf

/*
 * Checks that TBufferedWriteStream gathers many small writes into few target writes while its
 * position query counts every byte. Also checks that a target taking fewer bytes than offered
 * turns into EWriteError. The fake target records its bytes and write calls, and can be capped per
 * call.
 */
#include "pdf/file/base/stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pdf {
namespace {

// A target that keeps what it takes, counts its writes and can be told to take only part.
class Target final : public TStream {
  public:
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        ++writes;
        // With limit 3, a 9-byte write keeps 3 bytes and reports 3, a short transfer.
        const std::int64_t taken = count < limit ? count : limit;
        data.append(static_cast<const char*>(buffer), static_cast<std::size_t>(taken));
        return taken;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        // Only the position query is answered, with the bytes taken so far; every other seek is
        // refused with -1.
        return origin == TSeekOrigin::soCurrent && offset == 0 ? static_cast<std::int64_t>(data.size()) : -1;
    }
    void SetSize(std::int64_t) override {}

    std::string data;
    int writes = 0;
    std::int64_t limit = INT64_MAX;
};

TEST(BufferedWriteStream, GathersPiecesAndCountsThemInItsPosition) {
    Target target;
    TBufferedWriteStream stream(target);
    std::string expected;
    // The 10000 pieces total 108890 bytes, under the 262144-byte buffer, so the Flush below is the
    // target's only write.
    for (int i = 0; i < 10000; ++i) {
        const std::string piece = std::to_string(i) + " 0 obj\n";
        stream.WriteBuffer(piece);
        expected += piece;
        ASSERT_EQ(stream.GetPosition(), static_cast<std::int64_t>(expected.size()));
    }
    stream.Flush();
    EXPECT_EQ(target.data, expected);
    EXPECT_EQ(target.writes, 1);

    EXPECT_EQ(stream.GetPosition(), static_cast<std::int64_t>(expected.size()));

    // What the buffer cannot hold goes out without a flush, and the position counts it.
    const std::string large(1 << 20, 'x');
    stream.WriteBuffer(large);
    EXPECT_EQ(target.data.size(), expected.size() + large.size());
    EXPECT_EQ(stream.GetPosition(), static_cast<std::int64_t>(target.data.size()));
    // A million bytes in 10-byte pieces fill the buffer three times (each flush at 262150 bytes),
    // so three more writes follow the one for the large piece.
    for (int i = 0; i < 100000; ++i) {
        stream.WriteBuffer(std::string("0123456789"));
    }
    EXPECT_GT(target.writes, 3);
    EXPECT_EQ(stream.GetPosition(), static_cast<std::int64_t>(expected.size() + large.size() + 1000000));
}

TEST(BufferedWriteStream, ATargetThatTakesLessIsAFailure) {
    Target target;
    target.limit = 3;
    TBufferedWriteStream stream(target);
    // The 9 bytes wait in the buffer; Flush gets 3 of them accepted and throws.
    stream.WriteBuffer(std::string("%PDF-1.4\n"));
    EXPECT_THROW(stream.Flush(), EWriteError);
    // The megabyte crosses the buffer size at once and the capped target takes 3 bytes. Write
    // returns 0, so WriteBuffer throws.
    EXPECT_THROW(stream.WriteBuffer(std::string(1 << 20, 'x')), EWriteError);
}

}  // namespace
}  // namespace pdf

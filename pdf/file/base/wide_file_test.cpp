/*
 * Tests the wide file layer on real files in a fresh folder per test. Covered are non-ASCII names
 * reaching the disk as UTF-8, mode checks, read-only and write-only streams, creation and
 * emptying, refusal of unusable names, POSIX lock exclusion, offsets past 4 GiB, and the
 * temporary-folder lookup. The fixture keeps the folder both as a byte path for std::filesystem
 * and as UTF-16 for the code under test. Put and Get go around the layer, so the tests compare
 * against what is really on disk.
 */
#include "pdf/file/base/wide_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/file/base/utf.h"
#include "testsupport/scoped_env.h"

namespace pdf {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with everything in it afterwards.
class WideFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the string's buffer must be writable;
        // a failure ends the test in SetUp.
        std::string pattern = WideToUTF8(GetTempFolder()) + "selvanto-wide-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The "/" lets Name append a leaf directly.
        wideDir_ = UTF8ToWide(pattern) + u"/";
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::u16string Name(std::u16string_view leaf) const { return wideDir_ + std::u16string(leaf); }
    void Put(const std::string& leafUtf8, const std::string& content) const {
        std::ofstream(dir_ / leafUtf8, std::ios::binary) << content;  // POSIX paths are bytes
    }
    std::string Get(const std::string& leafUtf8) const {
        std::ifstream in(dir_ / leafUtf8, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    std::u16string wideDir_;
};

// "Città € 😀.pdf": the UTF-16 name reaches the file system as its UTF-8 bytes.
const std::u16string kWideLeaf = u"Citt\u00E0 \u20AC \U0001F600.pdf";
// The same name as kWideLeaf, written as the UTF-8 bytes Put and Get use.
const std::string kUtf8Leaf = "Citt\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80.pdf";

TEST_F(WideFileTest, NonAsciiNameRoundTrip) {
    {
        TFennicWideFileStream stream(Name(kWideLeaf), kFileCreateMode);
        stream.WriteBuffer("%PDF-1.7\n");
        EXPECT_EQ(stream.GetSize(), 9);
        // "%PDF-1.7\n" is 9 bytes; offset 5 is the start of "1.7", one back from the end is 8, and
        // one back from there is 7.
        EXPECT_EQ(stream.Seek(5, TSeekOrigin::soBeginning), 5);
        char version[3] = {};
        EXPECT_EQ(stream.Read(version, 3), 3);
        EXPECT_EQ(std::string(version, 3), "1.7");
        EXPECT_EQ(stream.Seek(-1, TSeekOrigin::soEnd), 8);
        EXPECT_EQ(stream.Seek(-1, TSeekOrigin::soCurrent), 7);
    }
    EXPECT_EQ(Get(kUtf8Leaf), "%PDF-1.7\n");
    EXPECT_TRUE(WideFileExists(Name(kWideLeaf)));
    EXPECT_TRUE(FindWideFile(Name(kWideLeaf)));
    EXPECT_FALSE(WideDirectoryExists(Name(kWideLeaf)));
    EXPECT_TRUE(WideDirectoryExists(wideDir_));
    EXPECT_FALSE(WideFileExists(wideDir_));
    EXPECT_TRUE(WideDeleteFile(Name(kWideLeaf)));
    // The second delete fails because the file is already gone.
    EXPECT_FALSE(WideDeleteFile(Name(kWideLeaf)));
    EXPECT_FALSE(WideFileExists(Name(kWideLeaf)));
}

TEST_F(WideFileTest, OpenModes) {
    Put("data.bin", "abcdef");
    const struct {
        int mode;
        bool opens;
    } cases[] = {
        {fmOpenRead, true},
        {fmOpenWrite | fmShareExclusive, true},
        {fmOpenReadWrite | fmShareDenyWrite, true},
        {fmOpenRead | fmShareDenyRead, true},
        {fmOpenRead | fmShareDenyNone, true},
        {0x03, false},   // access 3
        {0x50, false},   // sharing 5
        {0xF0, false},   // sharing 15
        {0x100, false},  // not a byte
        {-2, false},
    };
    // Each handle is closed before CanOpenWideFile runs, so the earlier open's lock cannot make
    // the second check fail. -2 is refused as a mode, unlike -1, which means create.
    for (const auto& c : cases) {
        const TFennicFileHandle handle = WideFileOpen(Name(u"data.bin"), c.mode);
        EXPECT_EQ(handle != kInvalidFileHandle, c.opens) << std::hex << c.mode;
        // Closing the invalid handle of a failed open does nothing.
        WideFileClose(handle);
        EXPECT_EQ(CanOpenWideFile(Name(u"data.bin"), c.mode), c.opens) << std::hex << c.mode;
    }
    EXPECT_EQ(Get("data.bin"), "abcdef");                               // none of them changed the file
    EXPECT_EQ(WideFileOpen(wideDir_, fmOpenRead), kInvalidFileHandle);  // a directory is not a file
    EXPECT_EQ(WideFileOpen(Name(u"missing.bin"), fmOpenRead), kInvalidFileHandle);
}

TEST_F(WideFileTest, ReadOnlyAndWriteOnlyStreams) {
    Put("data.bin", "abcdef");
    {
        TFennicWideFileStream reader(Name(u"data.bin"), fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(reader.Write("x", 1), 0);
        char bytes[16] = {};
        // A negative count moves nothing. The 16-byte read returns the 6 bytes there are, and a
        // failed seek leaves the position at 6.
        EXPECT_EQ(reader.Read(bytes, -5), 0);
        EXPECT_EQ(reader.Read(bytes, sizeof bytes), 6);  // fewer at the end
        EXPECT_EQ(reader.Read(bytes, sizeof bytes), 0);
        EXPECT_THROW(reader.ReadBuffer(bytes, 1), EReadError);
        EXPECT_EQ(reader.Seek(-1, TSeekOrigin::soBeginning), -1);
        EXPECT_EQ(reader.GetPosition(), 6);
    }
    {
        TFennicWideFileStream writer(Name(u"data.bin"), fmOpenWrite | fmShareDenyNone);
        char byte = 0;
        EXPECT_EQ(writer.Read(&byte, 1), 0);
        // A count of -1 writes nothing, so WriteBuffer raises EWriteError.
        EXPECT_THROW(writer.WriteBuffer("12345678", -1), EWriteError);
        writer.WriteBuffer("XY");
    }
    // An open mode never truncates, so "XY" overwrites only the first two bytes.
    EXPECT_EQ(Get("data.bin"), "XYcdef");
}

TEST_F(WideFileTest, CreateModeEmptiesAndMissingFileRaises) {
    try {
        TFennicWideFileStream missing(Name(u"missing.pdf"), fmOpenRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.what(), "Error");
    }
    EXPECT_THROW(OpenWideFileStream(Name(u"missing.pdf"), fmOpenReadWrite), EFCreateError);
    EXPECT_FALSE(WideFileExists(Name(u"missing.pdf")));
    EXPECT_NE(OpenWideFileStream(Name(u"missing.pdf"), kFileCreateMode), nullptr);
    EXPECT_TRUE(WideFileExists(Name(u"missing.pdf")));

    Put("full.bin", "content");
    EXPECT_TRUE(CanOpenWideFile(Name(u"full.bin"), fmOpenRead));
    EXPECT_EQ(Get("full.bin"), "content");
    EXPECT_TRUE(CanOpenWideFile(Name(u"full.bin"), -1));
    // Mode -1 goes through WideFileCreate and so empties the file.
    EXPECT_EQ(Get("full.bin"), "");
    // Creation does not make missing folders.
    EXPECT_FALSE(CanOpenWideFile(Name(u"no/such/folder.bin"), -1));
}

// An unpaired surrogate or a NUL would make the name mean another file: such names are refused.
TEST_F(WideFileTest, UnusableNamesAreRefused) {
    const std::u16string bad[] = {
        Name(std::u16string(u"a") + char16_t(0xD800) + u".pdf"),
        Name(std::u16string(u"a\0b.pdf", 7)),
        u"",
    };
    for (const auto& name : bad) {
        EXPECT_EQ(WideFileCreate(name), kInvalidFileHandle);
        EXPECT_EQ(WideFileOpen(name, fmOpenRead), kInvalidFileHandle);
        EXPECT_FALSE(WideFileExists(name));
        EXPECT_FALSE(WideDeleteFile(name));
        EXPECT_THROW(TFennicWideFileStream(name, kFileCreateMode), EFCreateError);
    }
    // An empty folder shows no name was cut short into some other file, such as "a" before the
    // NUL.
    EXPECT_TRUE(fs::is_empty(dir_));
}

#ifndef _WIN32
// Without sharing a file stays to its holder: other opens fail and the create mode cannot
// empty it; once it is closed they succeed. Opens that share coexist.
TEST_F(WideFileTest, ExclusiveOpenKeepsOthersOut) {
    Put("held.pdf", "held");
    {
        // The exclusive flock refuses every other lock, shared or exclusive, so even the create
        // mode cannot get in to empty the file.
        TFennicWideFileStream holder(Name(u"held.pdf"), fmOpenReadWrite | fmShareExclusive);
        EXPECT_FALSE(CanOpenWideFile(Name(u"held.pdf"), fmOpenRead | fmShareDenyNone));
        EXPECT_FALSE(CanOpenWideFile(Name(u"held.pdf"), fmOpenRead));
        EXPECT_FALSE(CanOpenWideFile(Name(u"held.pdf"), kFileCreateMode));
        EXPECT_EQ(Get("held.pdf"), "held");
    }
    {
        // A shared lock admits other shared ones but refuses an exclusive one.
        TFennicWideFileStream first(Name(u"held.pdf"), fmOpenRead | fmShareDenyWrite);
        EXPECT_TRUE(CanOpenWideFile(Name(u"held.pdf"), fmOpenRead | fmShareDenyNone));
        EXPECT_FALSE(CanOpenWideFile(Name(u"held.pdf"), fmOpenRead | fmShareExclusive));
    }
    EXPECT_TRUE(CanOpenWideFile(Name(u"held.pdf"), fmOpenRead | fmShareExclusive));
}
#endif

// Offsets past 4 GiB in a sparse file: only the written bytes take space.
TEST_F(WideFileTest, SeekWriteAndSizeBeyondFourGiB) {
    // 5 GiB + 3 is 5,368,709,123, past any 32-bit offset.
    const std::int64_t far = (std::int64_t{5} << 30) + 3;
    TFennicWideFileStream stream(Name(u"big.bin"), kFileCreateMode);
    ASSERT_EQ(stream.Seek(far, TSeekOrigin::soBeginning), far);
    if (stream.Write("end", 3) != 3) {
        GTEST_SKIP() << "the temporary folder's file system does not take files past 4 GiB";
    }
    EXPECT_EQ(stream.GetSize(), far + 3);
    EXPECT_EQ(stream.GetPosition(), far + 3);
    char bytes[3] = {};
    stream.SetPosition(far);
    EXPECT_EQ(stream.Read(bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "end");
    // Shrinking moves the position to the new end, far + 1.
    stream.SetSize(far + 1);
    EXPECT_EQ(stream.GetSize(), far + 1);
    EXPECT_EQ(stream.GetPosition(), far + 1);
    stream.SetSize(10);
    EXPECT_EQ(stream.GetSize(), 10);
    EXPECT_THROW(stream.SetSize(-1), std::system_error);
}

#ifndef _WIN32
TEST(GetTempFolder, EndsWithTheSeparator) {
    const std::pair<const char*, std::u16string> cases[] = {
        {nullptr, u"/tmp/"},
        {"", u"/tmp/"},
        {"/var/tmp", u"/var/tmp/"},
        {"/var/tmp/", u"/var/tmp/"},
        {"/home/ufficio/Citt\xC3\xA0", u"/home/ufficio/Citt\u00E0/"},
        {"/home/bad\xE0", u"/tmp/"},  // not UTF-8: cannot be named in UTF-16
    };
    for (const auto& [value, expected] : cases) {
        const testsupport::ScopedEnvironmentVariable tmpdir("TMPDIR", value);
        EXPECT_EQ(GetTempFolder(), expected) << (value != nullptr ? value : "(unset)");
    }
}
#endif

}  // namespace
}  // namespace pdf

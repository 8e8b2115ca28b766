/*
 * Provides file access by UTF-16 name on two backends chosen at compile time: wide Win32 calls on
 * Windows, and open, flock, read, write and lseek on the name's exact UTF-8 form on POSIX.
 * SplitMode divides a mode into access and sharing. Windows hands sharing to CreateFileW; POSIX
 * takes a non-blocking exclusive or shared flock right after open, and that lock lasts until
 * WideFileClose. TFennicWideFileStream owns one handle from its constructor to its destructor and
 * moves bytes through TransferAll in chunks of at most 1 GiB. The create-or-open choice is made by
 * IsCreateMode, for both the stream and CanOpenWideFile.
 */
#include "pdf/file/base/wide_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "pdf/file/base/utf.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pdf {

namespace {

// Largest transfer handed to one system call; larger counts are split.
constexpr std::int64_t kMaxChunk = std::int64_t{1} << 30;

// A mode split into its two parts, filled in only by SplitMode.
struct ModeParts {
    int access;   // 0 read, 1 write, 2 read and write
    int sharing;  // 0/1 none, 2 others read, 3 others write, 4 others read and write
};

// Checks the range before masking, so 0xFFFF and negative values fail here. Bits 2 and 3 are not
// looked at. Example: fmOpenReadWrite | fmShareDenyWrite is 0x22, giving access 2 and sharing 2;
// 0x50 gives sharing 5 and fails.
bool SplitMode(int mode, ModeParts& parts) {
    if (mode < 0 || mode > 0xFF) {
        return false;
    }
    parts.access = mode & 0x03;
    parts.sharing = (mode >> 4) & 0x0F;
    return parts.access != 3 && parts.sharing <= 4;
}

// Both -1 and kFileCreateMode select creation in CanOpenWideFile and the stream constructor;
// WideFileOpen would reject either.
bool IsCreateMode(int mode) {
    return mode == -1 || mode == kFileCreateMode;
}

// Moves count bytes in chunks the system calls accept. step(offset, chunk) moves up to chunk
// bytes at offset and returns how many, 0 at the end of the file or on an error.
template <class Step>
std::int64_t TransferAll(std::int64_t count, Step step) {
    // total is both the running result and the offset into the caller's buffer, so each step
    // resumes after the bytes already moved. A count of zero or less skips the loop and returns 0.
    // A short but positive step is followed by another for the rest; only a step of 0 or less ends
    // early. Example: 3 GiB runs as three 1 GiB steps.
    std::int64_t total = 0;
    while (total < count) {
        const std::int64_t done = step(total, std::min(count - total, kMaxChunk));
        if (done <= 0) {
            break;
        }
        total += done;
    }
    return total;
}

#ifdef _WIN32

// Copies each unit into wchar_t unchanged. ok is false for an empty name or one with a NUL, which
// would cut the name short at the system call. The string is built either way, so callers must
// check ok.
std::wstring NativeName(std::u16string_view name, bool& ok) {
    ok = !name.empty() && name.find(u'\0') == std::u16string_view::npos;
    return std::wstring(name.begin(), name.end());
}

DWORD AccessRights(int access) {
    switch (access) {
        case 0:
            return GENERIC_READ;
        case 1:
            return GENERIC_WRITE;
        default:
            // Access 2; access 3 never gets here because SplitMode rejects it.
            return GENERIC_READ | GENERIC_WRITE;
    }
}

DWORD ShareRights(int sharing) {
    switch (sharing) {
        case 2:
            return FILE_SHARE_READ;
        case 3:
            return FILE_SHARE_WRITE;
        case 4:
            return FILE_SHARE_READ | FILE_SHARE_WRITE;
        default:
            // Sharing 0 and 1 both share nothing.
            return 0;
    }
}

TFennicFileHandle FromHandle(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? kInvalidFileHandle : reinterpret_cast<TFennicFileHandle>(h);
}

HANDLE ToHandle(TFennicFileHandle h) {
    return reinterpret_cast<HANDLE>(h);
}

// An unusable name gives INVALID_FILE_ATTRIBUTES, the same as a missing file, so both existence
// checks return false.
DWORD Attributes(std::u16string_view name) {
    bool ok = false;
    const std::wstring native = NativeName(name, ok);
    return ok ? GetFileAttributesW(native.c_str()) : INVALID_FILE_ATTRIBUTES;
}

#else

// The exact UTF-8 form of name, false when it cannot name a file.
bool NativeName(std::u16string_view name, std::string& path) {
    // The NUL check matters because the path goes to the system as a C string, where bytes after a
    // NUL would be dropped and another file named.
    return !name.empty() && name.find(u'\0') == std::u16string_view::npos && UTF16ToUTF8Exact(name, path);
}

// Descriptors come from open, so they fit back into an int.
int Fd(TFennicFileHandle handle) {
    return static_cast<int>(handle);
}

// Takes the advisory lock that stands in for the sharing mode; closes fd when it is refused.
TFennicFileHandle LockOrClose(int fd, bool exclusive) {
    // LOCK_NB makes a conflicting lock fail at once instead of blocking. Only an interrupted call
    // is retried; on success the descriptor itself becomes the handle.
    int rc;
    do {
        rc = flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return kInvalidFileHandle;
    }
    return fd;
}

// Unusable names fail like missing ones.
bool StatName(std::u16string_view name, struct stat& info) {
    std::string path;
    return NativeName(name, path) && stat(path.c_str(), &info) == 0;
}

#endif

}  // namespace

#ifdef _WIN32

TFennicFileHandle WideFileOpen(std::u16string_view name, int mode) {
    ModeParts parts{};
    bool ok = false;
    const std::wstring native = NativeName(name, ok);
    if (!ok || !SplitMode(mode, parts)) {
        return kInvalidFileHandle;
    }
    // OPEN_EXISTING makes a missing file fail instead of being created.
    return FromHandle(CreateFileW(native.c_str(), AccessRights(parts.access), ShareRights(parts.sharing),
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TFennicFileHandle WideFileCreate(std::u16string_view name) {
    bool ok = false;
    const std::wstring native = NativeName(name, ok);
    if (!ok) {
        return kInvalidFileHandle;
    }
    // CREATE_ALWAYS empties an existing file; share 0 matches the create mode's no-sharing rule.
    return FromHandle(CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

void WideFileClose(TFennicFileHandle handle) {
    if (handle != kInvalidFileHandle) {
        CloseHandle(ToHandle(handle));
    }
}

bool WideFileExists(std::u16string_view name) {
    const DWORD attributes = Attributes(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool WideDirectoryExists(std::u16string_view path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WideDeleteFile(std::u16string_view name) {
    bool ok = false;
    const std::wstring native = NativeName(name, ok);
    return ok && DeleteFileW(native.c_str()) != 0;
}

std::u16string GetTempFolder() {
    wchar_t buffer[1024 + 1] = {};
    const DWORD length = GetTempPathW(1024, buffer);
    // A failed or over-long result leaves folder empty, and the next step turns it into a lone
    // backslash.
    std::u16string folder = length > 0 && length <= 1024 ? std::u16string(buffer, buffer + length) : u"";
    if (folder.empty() || folder.back() != u'\\') {
        folder += u'\\';
    }
    return folder;
}

std::int64_t TFennicWideFileStream::Read(void* buffer, std::int64_t count) {
    return TransferAll(count, [&](std::int64_t offset, std::int64_t chunk) -> std::int64_t {
        DWORD done = 0;
        // The DWORD cast cannot truncate because TransferAll caps chunk at 1 GiB. A failed call
        // returns 0, which ends the transfer.
        const BOOL ok = ReadFile(ToHandle(handle_), static_cast<char*>(buffer) + offset,
                                 static_cast<DWORD>(chunk), &done, nullptr);
        return ok ? done : 0;
    });
}

std::int64_t TFennicWideFileStream::Write(const void* buffer, std::int64_t count) {
    return TransferAll(count, [&](std::int64_t offset, std::int64_t chunk) -> std::int64_t {
        DWORD done = 0;
        const BOOL ok = WriteFile(ToHandle(handle_), static_cast<const char*>(buffer) + offset,
                                  static_cast<DWORD>(chunk), &done, nullptr);
        return ok ? done : 0;
    });
}

std::int64_t TFennicWideFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    // The origin's numeric value is passed as the move method, so soBeginning, soCurrent and soEnd
    // must equal FILE_BEGIN, FILE_CURRENT and FILE_END.
    if (!SetFilePointerEx(ToHandle(handle_), distance, &position, static_cast<DWORD>(origin))) {
        return -1;
    }
    return position.QuadPart;
}

void TFennicWideFileStream::SetSize(std::int64_t size) {
    // SetEndOfFile ends the file at the current position, so the seek must land exactly on size
    // first; the position is left at size.
    if (size < 0 || Seek(size, TSeekOrigin::soBeginning) != size || !SetEndOfFile(ToHandle(handle_))) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "SetSize");
    }
}

#else

TFennicFileHandle WideFileOpen(std::u16string_view name, int mode) {
    ModeParts parts{};
    std::string path;
    if (!SplitMode(mode, parts) || !NativeName(name, path)) {
        return kInvalidFileHandle;
    }
    static constexpr int kAccessFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs started by exec.
    // O_NOCTTY stops a terminal from becoming the controlling one. kAccessFlags is indexed by
    // access 0 to 2, since SplitMode has already refused 3.
    const int fd = open(path.c_str(), kAccessFlags[parts.access] | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return kInvalidFileHandle;
    }
    struct stat info {};
    // A directory can be opened read-only on POSIX, so it is turned away here to match the Windows
    // behaviour and the header's contract.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return kInvalidFileHandle;
    }
    // Sharing 0 or 1 takes an exclusive lock; every other sharing takes a shared one.
    return LockOrClose(fd, parts.sharing <= 1);
}

TFennicFileHandle WideFileCreate(std::u16string_view name) {
    std::string path;
    if (!NativeName(name, path)) {
        return kInvalidFileHandle;
    }
    // Empty the file only once the exclusive lock is ours, so that a file another open holds
    // keeps its contents.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return kInvalidFileHandle;
    }
    // LockOrClose has already closed fd when the lock is refused, so only the truncation failure
    // needs its own close.
    const TFennicFileHandle handle = LockOrClose(fd, true);
    if (handle != kInvalidFileHandle && ftruncate(fd, 0) != 0) {
        close(fd);
        return kInvalidFileHandle;
    }
    return handle;
}

void WideFileClose(TFennicFileHandle handle) {
    if (handle != kInvalidFileHandle) {
        close(Fd(handle));  // also releases the lock
    }
}

bool WideFileExists(std::u16string_view name) {
    struct stat info {};
    return StatName(name, info) && !S_ISDIR(info.st_mode);
}

bool WideDirectoryExists(std::u16string_view path) {
    struct stat info {};
    return StatName(path, info) && S_ISDIR(info.st_mode);
}

bool WideDeleteFile(std::u16string_view name) {
    std::string path;
    return NativeName(name, path) && unlink(path.c_str()) == 0;
}

std::u16string GetTempFolder() {
    std::u16string folder;
    const char* tmpdir = std::getenv("TMPDIR");
    // The fallback covers an unset TMPDIR, an empty one, and one that does not decode exactly to
    // UTF-16.
    if (tmpdir == nullptr || *tmpdir == '\0' || !UTF8ToUTF16Exact(tmpdir, folder)) {
        folder = u"/tmp";
    }
    if (folder.back() != u'/') {
        folder += u'/';
    }
    return folder;
}

namespace {

// A system call's byte count, retried when a signal interrupts it; 0 on an error.
template <class Call>
std::int64_t Retrying(Call call) {
    // Only EINTR is retried. Any other failure becomes 0, which TransferAll treats like end of
    // file, so errors show up as a short count rather than -1; a write to a read-only stream
    // returns 0 this way.
    ssize_t done;
    do {
        done = call();
    } while (done < 0 && errno == EINTR);
    return done < 0 ? 0 : done;
}

}  // namespace

std::int64_t TFennicWideFileStream::Read(void* buffer, std::int64_t count) {
    return TransferAll(count, [&](std::int64_t offset, std::int64_t chunk) {
        return Retrying([&] {
            // chunk is positive and at most 1 GiB, so the size_t cast is exact.
            return read(Fd(handle_), static_cast<char*>(buffer) + offset, static_cast<std::size_t>(chunk));
        });
    });
}

std::int64_t TFennicWideFileStream::Write(const void* buffer, std::int64_t count) {
    return TransferAll(count, [&](std::int64_t offset, std::int64_t chunk) {
        return Retrying([&] {
            return write(Fd(handle_), static_cast<const char*>(buffer) + offset,
                         static_cast<std::size_t>(chunk));
        });
    });
}

std::int64_t TFennicWideFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    int whence;
    switch (origin) {
        case TSeekOrigin::soBeginning:
            whence = SEEK_SET;
            break;
        case TSeekOrigin::soCurrent:
            whence = SEEK_CUR;
            break;
        case TSeekOrigin::soEnd:
            whence = SEEK_END;
            break;
        // An unknown origin fails with -1, the same value lseek returns on failure, for example
        // when a seek would go before the start.
        default:
            return -1;
    }
    // Keeps offsets past 4 GiB from being truncated on their way to lseek.
    static_assert(sizeof(off_t) >= 8, "file offsets must be 64-bit");
    return lseek(Fd(handle_), static_cast<off_t>(offset), whence);
}

void TFennicWideFileStream::SetSize(std::int64_t size) {
    // A negative size throws before the file or the position is touched.
    if (size < 0) {
        throw std::system_error(EINVAL, std::generic_category(), "SetSize");
    }
    // The seek leaves the position at size, which is why GetPosition equals the new size
    // afterwards.
    if (Seek(size, TSeekOrigin::soBeginning) != size ||
        ftruncate(Fd(handle_), static_cast<off_t>(size)) != 0) {
        throw std::system_error(errno, std::generic_category(), "SetSize");
    }
}

#endif

bool FindWideFile(std::u16string_view name) {
    return WideFileExists(name);
}

bool CanOpenWideFile(std::u16string_view name, int mode) {
    // A create mode really creates the file or empties it; the handle is closed at once, and on
    // POSIX that releases the lock.
    const TFennicFileHandle handle = IsCreateMode(mode) ? WideFileCreate(name) : WideFileOpen(name, mode);
    if (handle == kInvalidFileHandle) {
        return false;
    }
    WideFileClose(handle);
    return true;
}

TFennicWideFileStream::TFennicWideFileStream(std::u16string_view name, int mode)
    : handle_(IsCreateMode(mode) ? WideFileCreate(name) : WideFileOpen(name, mode)) {
    if (handle_ == kInvalidFileHandle) {
        throw EFCreateError("Error");
    }
}

TFennicWideFileStream::~TFennicWideFileStream() {
    WideFileClose(handle_);
}

// Throws EFCreateError like the constructor; it never returns null.
std::unique_ptr<TFennicWideFileStream> OpenWideFileStream(std::u16string_view name, int mode) {
    return std::make_unique<TFennicWideFileStream>(name, mode);
}

}  // namespace pdf

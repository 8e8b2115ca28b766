#pragma once

// The engine reaches files only through UTF-16 names. On POSIX systems a name is converted
// exactly to UTF-8 (an unpaired surrogate or a NUL makes it unusable rather than pointing at
// another file); on Windows it goes to the wide system calls as it is.
//
// Sharing. Windows enforces the sharing part of a mode. POSIX has no share modes, so it is
// mapped onto advisory flock(2) locks, which every open through these routines takes: no sharing
// takes an exclusive lock, every other sharing a shared one. So an open without sharing excludes,
// and is excluded by, any other open of the file through these routines (in this or another
// process), and the create mode never empties a file that someone holds that way. Left out: the
// finer modes "others may read" (deny write) and "others may write" (deny read) behave like
// "others may read and write" among themselves, and programs that take no lock are not stopped.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/file/base/stream.h"

namespace pdf {

// A platform file handle (a descriptor on POSIX, a HANDLE on Windows); -1 when invalid.
using TFennicFileHandle = std::intptr_t;
inline constexpr TFennicFileHandle kInvalidFileHandle = -1;

// File modes: bits 0-1 the access, bits 4-7 the sharing; kFileCreateMode creates or empties the
// file for reading and writing without sharing. Access 3 and sharing above 4 are invalid.
inline constexpr int fmOpenRead = 0x00;
inline constexpr int fmOpenWrite = 0x01;
inline constexpr int fmOpenReadWrite = 0x02;
inline constexpr int fmShareCompat = 0x00;
inline constexpr int fmShareExclusive = 0x10;
inline constexpr int fmShareDenyWrite = 0x20;  // others may read
inline constexpr int fmShareDenyRead = 0x30;   // others may write
inline constexpr int fmShareDenyNone = 0x40;   // others may read and write
inline constexpr int kFileCreateMode = 0xFFFF;

// An existing file (not a directory) opened with the mode; -1 when the mode is invalid or the
// file cannot be opened.
TFennicFileHandle WideFileOpen(std::u16string_view name, int mode);
// A file created or emptied for reading and writing, without sharing; -1 on failure.
TFennicFileHandle WideFileCreate(std::u16string_view name);
void WideFileClose(TFennicFileHandle handle);

// True when the name is an existing entry that is not a directory.
bool FindWideFile(std::u16string_view name);
bool WideFileExists(std::u16string_view name);
bool WideDirectoryExists(std::u16string_view path);
bool WideDeleteFile(std::u16string_view name);
// True when the file can be opened with the mode and was closed again. Mode -1 or
// kFileCreateMode tests by creating the file, which empties an existing one.
bool CanOpenWideFile(std::u16string_view name, int mode);

// The temporary folder ($TMPDIR, else /tmp; GetTempPathW on Windows), always ending with the
// path separator.
std::u16string GetTempFolder();

class TFennicWideFileStream final : public TStream {
  public:
    // kFileCreateMode creates or empties the file, any other mode opens an existing one.
    // Throws EFCreateError "Error" when the file cannot be opened or created.
    TFennicWideFileStream(std::u16string_view name, int mode);
    ~TFennicWideFileStream() override;
    TFennicWideFileStream(const TFennicWideFileStream&) = delete;
    TFennicWideFileStream& operator=(const TFennicWideFileStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    // Ends the file at size (and moves there); throws std::system_error when the system refuses.
    void SetSize(std::int64_t size) override;

    TFennicFileHandle Handle() const { return handle_; }

  private:
    TFennicFileHandle handle_;
};

std::unique_ptr<TFennicWideFileStream> OpenWideFileStream(std::u16string_view name, int mode);

}  // namespace pdf

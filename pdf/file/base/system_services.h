#pragma once

// The engine's few contacts with operating-system services that exist on Windows only, with
// what stands in for them elsewhere, and its start-up check of the random source.

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// True when the system's COM registry knows a class for the program identifier (the XMP packet
// asks for an XML parser this way). Linux has no COM registry: there the answer is always false,
// as on a Windows machine where the class is not registered, and callers take their own way.
bool ProgIDExists(std::u16string_view progId);

// Settings for starting the Windows graphics engine: the library to load and the fields of its
// start-up input. Filled once by the API object; nothing on the program's roads reads them.
struct TGDIPlusSettings {
    std::u16string FileName;
    std::uint32_t GdiplusVersion = 0;
    bool SuppressBackgroundThread = false;
    bool SuppressExternalCodecs = false;
};

// "gdiplus.dll", version 1, background thread and external codecs left on.
void InitGDIPlusSettings(TGDIPlusSettings& settings);

// Start-up step of the engine's random numbers. Initialisation vectors, file identifiers and
// unique names draw from platform::CurrentRandom(), the operating system's cryptographic source,
// which needs no seed; a generator seeded from the clock would make them predictable. This only
// draws once, so that a system that cannot deliver random bytes is reported at start-up
// (std::runtime_error) rather than at the first encryption.
void InitEngineRandom();

}  // namespace pdf

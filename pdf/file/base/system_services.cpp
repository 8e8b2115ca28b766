/*
 * Implements the COM and graphics-settings contacts, with the fixed false answer used off Windows,
 * and the single start-up draw from the platform random source.
 */
#include "pdf/file/base/system_services.h"

#include <array>

#include "platform/core/random.h"

#ifdef _WIN32
#include <objbase.h>
#endif

namespace pdf {

bool ProgIDExists(std::u16string_view progId) {
#ifdef _WIN32
    // Each UTF-16 unit is copied as one wchar_t; an empty identifier is false without asking COM.
    const std::wstring name(progId.begin(), progId.end());
    CLSID clsid;
    return !name.empty() && SUCCEEDED(CLSIDFromProgID(name.c_str(), &clsid));
#else
    (void)progId;
    return false;
#endif
}

void InitGDIPlusSettings(TGDIPlusSettings& settings) {
    settings.FileName = u"gdiplus.dll";
    settings.GdiplusVersion = 1;
    settings.SuppressBackgroundThread = false;
    settings.SuppressExternalCodecs = false;
}

void InitEngineRandom() {
    std::array<std::uint8_t, 16> probe{};
    platform::CurrentRandom().Fill(probe);
}

}  // namespace pdf

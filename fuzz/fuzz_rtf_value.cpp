// Untrusted values through the report's value writers: a text under every format function with
// hostile precision and digits, and the same bytes as a picture value.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/format/format_settings.h"
#include "rtfreport/basertfreport.h"
#include "rtfreport/udf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 10) {
        return 0;
    }
    rtf::TTovrBaseRTFReport r;
    rtf::MemoryStream out;
    r.SetCallerStream(&out);
    r.SetStreamMode(true);
    r.OpenOutput();
    r.Options = rtf::TTovrRTFOptions{};
    for (int bit = 0; bit < 8; ++bit) {
        if ((data[0] >> bit) & 1U) {
            r.Options.Include(static_cast<rtf::TTovrRTFOption>(bit % 7));
        }
    }
    rtf::TTovrFormatSettings s;
    s.FormatId = data[1] % 13;
    s.Precision = static_cast<std::int32_t>(data[2] | (data[3] << 8) | (data[4] << 16) | (data[5] << 24));
    s.Digits = static_cast<std::int32_t>(data[6] | (data[7] << 8) | (data[8] << 16) | (data[9] << 24));
    const std::string text(reinterpret_cast<const char*>(data + 10), size - 10);
    r.InternText(text.substr(0, 16));
    // Files are not what is fuzzed here.
    if (s.FormatId == rtf::fmtid::FIMG) {
        s.FormatId = rtf::fmtid::NOFORMAT;
    }
    try {
        r.WriteFormattedValue(text, s, "");
    } catch (const std::exception&) {
    }
    rtf::TTovrPicture picture{text};
    r.WritePicture(picture, s);
    return 0;
}

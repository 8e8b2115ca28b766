// Pictures, format strings and number and date texts come from report templates: whatever
// they hold, formatting and parsing must end, stay in bounds and only throw ConversionError.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/format/date_time.h"
#include "platform/format/float_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const platform::FormatSettings settings =
        (data[0] & 1) != 0 ? platform::FormatSettings::Italian() : platform::FormatSettings::Invariant();
    static const long double kValues[] = {0.0L, -1234.5678L, 0.001L, 1e20L, -1e-7L, 42.5L};
    const long double value = kValues[(data[0] >> 1) % 6];
    try {
        (void)platform::FormatFloat(text, value, settings);
    } catch (const platform::ConversionError&) {
    }
    try {
        (void)platform::FormatDateTime(text, static_cast<double>(value) + 42434.5, settings);
    } catch (const platform::ConversionError&) {
    }
    long double number = 0;
    if (platform::TryStrToFloat(text, number, settings)) {
        (void)platform::FloatToStrF(number, static_cast<platform::FloatFormat>(data[0] % 5), data[0],
                                    data[0] >> 4, settings);
    }
    platform::DateTime when = 0;
    (void)platform::TryStrToDateTime(text, when, settings);
    return 0;
}

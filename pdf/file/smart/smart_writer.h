#pragma once

// The object-level writer: a complete PDF file from object texts supplied one by one, with a
// classic cross-reference table and the trailer at the end. Everything written is 8-bit text
// with LF line ends. A write the stream does not complete throws (EWriteError), so a truncated
// file is never reported as written.

#include <cstdint>
#include <string_view>
#include <vector>

namespace pdf {

class TStream;
class TPDFDictionary;

class TSmartPDFWriter {
  public:
    explicit TSmartPDFWriter(TStream& stream) : stream_(stream) {}

    void WriteHeader(std::string_view version);
    // Generations run from 0 to 65535 and are written in full in the header line and in the
    // table; a generation outside that range or a number below 1 throws EPDFError.
    void WriteObject(std::int32_t number, std::int32_t generation, std::string_view body);
    void WriteXRefAndTrailer(const TPDFDictionary& trailer);

  private:
    struct Written {
        std::int32_t number;
        std::int32_t generation;
        std::int64_t position;
    };
    TStream& stream_;
    std::vector<Written> written_;
};

}  // namespace pdf

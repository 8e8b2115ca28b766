// Feeds arbitrary bytes to the object-level reader with the security handler: reads the structure,
// tries passwords, fetches and decrypts every object, prepares the trailer, and merges the input
// with itself into a sink that keeps only the byte count.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "fuzz/counting_sink.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/smart/smart_document.h"
#include "pdf/file/smart/smart_info.h"
#include "pdf/file/smart/smart_reader.h"

using fuzz::CountingSink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    {
        pdf::TSmartPDFReader reader(file);
        pdf::TSmartPDFInfo info(reader, true, u"user");
        for (std::int32_t query = 0; query <= 13; ++query) {
            info.GetSecurityInfo(query);
        }
        int fetched = 0;
        for (const std::int32_t number : reader.EntryNumbers()) {
            if (++fetched > 300) {
                break;
            }
            pdf::TPDFStructure pool;
            pdf::TPDFObject* object = reader.GetObject(number, &pool);
            std::string key;
            info.GetObjectKey(number, reader.GetGeneration(number), key);
            try {
                info.Crypt().DecryptObject(key, object);
                if (object != nullptr) {
                    (void)object->SaveToString();
                }
            } catch (const pdf::EPDFError&) {
                // nesting past the limit fails cleanly
            }
        }
        reader.PrepareTrailer();
    }
    CountingSink sink;
    try {
        pdf::MergeTwoSmartFiles(file, file, sink);
    } catch (const std::exception&) {
        // inputs without a catalog or pages root are refused with an exception
    }
    return 0;
}

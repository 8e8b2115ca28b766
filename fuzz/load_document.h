#pragma once

// Loads a fuzz input as a document with the empty password, for the targets that go on to use a
// loaded document; an input the load refuses is simply not used.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/document/document.h"

namespace fuzz {

// True when the bytes loaded as a document.
inline bool LoadDocument(pdf::TPDFDocument& document, const std::uint8_t* data, std::size_t size) {
    return document.LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size), u"") ==
           pdf::TPDFDocument::kLoaded;
}

}  // namespace fuzz

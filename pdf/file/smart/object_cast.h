#pragma once

// Checked views of a TPDFObject as one of its kinds, for the object-level units.

#include "pdf/file/objects/objects.h"

namespace pdf::smart {

// The object as T when its tag is `tag`; nil for nil and for any other kind.
template <class T>
T* As(TPDFObject* object, char tag) {
    return object != nullptr && object->Tag() == tag ? static_cast<T*>(object) : nullptr;
}

inline TPDFDictionary* AsDict(TPDFObject* object) {
    return As<TPDFDictionary>(object, TPDFObject::kTagDictionary);
}
inline TPDFArray* AsArray(TPDFObject* object) {
    return As<TPDFArray>(object, TPDFObject::kTagArray);
}
inline TPDFIndRef* AsRef(TPDFObject* object) {
    return As<TPDFIndRef>(object, TPDFObject::kTagIndRef);
}
inline TPDFNumeric* AsNumber(TPDFObject* object) {
    return As<TPDFNumeric>(object, TPDFObject::kTagNumeric);
}
inline TPDFString* AsString(TPDFObject* object) {
    return As<TPDFString>(object, TPDFObject::kTagString);
}

}  // namespace pdf::smart

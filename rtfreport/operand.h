#pragma once

// What an argument of a function item is: a value cell, a dataset field or nothing, and the
// value kind it carries. Shared by the operators and the built-in functions.

#include <variant>

#include "platform/dataset/dataset.h"
#include "rtfreport/ovrrtf.h"

namespace rtf {

inline bool IsOperand(const TTovrUDFObject& o) {
    return std::holds_alternative<TTovrReportVariable*>(o) || std::holds_alternative<platform::Field*>(o);
}

inline std::uint8_t KindOf(const TTovrUDFObject& o) {
    if (auto* const* f = std::get_if<platform::Field*>(&o)) {
        return TTovrRTF::FieldValueKind((*f)->Type());
    }
    if (auto* const* c = std::get_if<TTovrReportVariable*>(&o)) {
        return (*c)->ValueType();
    }
    return vk::Unknown;
}

inline TTovrReportVariable* CellOf(const TTovrUDFObject& o) {
    auto* const* c = std::get_if<TTovrReportVariable*>(&o);
    return c != nullptr ? *c : nullptr;
}

}  // namespace rtf

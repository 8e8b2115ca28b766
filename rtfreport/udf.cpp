/*
 * Keeps named user-defined functions in a list that owns a collection of them. Each function keeps
 * a pointer to the list it was created for, checks new names against that list, and keeps its
 * minimum argument count no greater than its maximum. When the list is destroyed, it tells each
 * report in its user list.
 */
#include "rtfreport/udf.h"

#include <algorithm>

#include "rtfreport/basereport.h"
#include "rtfreport/textutil.h"

namespace rtf {

// Checks each character in turn, and a digit is refused only at index 0: "_x2" passes and "2x"
// fails. An empty name runs no iterations and passes.
bool TTovrUDF::IsValidName(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (IsAsciiLetter(c) || c == '_' || (i > 0 && IsDigit(c))) {
            continue;
        }
        return false;
    }
    return true;
}

void TTovrUDF::SetName(const std::string& name) {
    // An unchanged name returns early, so setting a function's own name again does not find itself
    // in the owner and throw.
    if (name == name_) {
        return;
    }
    const std::string trimmed = Trim(name);
    // IndexOf ignores letter case and surrounding blanks, so with "Sum" in the list, " SUM "
    // throws. A function with no owner skips this check.
    if (owner_ != nullptr && owner_->IndexOf(trimmed) >= 0) {
        throw EIllegalFunctionUse("User defined function with name " + name + " already exists");
    }
    if (!trimmed.empty() && !IsValidName(trimmed)) {
        throw EIllegalFunctionUse("Illegal function name " + name);
    }
    name_ = trimmed;
}

void TTovrUDF::SetArgMinCount(std::uint16_t value) {
    arg_min_ = value;
    // Raising the minimum above the maximum lifts the maximum: minimum 5 with maximum 2 gives
    // 5..5.
    if (arg_min_ > arg_max_) {
        arg_max_ = arg_min_;
    }
}

void TTovrUDF::SetArgMaxCount(std::uint16_t value) {
    arg_max_ = value;
    // Lowering the maximum below the minimum pulls the minimum down to match.
    if (arg_max_ < arg_min_) {
        arg_min_ = arg_max_;
    }
}

// owner_ is not copied, so the copy still checks its names against its own list.
void TTovrUDF::Assign(const TTovrUDF& other) {
    OnCalculate = other.OnCalculate;
    name_ = other.name_;
    arg_min_ = other.arg_min_;
    arg_max_ = other.arg_max_;
    ResultType = other.ResultType;
}

std::string TTovrUDF::DisplayName() const {
    return name_.empty() ? std::string("TTovrUDF") : name_;
}

TTovrUDF& TTovrUDFCollection::Add() {
    // Each new function gets this collection's owner, so its SetName checks against the same list.
    items_.push_back(std::make_unique<TTovrUDF>(owner_));
    return *items_.back();
}

void TTovrUDFCollection::Assign(const TTovrUDFCollection& other) {
    // Without this guard, clearing items_ would destroy the source items before they were copied.
    if (&other == this) {
        return;
    }
    items_.clear();
    for (const auto& item : other.items_) {
        Add().Assign(*item);
    }
}

TTovrUDFList::TTovrUDFList() : functions_(this) {}

TTovrUDFList::~TTovrUDFList() {
    // Copy first: each report unregisters itself while we walk.
    const std::vector<TTovrBaseReport*> users = users_;
    for (TTovrBaseReport* report : users) {
        report->UDFListDestroyed(this);
    }
}

int TTovrUDFList::IndexOf(std::string_view name) const {
    // Both sides are trimmed and upper-cased. The first match wins, so among duplicates only the
    // lowest index is found.
    const std::string key = UpperCase(Trim(name));
    for (int i = 0; i < functions_.Count(); ++i) {
        if (UpperCase(Trim(functions_.Items(i).Name())) == key) {
            return i;
        }
    }
    return -1;
}

}  // namespace rtf

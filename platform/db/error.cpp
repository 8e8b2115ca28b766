#include "platform/db/error.h"

#include <algorithm>
#include <array>

#include "platform/db/client_library.h"

namespace platform::db {

bool DbError::IsLockConflict() const {
    return gdsCode_ == isc_lock_conflict || gdsCode_ == isc_deadlock || gdsCode_ == isc_update_conflict ||
           sqlCode_ == -913;
}

bool DbError::HasGdsCode(long code) const {
    return gdsCode_ == code || std::find(gdsCodes_.begin(), gdsCodes_.end(), code) != gdsCodes_.end();
}

void CheckStatus(const ISC_STATUS* status, const char* context) {
    if (status[0] != 1 || status[1] == 0) {
        return;
    }
    const ClientApi& api = Client();
    std::string message;
    std::array<char, 1024> line{};
    const ISC_STATUS* cursor = status;
    // fb_interpret walks the vector one message at a time; the cap guards against a vector
    // that never ends.
    for (int i = 0; i < 64 && api.interpret(line.data(), line.size(), &cursor) > 0; ++i) {
        if (!message.empty()) {
            message += '\n';
        }
        message += line.data();
    }
    if (message.empty()) {
        message = context;
    }
    // The codes of the vector: pairs of kind and value up to the end mark (a counted string
    // takes two values); the cap guards against a vector that never ends.
    std::vector<long> codes;
    for (std::size_t i = 0; i + 1 < ISC_STATUS_LENGTH && status[i] != isc_arg_end; i += 2) {
        if (status[i] == isc_arg_gds) {
            codes.push_back(static_cast<long>(status[i + 1]));
        } else if (status[i] == isc_arg_cstring) {
            ++i;
        }
    }
    throw DbError(message, api.sqlcode(status), static_cast<long>(status[1]), std::move(codes));
}

}  // namespace platform::db

#include "platform/db/error.h"

#include <array>

#include "platform/db/client_library.h"

namespace platform::db {

bool DbError::IsLockConflict() const {
    return gdsCode_ == isc_lock_conflict || gdsCode_ == isc_deadlock ||
           gdsCode_ == isc_update_conflict || sqlCode_ == -913;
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
    throw DbError(message, api.sqlcode(status), static_cast<long>(status[1]));
}

}  // namespace platform::db

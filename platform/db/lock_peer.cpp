// A second program instance for the row-lock tests: opens the database in its own process and
// either holds a row (runs an update and keeps it uncommitted until its input closes) or tries
// an update and reports whether another connection held the row.
//
//   db_lock_peer FILE hold SQL   -> prints "HELD", waits for end of input, rolls back
//   db_lock_peer FILE try SQL    -> prints "LOCKED" or "UPDATED"

#include <iostream>
#include <string>

#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/testing.h"

int main(int argc, char** argv) {
    using namespace platform::db;
    if (argc != 4) {
        std::cerr << "usage: db_lock_peer FILE hold|try SQL\n";
        return 2;
    }
    const std::string mode = argv[2];
    try {
        testing::Connection c(argv[1]);
        Query q(c.database, c.transaction);
        q.SetSQL(argv[3]);
        try {
            q.ExecSQL();
        } catch (const DbError& e) {
            if (mode == "try" && e.IsLockConflict()) {
                std::cout << "LOCKED" << std::endl;
                return 0;
            }
            throw;
        }
        if (mode == "hold") {
            std::cout << "HELD" << std::endl;
            std::string line;
            while (std::getline(std::cin, line)) {
            }
        } else {
            std::cout << "UPDATED" << std::endl;
        }
        c.transaction.Rollback();
        return 0;
    } catch (const std::exception& e) {
        std::cout << "ERROR " << e.what() << std::endl;
        return 1;
    }
}

// Another program instance for the tests of two desks on one database: starts the data module
// on a program folder in a process of its own, changes settings, and ends the data module the
// way the program ends. It opens no window.
//
//   selvanto-instance-peer PROGRAM_DIR save|atexit KEY=VALUE
//     save:   stores the change at once (as "Ok" in the settings dialog does), prints "SAVED"
//     atexit: changes it in memory only, prints "READY"
//   then waits for the end of its input, ends the data module (which saves the settings) and
//   prints "CLOSED", or "ERROR" and the failure.

#include <iostream>
#include <string>

#include "app/datamodule.h"
#include "platform/db/testing.h"
#include "platform/ui/prompter.h"

namespace {

// The settings a test changes, by key.
std::string* Field(const std::string& key) {
    if (key == "TEL") {
        return &app::Ente.TEL;
    }
    if (key == "FAX") {
        return &app::Ente.FAX;
    }
    if (key == "EMAIL") {
        return &app::Ente.EMAIL;
    }
    if (key == "CITTA") {
        return &app::Ente.CITTA;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: selvanto-instance-peer PROGRAM_DIR save|atexit KEY=VALUE\n";
        return 2;
    }
    const std::string mode = argv[2];
    const std::string change = argv[3];
    const auto equals = change.find('=');
    std::string* field = equals == std::string::npos ? nullptr : Field(change.substr(0, equals));
    if (field == nullptr || (mode != "save" && mode != "atexit")) {
        std::cerr << "selvanto-instance-peer: unknown mode or key\n";
        return 2;
    }
    platform::db::testing::LoadTestClient();
    platform::ui::ScriptedPrompter prompter;
    try {
        app::Tdm data(argv[1], prompter);
        data.DataModuleCreate();
        *field = change.substr(equals + 1);
        if (mode == "save") {
            data.SaveSettings();
            std::cout << "SAVED" << std::endl;
        } else {
            std::cout << "READY" << std::endl;
        }
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        data.DataModuleDestroy();
        std::cout << "CLOSED" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::string what = e.what();
        for (char& c : what) {
            c = c == '\n' ? '|' : c;  // one line for the test's reader
        }
        std::cout << "ERROR " << what << std::endl;
        return 1;
    }
}

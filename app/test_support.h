#pragma once

// Helpers of the program's tests: the one QApplication, a program folder with a fresh database,
// and Qt strings in test messages. Only test binaries include it.

#include <QApplication>
#include <QFont>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/db/testing.h"

// Lets test failures show Qt strings as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace app::testing {

// The one application object of a test process.
QApplication& EnsureApplication();

// The application's font made larger for a scope, as a desktop with large text has it: dialogs
// must still show every control and text whole.
class ScopedLargerFont {
  public:
    explicit ScopedLargerFont(int pointSize);
    ~ScopedLargerFont();
    ScopedLargerFont(const ScopedLargerFont&) = delete;
    ScopedLargerFont& operator=(const ScopedLargerFont&) = delete;

  private:
    QFont before_;
};

// A program folder in a temporary place with a fresh database made from the shipped schema and
// the first municipalities of the shipped list.
class ProgramFolder {
  public:
    explicit ProgramFolder(std::size_t municipalities = 20);
    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path Database() const;

    // Runs SQL on a connection of its own and commits.
    void Sql(const std::string& sql) const;
    // The first column of the first row, as text ("" for null or no row).
    std::string Scalar(const std::string& sql) const;
    void WriteFile(const std::string& name, const std::string& content) const;

  private:
    platform::db::testing::TempDir temp_;
    std::filesystem::path dir_;
};

}  // namespace app::testing

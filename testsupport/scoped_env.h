#pragma once

// Test support: sets an environment variable for one scope and puts the previous state back
// (value or absence) afterwards. Tests use it for TZ, TMPDIR and the like.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport {

class ScopedEnvironmentVariable {
  public:
    // A null value unsets the variable for the scope.
    ScopedEnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        Apply(value);
    }
    ~ScopedEnvironmentVariable() { Apply(previous_ ? previous_->c_str() : nullptr); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    void Apply(const char* value) const {
#ifdef _WIN32
        _putenv_s(name_.c_str(), value != nullptr ? value : "");
#else
        if (value != nullptr) {
            setenv(name_.c_str(), value, 1);
        } else {
            unsetenv(name_.c_str());
        }
#endif
    }

    std::string name_;
    std::optional<std::string> previous_;
};

// TZ for one scope, with the C library's zone state reloaded on entry and exit.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) : variable_("TZ", zone) { Reload(); }

  private:
    static void Reload() {
#ifdef _WIN32
        _tzset();
#else
        tzset();
#endif
    }
    struct ReloadOnExit {
        ~ReloadOnExit() { Reload(); }
    };

    ReloadOnExit reload_;  // destroyed after variable_, so it reloads the restored TZ
    ScopedEnvironmentVariable variable_;
};

}  // namespace testsupport

#include "platform/ui/shell_opener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>

namespace platform::ui {
namespace {

// The verdict the watcher writes: one byte.
constexpr char kOpened = 'y';
constexpr char kRefused = 'n';

// Both ends of a pipe, closed when it goes out of scope.
class Pipe {
  public:
    Pipe() { ok_ = ::pipe2(fds_, O_CLOEXEC) == 0; }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool Ok() const { return ok_; }
    int Read() const { return fds_[0]; }
    int Write() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

  private:
    static void Close(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int fds_[2] = {-1, -1};
    bool ok_ = false;
};

// What the processes after the fork need, prepared before it: they may only make calls that are
// safe between fork and exec.
struct Launch {
    QByteArray program;
    QByteArray path;
    QByteArray directory;
    int verdictFd;
};

// Closes every descriptor the program holds above the standard three but one (-1: none), so that
// neither the watcher nor the viewer keeps the program's files, the database among them, open.
void CloseInherited(int keep) {
    constexpr unsigned kFirst = 3;
    constexpr unsigned kLast = ~0U;
    if (keep < static_cast<int>(kFirst)) {
        ::close_range(kFirst, kLast, 0);
        return;
    }
    if (static_cast<unsigned>(keep) > kFirst) {
        ::close_range(kFirst, static_cast<unsigned>(keep) - 1, 0);
    }
    ::close_range(static_cast<unsigned>(keep) + 1, kLast, 0);
}

// Runs in the watcher's child: it holds nothing but the verdict pipe, which closes on exec.
[[noreturn]] void RunOpener(const Launch& launch) {
    if (!launch.directory.isEmpty() && ::chdir(launch.directory.constData()) != 0) {
        ::_exit(127);
    }
    char* const argv[] = {const_cast<char*>(launch.program.constData()),
                          const_cast<char*>(launch.path.constData()), nullptr};
    ::execv(launch.program.constData(), argv);
    ::_exit(127);
}

// The watcher: a process of its own session that no one waits for, which runs the opener and
// writes down how it ended. When the program has stopped listening the write fails quietly.
[[noreturn]] void WatchOpener(const Launch& launch) {
    ::signal(SIGPIPE, SIG_IGN);
    ::setsid();
    CloseInherited(launch.verdictFd);
    const pid_t opener = ::fork();
    if (opener == 0) {
        RunOpener(launch);
    }
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(opener, &status, 0);
    } while (waited < 0 && errno == EINTR);
    const bool opened = opener > 0 && waited == opener && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const char verdict = opened ? kOpened : kRefused;
    [[maybe_unused]] const auto written = ::write(launch.verdictFd, &verdict, 1);
    ::_exit(0);
}

// Waits up to the given time for the watcher's verdict; no verdict yet means the opener is still
// showing the document.
bool AwaitVerdict(int fd, std::chrono::milliseconds wait) {
    pollfd readable{fd, POLLIN, 0};
    int ready = -1;
    do {
        ready = ::poll(&readable, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        return true;
    }
    char verdict = kRefused;
    return ready > 0 && ::read(fd, &verdict, 1) == 1 && verdict == kOpened;
}

}  // namespace

bool XdgShellOpener::Open(const QString& path, const QString& workingDirectory) {
    const QString program = QStandardPaths::findExecutable(command_);
    Pipe verdict;
    if (program.isEmpty() || !verdict.Ok()) {
        return false;
    }
    // The path is one argument, never parsed by a shell.
    const Launch launch{QFile::encodeName(program), QFile::encodeName(path),
                        QFile::encodeName(workingDirectory), verdict.Write()};
    // The middle process only starts the watcher, so that it can be reaped at once and the
    // watcher and the viewer belong to no one.
    const pid_t middle = ::fork();
    if (middle < 0) {
        return false;
    }
    if (middle == 0) {
        if (::fork() == 0) {
            WatchOpener(launch);
        }
        ::_exit(0);
    }
    verdict.CloseWrite();
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    return AwaitVerdict(verdict.Read(), verdictWait_);
}

bool ScriptedShellOpener::Open(const QString& path, const QString& workingDirectory) {
    requests_.push_back({path, workingDirectory});
    return result_;
}

}  // namespace platform::ui

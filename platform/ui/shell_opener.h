#pragma once

// Handing a document to the desktop's associated program (xdg-open), as a seam with a scripted
// implementation. The program never waits for the viewer, only for the opener's verdict.

#include <QString>
#include <QStringList>
#include <chrono>
#include <vector>

namespace platform::ui {

// Hands a document to the program the desktop associates with it (the shell's "open" verb).
class ShellOpener {
  public:
    virtual ~ShellOpener() = default;
    // True when the request was handed over; false when the opener is missing or says it has no
    // program for the document ("no method available"), so that the caller can tell the user.
    virtual bool Open(const QString& path, const QString& workingDirectory) = 0;
};

// Runs xdg-open apart from the program and waits a moment for its verdict: a failure comes at
// once, while on a desktop it does not know xdg-open runs the viewer itself and stays until the
// viewer closes. Still running after the wait means the document was handed over.
class XdgShellOpener final : public ShellOpener {
  public:
    // xdg-open fails within a fraction of a second; three seconds leave room for a slow start
    // without keeping the clerk waiting long when the viewer is run in the foreground.
    static constexpr std::chrono::milliseconds kVerdictWait{3000};

    explicit XdgShellOpener(QString command = QStringLiteral("xdg-open"),
                            std::chrono::milliseconds verdictWait = kVerdictWait)
        : command_(std::move(command)), verdictWait_(verdictWait) {}
    bool Open(const QString& path, const QString& workingDirectory) override;

  private:
    QString command_;
    std::chrono::milliseconds verdictWait_;
};

// Records the requests and answers with a fixed result.
class ScriptedShellOpener final : public ShellOpener {
  public:
    struct Request {
        QString path;
        QString workingDirectory;
    };
    explicit ScriptedShellOpener(bool result = true) : result_(result) {}
    const std::vector<Request>& Requests() const { return requests_; }
    bool Open(const QString& path, const QString& workingDirectory) override;

  private:
    bool result_;
    std::vector<Request> requests_;
};

}  // namespace platform::ui

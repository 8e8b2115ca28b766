#pragma once

// Handing a document to the desktop's associated program (xdg-open), as a seam with a scripted
// implementation. The program never waits for the viewer.

#include <QString>
#include <QStringList>
#include <vector>

namespace platform::ui {

// Hands a document to the program the desktop associates with it (the shell's "open" verb).
class ShellOpener {
  public:
    virtual ~ShellOpener() = default;
    // True when the request was handed over; whether a program then shows the document is the
    // desktop's business.
    virtual bool Open(const QString& path, const QString& workingDirectory) = 0;
};

// Starts xdg-open detached, so the program never waits for the viewer.
class XdgShellOpener final : public ShellOpener {
  public:
    explicit XdgShellOpener(QString command = QStringLiteral("xdg-open")) : command_(std::move(command)) {}
    bool Open(const QString& path, const QString& workingDirectory) override;

  private:
    QString command_;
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

/*
 * Tests the scripted implementations of the UI seams and the real XdgShellOpener. The scripted
 * prompter, dialog runner and file picker are checked to play their queued answers in order,
 * record what was shown, and throw std::logic_error once nothing is scripted. The XdgShellOpener
 * tests write small shell scripts into a temporary folder and give their path to the opener as its
 * command, so the real fork, watcher and verdict pipe run end to end; the tests then read files
 * the scripts wrote, or time the call. Some tests change process-wide state (QT_QPA_PLATFORM,
 * PATH, the QApplication), and FindsTheOpenerOnThePath puts PATH back before it checks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <optional>

#include "platform/ui/dialog_runner.h"
#include "platform/ui/file_picker.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"
#include "testsupport/scoped_temp_dir.h"

namespace platform::ui {
namespace {

// The two queued answers go to Ask and then Confirm, in order, so Ask gets true and Confirm gets
// false; Notice and Error use none. The queue is then empty, so the last question throws instead
// of guessing.
TEST(ScriptedPrompter, RecordsMessagesAndAnswersInOrder) {
    ScriptedPrompter p;
    p.Answer(true);
    p.Answer(false);
    p.Notice("uno", MessageIcon::Information);
    EXPECT_TRUE(p.Ask("due", MessageIcon::Question));
    EXPECT_FALSE(p.Confirm("tre"));
    p.Error("quattro");
    EXPECT_EQ(p.Texts(), (std::vector<QString>{"uno", "due", "tre", "quattro"}));
    EXPECT_EQ(p.Messages()[1].kind, ScriptedPrompter::Kind::Ask);
    EXPECT_EQ(p.Messages()[1].icon, MessageIcon::Question);
    EXPECT_THROW(p.Ask("unscripted", MessageIcon::Question), std::logic_error);
}

// The second script does nothing, so dialog b is still open when it returns; the runner has to
// cancel it, which gives Rejected and hides b.
TEST(ScriptedDialogRunner, PlaysEachDialogsScriptAndCancelsWhatIsLeftOpen) {
    int argc = 1;
    char name[] = "platform_ui_tests";
    char* argv[] = {name, nullptr};
    // The offscreen platform lets a QApplication exist without a display; it is set only when the
    // environment has not already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::optional<QApplication> application;
    // A process holds one QApplication at most, and another test may already have made it; the
    // optional creates one only when none exists and destroys it when the test ends.
    if (QApplication::instance() == nullptr) {
        application.emplace(argc, argv);
    }
    ScriptedDialogRunner runner;
    ScopedDialogRunnerOverride use(runner);
    runner.Then([](QDialog& d) {
        EXPECT_TRUE(d.isVisible());
        d.accept();
    });
    runner.Then([](QDialog&) {});  // the user closes the window
    QDialog a;
    a.setObjectName(QStringLiteral("a"));
    QDialog b;
    b.setObjectName(QStringLiteral("b"));
    EXPECT_EQ(CurrentDialogRunner().Exec(a), QDialog::Accepted);
    EXPECT_EQ(CurrentDialogRunner().Exec(b), QDialog::Rejected);
    EXPECT_FALSE(b.isVisible());
    // The third Exec still appears in Shown ("a", "b", "a"), so the dialog is recorded by its
    // object name even when no script is left for it.
    EXPECT_THROW(CurrentDialogRunner().Exec(a), std::logic_error);  // nobody scripted it
    EXPECT_EQ(runner.Shown(), (std::vector<std::string>{"a", "b", "a"}));
}

TEST(ScriptedFilePicker, HandsOutChoicesAndCancels) {
    ScriptedFilePicker picker;
    picker.Choose(QStringLiteral("/cartella/a.xls"));
    // std::nullopt scripts a cancelled picker, which OpenFile hands back as an empty optional.
    picker.Choose(std::nullopt);
    EXPECT_EQ(picker.OpenFile(nullptr, "Apri", "Excel (*.xls)"), QStringLiteral("/cartella/a.xls"));
    EXPECT_FALSE(picker.OpenFile(nullptr, "Apri", "Excel (*.xls)").has_value());
    EXPECT_THROW(picker.OpenFile(nullptr, "Apri", ""), std::logic_error);
    // Titles counts all three calls, including the one that threw.
    EXPECT_EQ(picker.Titles().size(), 3U);
}

// A stand-in for xdg-open: a shell script in the folder, made executable.
QString WriteOpener(const testsupport::ScopedTempDir& dir, const char* name, const QString& body) {
    const QString script = QString::fromStdString((dir / name).string());
    QFile f(script);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + body).toUtf8());
    f.close();
    // The shebang line and the owner's execute bit let execv in RunOpener run the script directly,
    // without a shell in between.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

TEST(XdgShellOpener, PassesThePathAsOneArgumentInTheWorkingFolder) {
    testsupport::ScopedTempDir dir("shell-opener");
    const QString folder = QString::fromStdString(dir.path().string());
    // Writes down the arguments it was given and the folder it runs in.
    const QString log = QString::fromStdString((dir / "log").string());
    // The script prints each argument followed by '|' into the log and then its working folder, so
    // a path split into several arguments would show extra separators.
    XdgShellOpener opener(
        WriteOpener(dir, "fake-open", QStringLiteral("printf '%s|' \"$@\" > '%1'\npwd >> '%1'\n").arg(log)));
    // The name holds a quote, a semicolon and a command substitution; the log has to contain it
    // verbatim, which shows that no shell parsed it.
    const QString odd = QString::fromStdString((dir / "manuale d'uso; $(rm).pdf").string());
    ASSERT_TRUE(opener.Open(odd, folder));
    // The verdict comes after the opener ended, so what it wrote is there.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared in canonical form, so that a temporary folder reached through a symbolic link still
    // matches what pwd prints.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), odd + "|" + QDir(folder).canonicalPath() + "\n");
}

// The viewer the opener starts inherits none of the program's files (the database among them).
TEST(XdgShellOpener, TheOpenerInheritsNoneOfTheProgramsFiles) {
    testsupport::ScopedTempDir dir("shell-opener");
    const std::string held = (dir / "held").string();
    // Opened without O_CLOEXEC, so exec alone would not close it; only CloseInherited in the
    // watcher keeps it from reaching the script.
    const int fd = ::open(held.c_str(), O_WRONLY | O_CREAT, 0600);  // inheritable, as a library may leave it
    ASSERT_GE(fd, 3);
    const QString log = QString::fromStdString((dir / "log").string());
    // The script looks for the test's descriptor number under /proc for its own process id and
    // logs open or closed.
    XdgShellOpener opener(
        WriteOpener(dir, "fake-open",
                    QStringLiteral("if [ -e /proc/$$/fd/%1 ]; then echo open; else echo closed; fi > '%2'\n")
                        .arg(fd)
                        .arg(log)));
    EXPECT_TRUE(opener.Open(QString::fromStdString((dir / "a.pdf").string()), QString()));
    ::close(fd);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("closed\n"));
}

TEST(XdgShellOpener, SaysWhetherTheDocumentWasHandedOver) {
    testsupport::ScopedTempDir dir("shell-opener");
    const struct {
        const char* name;
        const char* script;  // nullptr: no such program
        bool opened;
    } cases[] = {
        {"a viewer was started", "exit 0\n", true},
        {"no program for the document",
         "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", false},
        // Its own output let go, so that the test's runner does not wait for the viewer.
        {"a viewer still showing it, run by the opener itself", "exec >/dev/null 2>&1\nsleep 3\n", true},
        {"the opener crashed", "kill -9 $$\n", false},
        {"no opener", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A path that does not exist makes findExecutable return an empty string, so Open returns
        // false before any fork.
        const QString command = c.script == nullptr
                                    ? QString::fromStdString((dir / "no-such-program").string())
                                    : WriteOpener(dir, c.name, QString::fromLatin1(c.script));
        // With a 300 ms wait, the script that sleeps is still running when poll times out, so Open
        // reports the document handed over; exit 3 and kill -9 end at once, with a non-zero status
        // or a signal, so the watcher writes the refused byte.
        XdgShellOpener opener(command, std::chrono::milliseconds(300));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(opener.Open(QString::fromStdString((dir / "file_completo.pdf").string()), QString()),
                  c.opened);
        // Never waits for the viewer beyond the verdict's time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(XdgShellOpener, FindsTheOpenerOnThePath) {
    testsupport::ScopedTempDir dir("shell-opener");
    WriteOpener(dir, "xdg-open", QStringLiteral("exit 3\n"));
    const QByteArray path = qgetenv("PATH");
    // Putting the folder first on PATH makes findExecutable resolve the default command xdg-open
    // to this script, which exits 3, so Open returns false.
    qputenv("PATH", QByteArray(dir.path().c_str()) + ":" + path);
    const bool opened = XdgShellOpener().Open(QString::fromStdString((dir / "a.pdf").string()), QString());
    qputenv("PATH", path);
    EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace platform::ui

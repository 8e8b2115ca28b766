#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <optional>

#include "platform/ui/dialog_runner.h"
#include "platform/ui/file_picker.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"

namespace platform::ui {
namespace {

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

TEST(ScriptedDialogRunner, PlaysEachDialogsScriptAndCancelsWhatIsLeftOpen) {
    int argc = 1;
    char name[] = "platform_ui_tests";
    char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::optional<QApplication> application;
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
    EXPECT_THROW(CurrentDialogRunner().Exec(a), std::logic_error);  // nobody scripted it
    EXPECT_EQ(runner.Shown(), (std::vector<std::string>{"a", "b", "a"}));
}

TEST(ScriptedFilePicker, HandsOutChoicesAndCancels) {
    ScriptedFilePicker picker;
    picker.Choose(QStringLiteral("/cartella/a.xls"));
    picker.Choose(std::nullopt);
    EXPECT_EQ(picker.OpenFile(nullptr, "Apri", "Excel (*.xls)"), QStringLiteral("/cartella/a.xls"));
    EXPECT_FALSE(picker.OpenFile(nullptr, "Apri", "Excel (*.xls)").has_value());
    EXPECT_THROW(picker.OpenFile(nullptr, "Apri", ""), std::logic_error);
    EXPECT_EQ(picker.Titles().size(), 3U);
}

TEST(XdgShellOpener, PassesThePathAsOneArgumentAndDoesNotWait) {
    int argc = 1;
    char name[] = "platform_ui_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A stand-in for xdg-open that writes down the arguments it was given.
    const QString script = dir.filePath("fake-open");
    const QString log = dir.filePath("log");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1'\npwd >> '%1'\n").arg(log).toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    XdgShellOpener opener(script);
    const QString odd = dir.filePath("manuale d'uso; $(rm).pdf");
    ASSERT_TRUE(opener.Open(odd, dir.path()));
    for (int i = 0; i < 200 && !QFile::exists(log); ++i) {
        QThread::msleep(10);
    }
    QThread::msleep(50);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(f.readAll());
    EXPECT_EQ(content, odd + "|" + QDir(dir.path()).canonicalPath() + "\n");

    XdgShellOpener missing(dir.filePath("no-such-program"));
    EXPECT_FALSE(missing.Open(odd, dir.path()));
}

}  // namespace
}  // namespace platform::ui

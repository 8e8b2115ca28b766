/*
 * Implements the message-box prompter and its scripted counterpart. MessageBoxPrompter builds each
 * box on the stack and parents it to the active modal window, falling back to parent_. It titles
 * the box with the application name, makes its text selectable, and runs it with exec.
 * ScriptedPrompter records every call in shown_, in order. Ask and Confirm also take the next
 * queued answer, while Notice and Error never consume one.
 */
#include "platform/ui/prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <stdexcept>

namespace platform::ui {
namespace {

QMessageBox::Icon ToQt(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Error:
            return QMessageBox::Critical;
    }
    // Reached only for a value outside the enumerators, and gives a box without an icon.
    return QMessageBox::NoIcon;
}

// Every box's text can be selected and copied: a path it names can go into a file manager.
void MakeTextSelectable(QMessageBox& box) {
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

int Show(QWidget* parent, const QString& text, MessageIcon icon, QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton defaultButton) {
    QMessageBox box(ToQt(icon), QCoreApplication::applicationName(), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    MakeTextSelectable(box);
    return box.exec();
}

}  // namespace

QWidget* MessageBoxPrompter::Owner() const {
    // Prefers the window that is currently modal, so a box raised from within a dialog is owned by
    // that dialog rather than by parent_.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return parent_;
}

void MessageBoxPrompter::Notice(const QString& text, MessageIcon icon) {
    Show(Owner(), text, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBoxPrompter::Ask(const QString& text, MessageIcon icon) {
    QMessageBox box(ToQt(icon), QCoreApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No,
                    Owner());
    // Only the Yes button's label changes; the result is still compared with QMessageBox::Yes.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sì"));
    box.setDefaultButton(QMessageBox::Yes);
    MakeTextSelectable(box);
    return box.exec() == QMessageBox::Yes;
}

bool MessageBoxPrompter::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok | QMessageBox::Cancel, Owner());
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Annulla"));
    // Cancel is the default, so pressing Enter does not confirm.
    box.setDefaultButton(QMessageBox::Cancel);
    MakeTextSelectable(box);
    return box.exec() == QMessageBox::Ok;
}

void MessageBoxPrompter::Error(const QString& text) {
    Show(Owner(), text, MessageIcon::Error, QMessageBox::Ok, QMessageBox::Ok);
}

std::vector<QString> ScriptedPrompter::Texts() const {
    std::vector<QString> texts;
    for (const auto& s : shown_) {
        texts.push_back(s.text);
    }
    return texts;
}

bool ScriptedPrompter::NextAnswer(const QString& text) {
    if (answers_.empty()) {
        // Asking without a queued answer is a fault of the test, reported with the question's
        // text.
        throw std::logic_error("unscripted question: " + text.toStdString());
    }
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedPrompter::Notice(const QString& text, MessageIcon icon) {
    shown_.push_back({Kind::Notice, text, icon});
}

bool ScriptedPrompter::Ask(const QString& text, MessageIcon icon) {
    // Recorded before the answer is taken, so the question appears in Texts even when NextAnswer
    // throws.
    shown_.push_back({Kind::Ask, text, icon});
    return NextAnswer(text);
}

bool ScriptedPrompter::Confirm(const QString& text) {
    shown_.push_back({Kind::Confirm, text, MessageIcon::Question});
    return NextAnswer(text);
}

void ScriptedPrompter::Error(const QString& text) {
    shown_.push_back({Kind::Error, text, MessageIcon::Error});
}

}  // namespace platform::ui

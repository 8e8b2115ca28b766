#pragma once

// Every message box and question of the program, as a seam with a modal and a scripted
// implementation. Nothing else in the program shows a message box.

#include <QString>
#include <deque>
#include <vector>

class QWidget;

namespace platform::ui {

enum class MessageIcon { Information, Warning, Question, Error };

// Every message box and question of the program goes through this seam, so that tests can
// answer questions and read what the user would have been told.
class Prompter {
  public:
    virtual ~Prompter() = default;
    // A notice with an OK button.
    virtual void Notice(const QString& text, MessageIcon icon) = 0;
    // A Yes/No question; true for Yes.
    virtual bool Ask(const QString& text, MessageIcon icon) = 0;
    // A confirmation with OK and Cancel; true for OK.
    virtual bool Confirm(const QString& text) = 0;
    // An error that stopped an operation (a failed start, an unexpected failure).
    virtual void Error(const QString& text) = 0;
};

// Modal message boxes captioned with the application's name (by default the executable's base
// name). A box opens over the modal dialog that is open when it is asked for (the dialog that
// raised it), otherwise over the given parent window when there is one.
class MessageBoxPrompter final : public Prompter {
  public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    // The window the next box opens over.
    QWidget* Owner() const;

    void Notice(const QString& text, MessageIcon icon) override;
    bool Ask(const QString& text, MessageIcon icon) override;
    bool Confirm(const QString& text) override;
    void Error(const QString& text) override;

  private:
    QWidget* parent_;
};

// Records every message and answers questions from a queue. A question nobody scripted an
// answer for is a fault of the test: it fails loudly rather than guessing.
class ScriptedPrompter final : public Prompter {
  public:
    enum class Kind { Notice, Ask, Confirm, Error };
    struct Shown {
        Kind kind;
        QString text;
        MessageIcon icon;
    };

    void Answer(bool answer) { answers_.push_back(answer); }
    const std::vector<Shown>& Messages() const { return shown_; }
    // The texts shown, in order.
    std::vector<QString> Texts() const;
    void Clear() { shown_.clear(); }
    bool HasPendingAnswers() const { return !answers_.empty(); }

    void Notice(const QString& text, MessageIcon icon) override;
    bool Ask(const QString& text, MessageIcon icon) override;
    bool Confirm(const QString& text) override;
    void Error(const QString& text) override;

  private:
    bool NextAnswer(const QString& text);

    std::vector<Shown> shown_;
    std::deque<bool> answers_;
};

}  // namespace platform::ui

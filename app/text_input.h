#pragma once

// Text a user types, checked before it reaches the database: the database holds Windows-1252,
// so a character outside that code page is refused with a message naming the field and the
// character, never stored as "?". Owns the check and its message; the dialogs call it.

#include <QString>
#include <initializer_list>

class QLineEdit;

namespace platform::ui {
class Prompter;
}

namespace app {

// The refusal of a field's text, naming the field and the first character the database cannot
// hold; empty when the whole text fits.
QString OutsideCodePageText(const QString& field, const QString& text);

// One edit of a dialog with the name the user knows it by (its label).
struct LabelledEdit {
    QString field;
    QLineEdit* edit;
};
// Shows the refusal for the first edit whose text the database cannot hold, selects the
// character in it and returns that edit; the text stays as typed. Null when every text fits.
QLineEdit* RefuseTextOutsideCodePage(platform::ui::Prompter& prompter,
                                     std::initializer_list<LabelledEdit> edits);

}  // namespace app

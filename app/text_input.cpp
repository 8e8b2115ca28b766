/*
 * Refuses typed text that the Windows-1252 database cannot hold. OutsideCodePageText builds the
 * message from the first character that FirstCharOutsideCp1252 reports. RefuseTextOutsideCodePage
 * checks the edits in the given order, stops at the first refusal, shows it through the prompter
 * and selects that character in the edit.
 */
#include "app/text_input.h"

#include <QLineEdit>

#include "platform/text/cp1252_qt.h"
#include "platform/ui/prompter.h"

namespace app {

QString OutsideCodePageText(const QString& field, const QString& text) {
    const QString character = platform::FirstCharOutsideCp1252(text);
    if (character.isEmpty()) {
        return {};
    }
    return QString::fromUtf8(
               "Il campo \"%1\" contiene il carattere \"%2\", che l'archivio non può "
               "memorizzare.\nSostituirlo (per esempio con la stessa lettera senza segni "
               "diacritici) e confermare di nuovo.")
        .arg(field, character);
}

QLineEdit* RefuseTextOutsideCodePage(platform::ui::Prompter& prompter,
                                     std::initializer_list<LabelledEdit> edits) {
    for (const LabelledEdit& e : edits) {
        const QString refusal = OutsideCodePageText(e.field, e.edit->text());
        if (refusal.isEmpty()) {
            continue;
        }
        prompter.Notice(refusal, platform::ui::MessageIcon::Warning);
        e.edit->setFocus();
        const QString character = platform::FirstCharOutsideCp1252(e.edit->text());
        // indexOf finds the first occurrence, which is the character reported; the selection spans
        // as many code units as the returned string holds.
        e.edit->setSelection(static_cast<int>(e.edit->text().indexOf(character)),
                             static_cast<int>(character.size()));
        return e.edit;
    }
    return nullptr;
}

}  // namespace app

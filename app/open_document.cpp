// The wording of the notice for a document the desktop cannot open; one text for every document
// the program hands to the desktop, so that the clerk always finds the path in the same place.

#include "app/open_document.h"

namespace app {

QString CannotOpenText(const QString& document, DocumentKind kind, const QString& path) {
    const QString kindName = kind == DocumentKind::Pdf ? QStringLiteral("PDF") : QStringLiteral("RTF");
    return QString::fromUtf8(
               "Non è stato possibile aprire %1: sul computer manca un programma che apra i file "
               "%2.\nIl file si trova in:\n%3\nIl percorso si può selezionare e copiare da "
               "questo messaggio.")
        .arg(document, kindName, path);
}

}  // namespace app

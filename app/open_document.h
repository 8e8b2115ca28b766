#pragma once

// What the clerk is told when the desktop cannot open a document the program wrote or ships.
// It only words the notice; the opening belongs to the shell opener.

#include <QString>

namespace app {

// The kinds of document the program hands to the desktop.
enum class DocumentKind { Pdf, Rtf };

// Says that the document (named as in "il manuale d'uso") could not be opened for want of a
// program for its kind, and gives the file's full path on a line of its own, to be copied from
// the message box.
QString CannotOpenText(const QString& document, DocumentKind kind, const QString& path);

}  // namespace app

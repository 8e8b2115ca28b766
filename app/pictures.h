#pragma once

// The program's pictures, drawn in code: tree and menu images, the emblem and the tricolour.
// No picture is read from a file.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <vector>

namespace app {

// The pictures of the tree nodes and the menu entries (imgTree), by index: 0 program and
// folders, 1 settings, 2 updates, 5 election year and election, 7 manual, 8 about.
std::vector<QIcon> TreeImages();

// What a tool bar button or menu entry does, for its picture.
enum class ActionPicture { New, Edit, Delete, Print, Import, Exit, List, Settings, Update, Manual, About };

// The desktop icon theme's picture for the action (the freedesktop names: "document-print",
// "document-edit", "edit-delete", "document-new", ...), or the program's own when the theme
// has none, so that "Stampa" always looks like printing and "Modifica" like editing.
QIcon ActionIcon(ActionPicture picture);
// The theme names tried for the action, in order.
std::vector<QString> ActionIconNames(ActionPicture picture);

// A printer and a pencil, the program's own pictures for printing and editing.
QPixmap PrinterPicture(QSize size);
QPixmap PencilPicture(QSize size);

// The program's emblem: a ballot box with a ballot going in, drawn at the given size.
QPixmap BallotBoxPicture(QSize size);

// The Italian tricolour, waving slightly, drawn at the given size.
QPixmap TricolourPicture(QSize size);

}  // namespace app

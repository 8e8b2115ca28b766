#pragma once

// The program's pictures, drawn in code: tree and menu images, the emblem and the tricolour.
// No picture is read from a file.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <vector>

namespace app {

// The pictures of the tree nodes and the menu entries (imgTree), by index: 0 program and
// folders, 1 settings, 2 updates, 5 election year and election, 7 manual, 8 about.
std::vector<QIcon> TreeImages();

// The program's emblem: a ballot box with a ballot going in, drawn at the given size.
QPixmap BallotBoxPicture(QSize size);

// The Italian tricolour, waving slightly, drawn at the given size.
QPixmap TricolourPicture(QSize size);

}  // namespace app

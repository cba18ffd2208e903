#pragma once
// The main window's pictures, drawn rather than shipped as files: toolbar badges, the tree's
// school, grade and class pictures, and the scored / not scored state of a student row.

#include <QColor>
#include <QIcon>
#include <QString>

namespace TMainIcons {
// A rounded badge in the colour with the glyph in white (toolbar buttons).
QIcon Badge(const QString &glyph, const QColor &color, int size = 32);
// The tree's pictures: the school, a grade (open when selected), a class.
QIcon School();
QIcon Grade(bool open);
QIcon Class(bool selected);
// A student row's state: scored (a green tick) or not scored (a grey ring).
QIcon State(bool scored);
} // namespace TMainIcons

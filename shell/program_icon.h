#pragma once
// The program's own icon, drawn rather than shipped as a file: a database drum with a V on it,
// at every size a desktop asks for. The frame sets it on itself and on the application, so every
// sheet, dialog and box carries it instead of the toolkit's.
#include <QIcon>

class QPainter;

QIcon programIcon();
// The icon drawn by painter on a square of size by size, at its origin: the same drawing gives the
// installed icon files (PNG and SVG) their picture.
void paintProgramIcon(QPainter& painter, qreal size);

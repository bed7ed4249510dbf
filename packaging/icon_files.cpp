// Writes the program's icon as the files a desktop installs: PNG at the sizes given and a scalable
// SVG, all from the drawing the program shows itself (shell/program_icon.cpp).
// Usage: vantorin_icon_files OUTDIR SIZE... (writes OUTDIR/SIZE.png and OUTDIR/scalable.svg)
#include "shell/program_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: vantorin_icon_files OUTDIR SIZE...\n");
        return 2;
    }
    const QDir out(arguments.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "vantorin_icon_files: cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    for (const QString& sizeText : arguments.mid(2)) {
        const int size = sizeText.toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintProgramIcon(painter, size);
        }
        const QString path = out.filePath(sizeText + QStringLiteral(".png"));
        if (size <= 0 || !image.save(path, "PNG")) {
            std::fprintf(stderr, "vantorin_icon_files: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // The drawing's own units: a square of 256, which a desktop scales.
    constexpr int kUnits = 256;
    QSvgGenerator svg;
    svg.setFileName(out.filePath(QStringLiteral("scalable.svg")));
    svg.setSize(QSize(kUnits, kUnits));
    svg.setViewBox(QRect(0, 0, kUnits, kUnits));
    svg.setTitle(QStringLiteral("Vantorin"));
    svg.setDescription(QStringLiteral("The Vantorin program icon"));
    QPainter painter;
    if (!painter.begin(&svg)) {
        std::fprintf(stderr, "vantorin_icon_files: cannot write the SVG icon\n");
        return 1;
    }
    paintProgramIcon(painter, kUnits);
    painter.end();
    return 0;
}

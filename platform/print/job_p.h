#pragma once
#include "platform/print/staged_file.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <memory>

namespace print {

class JobPrivate {
public:
    ~JobPrivate() { dropPrinter(); }

    // The painter is declared after the printer so that it is destroyed first.
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    // The PDF being written; it takes its name when the job closes.
    StagedFile pdf;
    QString target;
    QString error;
    QFont font;
    int number = 0;
    int pages = 0;
    qreal y = 0;
    bool reportErrors = true;  // boxes for open() told the user; errorString() only otherwise
    bool announceFile = false;  // the status line names a PDF that stood in for the printer
    // Counting: pages are laid out and counted, nothing is drawn or sent.
    bool counting = false;
    int countedFromPages = 0;
    qreal countedFromY = 0;
    int pageTotal = 0;  // for the footers' "of m"; 0 when not known
    bool landscape = false;  // for the next open
    bool borrowed = false;  // the printer is the caller's (a print preview's): never deleted or aborted here

    // Lets go of the printer: deleted when the job's own, handed back when borrowed.
    void dropPrinter()
    {
        if (borrowed)
            (void)printer.release();
        printer.reset();
        borrowed = false;
    }

    // The page's footer ("Page n of m"), unless counting.
    void drawFooter();
    qreal footerHeight() const;

    bool startPdf(const QString& path);
    bool startPainter();
    void orient();
    void fail(const QString& reason);
    void discard();
};

}  // namespace print

#pragma once
// A print job: text lines and grids on the default printer, opened without a printer dialog.
// With no default printer (usual on Linux) the job becomes a PDF in the user's documents folder,
// and closing it names the file on the status line. A PDF is written under a temporary name in
// the target folder and takes its final name only when the job closes, so a cancelled or failed
// job never leaves a file behind.
//
// Failures never throw: open() and close() of a printer job report the reason in a message box
// titled "Print error"; a job opened with openPdf() reports through errorString() instead, for
// callers that show errors their own way (Save As).
//
// Threads: a job may run on any thread, but from open to close on that one alone (the fonts it
// prints with belong to the thread). Off the window's thread, open it with Telling::Caller and
// tell the user with tellEnded() afterwards.
#include <QFont>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;

namespace print {

class JobPrivate;

class Job {
public:
    // Who hears of a failure and of where a PDF went: the user (the "Print error" box, and the
    // status line naming the PDF) or only the caller (errorString(), outputFile()).
    enum class Telling { User, Caller };

    Job();
    // An open job is cancelled: nothing half-finished is sent or left on disk.
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Default printer, or a PDF in the documents folder when there is none (or the PDF named by
    // setOutputOverride()). Returns the job number (> 0), or -1 after the "Print error" box (with
    // Telling::Caller: -1 with errorString() set, and close() shows and says nothing either).
    int open(Telling telling = Telling::User);
    // The same off the window's thread, with the test hook's PDF (outputOverride()) read there.
    int open(Telling telling, const QString& outputOverride);
    // A PDF written to path; an existing file there is replaced only when the job closes.
    // Returns the job number, or -1 with errorString() set; shows no box.
    int openPdf(const QString& path);

    // On a printer the caller owns and keeps (a print preview's, or the printer chosen there): the
    // job draws on it and, closed, leaves it to the caller. Returns the job number, or -1 with
    // errorString() set; shows no box.
    int openOn(QPrinter* printer);

    bool isOpen() const;
    int number() const;  // 0 when not open
    QString errorString() const;
    // The PDF the job writes once closed; empty for a printer.
    QString outputFile() const;

    // Prints text at the current position and moves to the next line. A text holding line breaks
    // (LF or CR LF) prints as several lines; a line wider than the page wraps.
    void textLine(const QString& text);

    // Page flow for printing a grid. Coordinates are the painter's (device dots, resolution() per
    // inch); y() is the top of the next thing to print, inside pageRect().
    QPainter* painter() const;  // owned by the job; null when not open
    QRectF pageRect() const;
    qreal resolution() const;
    QFont font() const;  // the job's text font
    qreal y() const;
    void setY(qreal y);
    qreal remaining() const;  // space left below y() on this page
    // Starts a new page when height does not fit below y(), unless y() is already at the top of a
    // page (then it is printed and clipped). Returns true when a new page was started.
    bool ensureSpace(qreal height);
    void newPage();
    int pageCount() const;

    // Page numbers: every page ends with "Page n of m" at its foot ("Page n" while the total is
    // not known). To know it, lay the printout out once between beginCounting() and endCounting(),
    // which draws and sends nothing and answers the pages it took, then print it for real.
    void beginCounting();
    int endCounting();  // the pages counted; the position is as at beginCounting()
    bool isCounting() const;
    void setPageTotal(int pages);

    // The orientation the next open() or openPdf() uses (portrait unless set), and the width
    // across a page of this job once turned to landscape.
    void setLandscape(bool landscape);
    bool isLandscape() const;
    qreal landscapeWidth() const;

    // Finishes the job and sends it (or gives the PDF its final name). Returns false on failure,
    // reported as open() or openPdf() says; the job is closed either way.
    bool close();
    // Discards the job: nothing printed, no file left.
    void cancel();

    // Test hook: while not empty, open() writes to this PDF instead of a printer or the
    // documents folder.
    static void setOutputOverride(const QString& pdfPath);
    static QString outputOverride();

private:
    std::unique_ptr<JobPrivate> d;
};

// On the window's thread, once a job opened with Telling::Caller has ended: the "Print error" box
// for a failure (error not empty), or the status line naming the PDF the job wrote (outputFile).
void tellEnded(const QString& error, const QString& outputFile);

}  // namespace print

#pragma once
// A SQL window's statement file, opened into its editor and saved from it.
//
// Open reads the file off the window's thread (a file of up to kReadAtOnce at once) and puts it
// into the editor in slices, the status line saying how far it is; a file over kLargestFile is
// refused. The bytes are read as UTF-8, or as the UTF-8 or UTF-16 their byte order mark names;
// bytes that are not such text are read only in an encoding the user confirms (Latin-1, or the
// locale's), else not opened. Save writes the statement back whole or not at all, in the encoding
// and with the line ends the file had, and asks first when another program changed the file since
// it was opened or saved. Nothing is ever replaced by U+FFFD or '?'.
#include "editor/file_fingerprint.h"
#include "editor/statement_encoding.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class EditorFiller;
class QPlainTextEdit;
class QSyntaxHighlighter;

class StatementFile : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLargestFile = qint64(50) << 20;  // 50 MB
    static constexpr qint64 kReadAtOnce = 256 << 10;

    // Opens into and saves from editor, coloured by highlighter (both outlive this object).
    StatementFile(QPlainTextEdit* editor, QSyntaxHighlighter* highlighter, QObject* parent);
    // Stops a reading under way and waits for its thread: at most a slice of a mebibyte.
    ~StatementFile() override;

    // The file the statement came from or went to last; empty for none.
    QString path() const { return m_path; }
    bool isOpening() const { return !m_opening.isEmpty(); }

    // Starts opening path: opened() once its statement is whole in the editor; a file refused or
    // given up leaves the editor as it was, having said why. The editor keeps its text until the
    // file has been read.
    void open(const QString& path);
    // Writes the editor's statement to path (the file's own when empty); false when it was not
    // written, the user having been told why or having said No.
    bool save(const QString& path = {});

signals:
    void opened(const QString& path);
    void openingChanged(bool opening);

private:
    struct Reading {
        QString path;
        QString error;  // why the file could not be read
        QByteArray bytes;
        FileFingerprint fingerprint;
        StatementEncoding encoding;
        // The text in the editor's slices; none when the bytes are not text in encoding.
        std::optional<QStringList> slices;
        bool crlf = false;  // the line ends the text has
    };
    using ReadingPtr = std::shared_ptr<Reading>;

    static void readFile(Reading& reading, const std::atomic<bool>& cancelled);
    // The bytes as text in reading's encoding, cut in slices; the bytes are let go of once read.
    static void decodeBytes(Reading& reading);
    // work on a thread of its own, then done on this one unless this object is gone by then.
    void runOffThread(std::function<void()> work, std::function<void()> done);
    void afterRead(const ReadingPtr& reading);
    // After the bytes were read again in the encoding the user chose.
    void afterDecode(const ReadingPtr& reading);
    void fill(const ReadingPtr& reading);
    void filled();
    // The encoding the user reads bytes that are not text in reading's encoding as; none for not
    // at all.
    std::optional<StatementEncoding> askEncoding(const Reading& reading) const;
    void endOpening(const QString& statusText);
    void refuse(const QString& text);
    // The editor's statement as the file holds it: the line ends the file had, no-break spaces kept.
    QString statementText() const;
    QString fileName(const QString& path) const;

    QPlainTextEdit* m_editor;
    EditorFiller* m_filler;
    QString m_path;
    StatementEncoding m_encoding;
    FileFingerprint m_fingerprint;
    bool m_crlf = false;
    QString m_opening;  // the file being opened
    ReadingPtr m_filling;  // what the editor is being filled from
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::thread m_thread;
};

#pragma once
// The file a text writer streams into: bytes gather in a large buffer that goes out in big
// chunks, into a QSaveFile, so the file gets its name only when it is complete.
#include "platform/grid/export/write_progress.h"
#include "platform/runtime/result.h"

#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>
#include <string>

namespace grid {

class ChunkedOutput {
public:
    // progress, when given, counts the rows and may cancel the writing (see flushIfFull).
    explicit ChunkedOutput(const QString& path, WriteProgress* progress = nullptr);

    // Creates the temporary file in the target folder.
    rt::Result open();
    // The writers fill the buffer with UTF-8; with another encoding each chunk is turned into it as
    // it goes out (a character cut between two chunks included). bom: a byte order mark first.
    void setEncoding(QStringConverter::Encoding encoding, bool bom);
    std::string& buffer() { return m_buffer; }
    // Writes the buffer out once it is big enough; false after a write error.
    bool flushIfFull() { return m_buffer.size() < kChunkSize || flush(); }
    // A writer's call after each row: counts it, then as flushIfFull; false also once the writing
    // was cancelled.
    bool rowDone()
    {
        if (m_progress && !m_progress->rowWritten())
            return false;
        return flushIfFull();
    }
    bool flush();
    // Writes the rest and gives the file its name; on any write failure nothing is left under the name.
    rt::Result commit();
    // Discards the file after a failed write; the failure says why the write failed.
    rt::Result abandon();
    void cancel();

private:
    static constexpr std::size_t kChunkSize = std::size_t(1) << 20;

    QString m_path;
    WriteProgress* m_progress;
    QSaveFile m_file;
    std::string m_buffer;
    bool m_failed = false;
    std::optional<QStringDecoder> m_fromUtf8;
    std::optional<QStringEncoder> m_encoder;
    bool m_bom = false;
};

}  // namespace grid

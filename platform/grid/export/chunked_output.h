#pragma once
// The file a text writer streams into: bytes gather in a large buffer that goes out in big
// chunks, into a QSaveFile, so the file gets its name only when it is complete.
#include <QSaveFile>
#include <QString>
#include <string>

namespace grid {

class ChunkedOutput {
public:
    explicit ChunkedOutput(const QString& path);

    // Creates the temporary file in the target folder. False with error set when it cannot.
    bool open(QString& error);
    std::string& buffer() { return m_buffer; }
    // Writes the buffer out once it is big enough; false after a write error.
    bool flushIfFull() { return m_buffer.size() < kChunkSize || flush(); }
    bool flush();
    // Writes the rest and gives the file its name; false with error set on any write failure, in
    // which case nothing is left under the name.
    bool commit(QString& error);
    // Discards the file after a failed write, with error set to the reason.
    void abandon(QString& error);
    void cancel();

private:
    static constexpr std::size_t kChunkSize = std::size_t(1) << 20;

    QString m_path;
    QSaveFile m_file;
    std::string m_buffer;
    bool m_failed = false;
};

}  // namespace grid

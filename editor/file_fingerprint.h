#pragma once
// What a file held when the program last read or wrote it: its size, its modification time and a
// hash of its bytes, to tell whether another program has changed it since.
#include <QByteArray>
#include <QDateTime>
#include <QString>

class FileFingerprint {
public:
    // Of no file: nothing on disk counts as changed.
    FileFingerprint() = default;
    // Of bytes, just read from or written to path.
    static FileFingerprint of(const QString& path, const QByteArray& bytes);

    // Whether the file at path holds other bytes than these now. A file that is gone is not
    // changed: writing it loses nothing. Reads the file only when its size is the same and its
    // time is not.
    bool changedOnDisk(const QString& path) const;

private:
    static QByteArray hashOf(const QByteArray& bytes);

    bool m_known = false;
    qint64 m_size = 0;
    QDateTime m_modified;
    QByteArray m_hash;
};

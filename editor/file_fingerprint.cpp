/*
 * Compares a file on disk with a snapshot of what was last read or written, cheapest test first:
 * existence, size, modification time, and only then a SHA-256 of the bytes.
 */
#include "editor/file_fingerprint.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

FileFingerprint FileFingerprint::of(const QString& path, const QByteArray& bytes)
{
    FileFingerprint print;
    print.m_known = true;
    print.m_size = bytes.size();
    print.m_modified = QFileInfo(path).lastModified();
    print.m_hash = hashOf(bytes);
    return print;
}

QByteArray FileFingerprint::hashOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool FileFingerprint::changedOnDisk(const QString& path) const
{
    const QFileInfo info(path);
    if (!m_known || !info.exists())
        return false;
    if (info.size() != m_size)
        return true;
    if (info.lastModified() == m_modified)
        return false;
    // Written again, or only touched: the bytes tell.
    QFile file(path);
    // A file that exists but cannot be opened counts as changed, since its bytes cannot be
    // compared.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return hashOf(file.readAll()) != m_hash;
}

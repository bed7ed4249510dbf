#include "platform/grid/export/xlsx_check.h"

#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <limits>
#include <zlib.h>

namespace grid {
namespace {

constexpr QByteArrayView kLocalHeader("PK\x03\x04", 4);
constexpr QByteArrayView kSheetName("xl/worksheets/sheet1.xml");
constexpr qsizetype kLocalHeaderSize = 30;
constexpr QByteArrayView kEnd("</worksheet>");

quint16 readU16(QByteArrayView data, qsizetype at) { return quint16(uchar(data[at]) | (uchar(data[at + 1]) << 8)); }

// Where the sheet's data starts and how it is stored (0 stored, 8 deflated); -1 when it is missing.
qsizetype sheetDataStart(QByteArrayView zip, int& method)
{
    // The name also stands in the central directory, after a header of another size and signature.
    for (qsizetype at = zip.indexOf(kSheetName); at >= 0; at = zip.indexOf(kSheetName, at + 1)) {
        const qsizetype header = at - kLocalHeaderSize;
        if (header < 0 || zip.sliced(header, 4) != kLocalHeader || readU16(zip, header + 26) != kSheetName.size())
            continue;
        method = readU16(zip, header + 8);
        return at + kSheetName.size() + readU16(zip, header + 28);
    }
    return -1;
}

// The last bytes of the deflated stream at data, inflated; empty when the stream does not end.
QByteArray inflatedTail(QByteArrayView data)
{
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(std::min<qsizetype>(data.size(), std::numeric_limits<uInt>::max()));
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    QByteArray tail;
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = chunk.size() - qsizetype(stream.avail_out);
        tail = (tail + chunk.left(produced)).right(256);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? tail : QByteArray();
}

}  // namespace

bool worksheetIsComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    const uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return false;
    const QByteArrayView zip(reinterpret_cast<const char*>(mapped), file.size());
    int method = -1;
    const qsizetype start = sheetDataStart(zip, method);
    if (start < 0 || start > zip.size())
        return false;
    if (method == 0)
        return zip.sliced(start).indexOf(kEnd) >= 0;
    return method == 8 && inflatedTail(zip.sliced(start)).trimmed().endsWith(kEnd.toByteArray());
}

}  // namespace grid

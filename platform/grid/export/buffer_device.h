#pragma once
// A write-only QIODevice over a ChunkedOutput, for writers that want a device (QXmlStreamWriter)
// yet should go out in big chunks and stop at the first write error.
#include <QIODevice>

namespace grid {

class ChunkedOutput;

class BufferDevice : public QIODevice {
public:
    explicit BufferDevice(ChunkedOutput& output);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    ChunkedOutput& m_output;
};

}  // namespace grid

#pragma once
// The character encoding of a statement file: found when the file is read and used again when it
// is written, so that the file keeps its bytes. Both ways are checked: bytes that would not be
// written back as they were, or a character the encoding cannot hold, are refused, never replaced
// by U+FFFD or '?'.
#include <QByteArray>
#include <QString>
#include <optional>

class StatementEncoding {
public:
    // UTF-8 without a byte order mark: what a new file is written in.
    StatementEncoding() = default;
    // The encoding a byte order mark at the start of bytes names (UTF-8, UTF-16 of either byte
    // order), UTF-8 without one.
    static StatementEncoding detect(const QByteArray& bytes);
    static StatementEncoding latin1();
    // The encoding of the user's locale when it is neither UTF-8, ASCII nor Latin-1 and the
    // program can convert it; none otherwise.
    static std::optional<StatementEncoding> ofLocale();

    // For the user: "UTF-8", "UTF-16 (little endian)", "Latin-1 (ISO 8859-1)", "ISO-8859-15".
    QString name() const;
    bool isUtf8() const { return m_codec == "UTF-8"; }
    bool operator==(const StatementEncoding& other) const = default;

    // bytes as text; none when they are not text in this encoding, or would not be written back
    // as the same bytes.
    std::optional<QString> decode(const QByteArray& bytes) const;
    // text as bytes, with the byte order mark the file had; none when a character cannot be
    // written in this encoding, the index of the first such in unwritable.
    std::optional<QByteArray> encode(const QString& text, qsizetype* unwritable = nullptr) const;

private:
    StatementEncoding(QByteArray codec, QByteArray bom)
        : m_codec(std::move(codec))
        , m_bom(std::move(bom))
    {
    }

    QByteArray m_codec = "UTF-8";  // a name QStringConverter knows
    QByteArray m_bom;
};

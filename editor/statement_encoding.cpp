#include "editor/statement_encoding.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <langinfo.h>

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom = QByteArrayLiteral("\xFF\xFE");
const QByteArray kUtf16BeBom = QByteArrayLiteral("\xFE\xFF");

// The byte order mark is ours to read and write: a U+FEFF after it is text and stays.
constexpr auto kFlags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

QString tr(const char* text) { return QCoreApplication::translate("StatementEncoding", text); }

}  // namespace

StatementEncoding StatementEncoding::detect(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return { "UTF-8", kUtf8Bom };
    if (bytes.startsWith(kUtf16LeBom))
        return { "UTF-16LE", kUtf16LeBom };
    if (bytes.startsWith(kUtf16BeBom))
        return { "UTF-16BE", kUtf16BeBom };
    return {};
}

StatementEncoding StatementEncoding::latin1() { return { "ISO-8859-1", {} }; }

std::optional<StatementEncoding> StatementEncoding::ofLocale()
{
    const QByteArray codeset = QByteArray(nl_langinfo(CODESET)).toUpper();
    // ASCII is UTF-8's own first half: it reads nothing UTF-8 does not.
    if (codeset.isEmpty() || codeset == "UTF-8" || codeset == "ANSI_X3.4-1968" || codeset == "ISO-8859-1")
        return std::nullopt;
    if (!QStringDecoder(codeset.constData()).isValid() || !QStringEncoder(codeset.constData()).isValid())
        return std::nullopt;
    return StatementEncoding { codeset, {} };
}

QString StatementEncoding::name() const
{
    const QString bom = m_bom.isEmpty() ? QString() : tr(" with a byte order mark");
    if (m_codec == "UTF-8")
        return tr("UTF-8") + bom;
    if (m_codec == "UTF-16LE")
        return tr("UTF-16 (little endian)");
    if (m_codec == "UTF-16BE")
        return tr("UTF-16 (big endian)");
    if (m_codec == "ISO-8859-1")
        return tr("Latin-1 (ISO 8859-1)");
    return QString::fromLatin1(m_codec);
}

std::optional<QString> StatementEncoding::decode(const QByteArray& bytes) const
{
    if (!bytes.startsWith(m_bom))
        return std::nullopt;
    const QByteArray body = bytes.sliced(m_bom.size());
    QStringDecoder decoder(m_codec.constData(), kFlags);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    // Some decoders pass what they cannot read (an odd byte of UTF-16, a lone surrogate): only
    // text that writes back as the same bytes is the file's text.
    QStringEncoder encoder(m_codec.constData(), kFlags);
    const QByteArray again = encoder.encode(text);
    if (encoder.hasError() || again != body)
        return std::nullopt;
    return text;
}

std::optional<QByteArray> StatementEncoding::encode(const QString& text, qsizetype* unwritable) const
{
    QStringEncoder encoder(m_codec.constData(), kFlags);
    QByteArray bytes = encoder.encode(text);
    // An encoder may write '?' for what it cannot hold without a word: the bytes must read back as
    // the text.
    QStringDecoder decoder(m_codec.constData(), kFlags);
    const QString back = decoder.decode(bytes);
    if (encoder.hasError() || decoder.hasError() || back != text) {
        if (unwritable) {
            qsizetype at = 0;
            while (at < text.size() && at < back.size() && text[at] == back[at])
                ++at;
            *unwritable = at;
        }
        return std::nullopt;
    }
    return m_bom + bytes;
}

/*
 * Carries a statement from disk into the editor and back. Opening runs through open(), readFile(),
 * afterRead(), fill() and filled(), with a detour by askEncoding() and afterDecode() when the
 * bytes are not text in the detected encoding. One shared Reading passes along these steps, so the
 * thread and the window's side use it in turn, not together. A filled m_opening marks the whole
 * passage and holds off a second open() and any save(). The path, encoding, fingerprint and line
 * ends describe the file last opened or saved, and save() relies on them.
 */
#include "editor/statement_file.h"

#include "editor/editor_filler.h"
#include "platform/jobs/application_thread.h"
#include "platform/jobs/worker.h"
#include "platform/runtime/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSaveFile>
#include <vector>

namespace {
constexpr qint64 kReadSlice = 1 << 20;

QString megabytes(qint64 bytes) { return QString::number(double(bytes) / double(1 << 20), 'f', 1); }

QString title() { return StatementFile::tr("Statement File"); }
}  // namespace

StatementFile::StatementFile(QPlainTextEdit* editor, QSyntaxHighlighter* highlighter, QObject* parent)
    : QObject(parent)
    , m_editor(editor)
    , m_filler(new EditorFiller(editor, highlighter, this))
    , m_cancelled(std::make_shared<std::atomic<bool>>(false))
{
    connect(m_filler, &EditorFiller::progressed, this, [this](int percent) {
        if (isOpening())
            rt::setStatusText(tr("Opening %1: %2%...").arg(fileName(m_opening)).arg(percent));
    });
    connect(m_filler, &EditorFiller::filled, this, &StatementFile::filled);
}

StatementFile::~StatementFile()
{
    // The flag must be set before the join, or the wait would last for the whole file. The join
    // itself is needed because destroying a joinable std::thread ends the program.
    m_cancelled->store(true);
    if (m_thread.joinable())
        m_thread.join();
}

QString StatementFile::fileName(const QString& path) const { return QFileInfo(path).fileName(); }

void StatementFile::refuse(const QString& text)
{
    rt::messageBox(title(), text, { rt::Buttons::Ok, rt::Icon::StopSign, {} });
}

void StatementFile::runOffThread(std::function<void()> work, std::function<void()> done)
{
    // A thread that has finished its work is still joinable until joined, and assigning a new one
    // over it would end the program.
    if (m_thread.joinable())
        m_thread.join();
    const QPointer<StatementFile> self(this);
    m_thread = std::thread([self, work = std::move(work), done = std::move(done)] {
        work();
        jobs::deliverToApplicationThread([self, done] {
            // Tested when the delivered call runs, not on the worker: this object may go away
            // between the two, and done holds a bare pointer to it.
            if (self)
                done();
        });
    });
}

void StatementFile::open(const QString& path)
{
    if (isOpening())
        return;
    const QFileInfo info(path);
    // A missing file has size 0 and passes this test; readFile() then reports why it cannot be
    // opened.
    if (info.size() > kLargestFile) {
        refuse(tr("%1 is %2 MB: the SQL Workspace opens statement files of up to 50 MB.")
                   .arg(info.fileName(), megabytes(info.size())));
        return;
    }
    m_opening = path;
    // Nothing typed meanwhile would survive the file's text.
    m_editor->setReadOnly(true);
    emit openingChanged(true);
    auto reading = std::make_shared<Reading>();
    reading->path = path;
    if (info.size() <= kReadAtOnce) {
        readFile(*reading, *m_cancelled);
        afterRead(reading);
        return;
    }
    rt::setStatusText(tr("Reading %1 (%2 MB)...").arg(info.fileName(), megabytes(info.size())));
    // The work holds the Reading and the flag by shared pointer and touches no member of this
    // object; only the second function, run back on the application thread, does.
    runOffThread([reading, cancelled = m_cancelled] { readFile(*reading, *cancelled); },
        [this, reading] { afterRead(reading); });
}

// Leaves one of three results: an error, slices when the bytes were decoded, or bytes without
// slices when they are not text in the detected encoding. A cancelled reading leaves none of them,
// but only the destructor cancels, and then nobody looks at the result.
void StatementFile::readFile(Reading& reading, const std::atomic<bool>& cancelled)
{
    QFile file(reading.path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = file.errorString();
        return;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(file.size(), kLargestFile)));
    // Reading goes on at exactly the limit, to see whether more follows. A file of 50 MB gets an
    // empty slice next and is accepted; one more byte takes the size past the limit, ends the loop
    // and is refused below.
    while (!cancelled.load() && bytes.size() <= kLargestFile) {
        const QByteArray slice = file.read(kReadSlice);
        // read() gives an empty array at the end of the file and on failure alike; only error()
        // tells them apart.
        if (slice.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                reading.error = file.errorString();
            break;
        }
        bytes += slice;
    }
    if (bytes.size() > kLargestFile)
        reading.error = tr("it grew past 50 MB while it was read");
    if (!reading.error.isEmpty() || cancelled.load())
        return;
    reading.fingerprint = FileFingerprint::of(reading.path, bytes);
    reading.encoding = StatementEncoding::detect(bytes);
    // Moved only after the fingerprint and the detection have used the bytes.
    reading.bytes = std::move(bytes);
    decodeBytes(reading);
}

void StatementFile::decodeBytes(Reading& reading)
{
    // On failure the bytes stay in the Reading, so that they can be decoded again in the encoding
    // the user picks.
    const std::optional<QString> text = reading.encoding.decode(reading.bytes);
    if (!text)
        return;
    // The first line end decides. In "a\r\nb" it is at 2 with '\r' before it, so crlf is true;
    // text without a line end, or starting with '\n', gives false.
    const qsizetype lineEnd = text->indexOf(u'\n');
    reading.crlf = lineEnd > 0 && text->at(lineEnd - 1) == u'\r';
    reading.slices = EditorFiller::slicesOf(*text);
    reading.bytes = QByteArray();
}

void StatementFile::afterRead(const ReadingPtr& reading)
{
    if (!reading->error.isEmpty()) {
        refuse(tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(reading->path), reading->error));
        endOpening(tr("Ready."));
        return;
    }
    // Whether slices is set tells that decoding worked, not how much text it holds.
    if (reading->slices) {
        fill(reading);
        return;
    }
    const std::optional<StatementEncoding> chosen = askEncoding(*reading);
    if (!chosen) {
        endOpening(tr("%1 was not opened: it is not %2 text.").arg(fileName(reading->path), reading->encoding.name()));
        return;
    }
    reading->encoding = *chosen;
    if (reading->bytes.size() <= kReadAtOnce) {
        afterDecode(reading);
        return;
    }
    runOffThread([reading] { decodeBytes(*reading); }, [this, reading] { afterDecode(reading); });
}

void StatementFile::afterDecode(const ReadingPtr& reading)
{
    // A small file arrives here not yet decoded in the chosen encoding; a larger one was decoded
    // on the thread before.
    if (!reading->slices)
        decodeBytes(*reading);
    if (!reading->slices) {
        refuse(
            tr("%1 is not %2 text either: it was not opened.").arg(fileName(reading->path), reading->encoding.name()));
        endOpening(tr("Ready."));
        return;
    }
    fill(reading);
}

std::optional<StatementEncoding> StatementFile::askEncoding(const Reading& reading) const
{
    std::vector<StatementEncoding> offered { StatementEncoding::latin1() };
    if (const std::optional<StatementEncoding> locale = StatementEncoding::ofLocale())
        offered.push_back(*locale);
    QStringList buttons;
    QStringList names;
    for (const StatementEncoding& encoding : offered) {
        // The two captions have different shortcut letters, R and a, since both may be shown
        // together.
        buttons << (buttons.isEmpty() ? tr("&Read as %1") : tr("Read &as %1")).arg(encoding.name());
        names << encoding.name();
    }
    buttons << tr("&Cancel");
    const QString text = tr("%1 is not %2 text. Read it as %3? Saving then writes it in that encoding again, "
                            "byte for byte; Cancel leaves it unopened.")
                             .arg(fileName(reading.path), reading.encoding.name(), names.join(tr(" or as ")));
    const rt::Answer answer = rt::messageBox(title(), text,
        { offered.size() > 1 ? rt::Buttons::YesNoCancel : rt::Buttons::OkCancel, rt::Icon::Question, {}, buttons });
    // At most two encodings are offered. Latin-1 is first and answers to Ok or Yes; the locale's,
    // when there is one, is last and answers to No. Any other answer opens nothing.
    if (answer == rt::Answer::Ok || answer == rt::Answer::Yes)
        return offered.front();
    if (answer == rt::Answer::No)
        return offered.back();
    return std::nullopt;
}

void StatementFile::fill(const ReadingPtr& reading)
{
    // Set before the filler starts, so that filled() finds it however soon the signal comes.
    m_filling = reading;
    m_filler->fill(std::exchange(*reading->slices, {}));
}

void StatementFile::filled()
{
    const ReadingPtr reading = std::exchange(m_filling, nullptr);
    if (!reading)
        return;
    // The file's details are taken over only now, with the text in the editor: a file refused
    // earlier leaves those of the previous one in force.
    m_path = reading->path;
    m_encoding = reading->encoding;
    m_fingerprint = reading->fingerprint;
    m_crlf = reading->crlf;
    endOpening(m_filler->isColoured() ? tr("Ready.")
                                      : tr("%1 is shown without colours: a statement over 256 KB is not coloured, so "
                                           "that typing in it stays quick.")
                                            .arg(fileName(m_path)));
    // Sent after endOpening(), so that a receiver finds the editor writable and may save.
    emit opened(m_path);
}

void StatementFile::endOpening(const QString& statusText)
{
    // Cleared before the signal, so that isOpening() is already false for its receivers.
    m_opening.clear();
    m_editor->setReadOnly(false);
    rt::setStatusText(statusText);
    emit openingChanged(false);
}

QString StatementFile::statementText() const
{
    // The editor holds a line end as a paragraph separator, and its plain text would turn a
    // no-break space into a space.
    QString text = m_editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    return text;
}

// Everything that can be refused or asked is settled before the disk is touched, and the members
// change only after the file is committed. A No or a failed write therefore leaves the encoding,
// path and fingerprint as they were.
bool StatementFile::save(const QString& path)
{
    const QString target = path.isEmpty() ? m_path : path;
    // During an opening the editor may hold only part of a file, which must not be written out.
    if (target.isEmpty() || isOpening())
        return false;
    const QString text = statementText();
    StatementEncoding encoding = m_encoding;
    qsizetype unwritable = 0;
    std::optional<QByteArray> bytes = encoding.encode(text, &unwritable);
    if (!bytes) {
        // A character outside the basic plane takes two UTF-16 units and is shown whole. The index
        // may equal the text's length, and then there is no character to show.
        const QString character
            = unwritable < text.size() ? text.mid(unwritable, text[unwritable].isHighSurrogate() ? 2 : 1) : QString();
        const int line = int(QStringView(text).first(unwritable).count(u'\n')) + 1;
        const rt::Answer answer = rt::messageBox(title(),
            tr("%1 cannot hold \u201c%2\u201d (line %3), so the statement was not written in it. Save %4 in UTF-8 "
               "instead?")
                .arg(encoding.name(), character)
                .arg(line)
                .arg(fileName(target)),
            { rt::Buttons::YesNo, rt::Icon::Exclamation, {} });
        if (answer != rt::Answer::Yes) {
            rt::setStatusText(tr("The statement was not saved."));
            return false;
        }
        encoding = StatementEncoding();
        bytes = encoding.encode(text);
        if (!bytes) {
            refuse(tr("The statement holds a character UTF-8 cannot hold either: it was not saved."));
            return false;
        }
    }
    // The fingerprint describes m_path alone, so another target has nothing to be compared with.
    if (target == m_path && m_fingerprint.changedOnDisk(target)) {
        const rt::Answer answer = rt::messageBox(title(),
            tr("%1 changed on disk since it was opened or saved here. Write over it with this statement?")
                .arg(fileName(target)),
            { rt::Buttons::YesNo, rt::Icon::Exclamation, {} });
        if (answer != rt::Answer::Yes) {
            rt::setStatusText(
                tr("The statement was not saved: %1 is as the other program left it.").arg(fileName(target)));
            return false;
        }
    }
    // Written whole or not at all: a failed save leaves the file as it was.
    QSaveFile file(target);
    // QSaveFile writes to a temporary file that replaces the target at commit(). A failed write
    // skips the commit, and the temporary file is dropped.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) < 0 || !file.commit()) {
        refuse(tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), file.errorString()));
        return false;
    }
    // Renewed from the bytes just written, or the next save would take this one for another
    // program's change.
    m_fingerprint = FileFingerprint::of(target, *bytes);
    m_path = target;
    m_encoding = encoding;
    m_editor->document()->setModified(false);
    // The comparison includes the byte order mark, so UTF-8 with a mark is named in the message
    // too.
    rt::setStatusText(encoding == StatementEncoding()
            ? tr("Statement saved to %1").arg(QDir::toNativeSeparators(target))
            : tr("Statement saved to %1 in %2").arg(QDir::toNativeSeparators(target), encoding.name()));
    return true;
}

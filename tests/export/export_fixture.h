#pragma once
// The grid every Save As test writes, and helpers to read files back with tools other than ours.
#include "memory_row_source.h"
#include "platform/grid/export/save_as.h"

#include <QApplication>
#include <QByteArray>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Values that trip writers up: separators, quotes, line breaks, tabs, backslashes, markup,
// non-ASCII text (Latin, CJK, emoji), NULLs next to empty texts, big and exact numbers, dates.
inline MemoryRowSource exportFixture(const QString& table = QStringLiteral("emp data"))
{
    MemoryRowSource rows({ { QStringLiteral("id"), db::ColumnType::Integer, QStringLiteral("Id") },
                             { QStringLiteral("name"), db::ColumnType::Text, QStringLiteral("Name") },
                             { QStringLiteral("amount"), db::ColumnType::Numeric, QStringLiteral("Amount") },
                             { QStringLiteral("ratio"), db::ColumnType::Real, QStringLiteral("Ratio") },
                             { QStringLiteral("day"), db::ColumnType::Date, QStringLiteral("Day") },
                             { QStringLiteral("stamp"), db::ColumnType::DateTime, QStringLiteral("Stamp") },
                             { QStringLiteral("flag"), db::ColumnType::Boolean, QStringLiteral("Flag") },
                             { QStringLiteral("first name"), db::ColumnType::Text, QStringLiteral("First Name") } },
        table);
    const QVariant null;
    const QDate day(2024, 2, 29);
    const QDateTime stamp(day, QTime(13, 45, 30));
    rows.addRow(
        { qint64(1), QStringLiteral("plain"), QStringLiteral("12.50"), 0.1, day, stamp, true, QStringLiteral("Ann") });
    rows.addRow({ qint64(2), QStringLiteral("comma, inside"), QStringLiteral("-0.001"), 1e20, QDate(1999, 12, 31),
        QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 250)), false, QStringLiteral("say \"hi\"") });
    rows.addRow({ qint64(-3), QStringLiteral("line1\nline2"), null, null, null, null, null, null });
    rows.addRow({ qint64(4), QString(""), QStringLiteral("0"), -2.5, day, stamp, true, QString("") });
    rows.addRow({ qint64(5), QStringLiteral("tab\there"), QStringLiteral("12345678901234567890.123"), 3.0, day, stamp,
        false, QStringLiteral("back\\slash") });
    rows.addRow({ qint64(6), QStringLiteral("Ærø 東京 🎉"), QStringLiteral("7"), 0.5, day, stamp, true,
        QStringLiteral("cr\r\nlf") });
    rows.addRow({ qint64(9007199254740993), QStringLiteral("<tag> & 'apos' ; --"), QStringLiteral("1.5"), 2.25, day,
        stamp, false, QStringLiteral("O'Brien") });
    return rows;
}

// Saves rows as a file of the format named name in folder; its path (a failure is a warning).
inline QString saveInto(
    const QTemporaryDir& folder, const grid::RowSource& rows, grid::FileFormat format, const QString& name)
{
    const QString path = folder.filePath(name);
    if (const rt::Result saved = grid::saveAs(rows, format, path); !saved.ok())
        qWarning("saveAs failed: %s", qPrintable(saved.error()));
    return path;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a Python script with arguments; returns its standard output, or a null array (and the
// error output as a warning) when it fails.
inline QByteArray runPython(const QString& script, const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList { QStringLiteral("-c"), script } + arguments);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning("python3 failed: %s", python.readAllStandardError().constData());
        return {};
    }
    return python.readAllStandardOutput();
}

// Calls handle with the modal widget (a dialog or message box) of the given object name once it is
// up; gives up after about 20 seconds.
inline void onModal(const QString& objectName, std::function<void(QWidget*)> handle)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, objectName, handle = std::move(handle)] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal && modal->objectName() == objectName;
        if (!found && ++*tries < 1000)
            return;
        timer->stop();
        timer->deleteLater();
        if (found)
            handle(modal);
    });
    timer->start();
}

// Types a file name (a bare name or a whole path) and presses Save, as a user would.
inline void saveAsTyped(QFileDialog* dialog, const QString& typed)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
}

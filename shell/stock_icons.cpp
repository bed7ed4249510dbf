#include "shell/stock_icons.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <map>

namespace {
struct StockPicture {
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

const std::map<QString, StockPicture>& pictures()
{
    static const std::map<QString, StockPicture> map {
        { QStringLiteral("Preview!"), { "document-print-preview", QStyle::SP_FileDialogContentsView } },
        { QStringLiteral("Custom082!"), { "accessories-text-editor", QStyle::SP_FileDialogDetailedView } },
        { QStringLiteral("Script!"), { "text-x-script", QStyle::SP_FileDialogInfoView } },
        { QStringLiteral("Custom050!"), { "x-office-spreadsheet", QStyle::SP_FileDialogListView } },
        { QStringLiteral("Sort!"), { "view-sort-ascending", QStyle::SP_ArrowDown } },
        { QStringLiteral("Database!"), { "network-server", QStyle::SP_DriveNetIcon } },
        { QStringLiteral("Save!"), { "document-save", QStyle::SP_DialogSaveButton } },
        { QStringLiteral("SaveAs!"), { "document-save-as", QStyle::SP_DriveFDIcon } },
        { QStringLiteral("Print!"), { "document-print", QStyle::SP_FileIcon } },
        { QStringLiteral("Exit!"), { "application-exit", QStyle::SP_DialogCloseButton } },
        { QStringLiteral("Insert5!"), { "list-add", QStyle::SP_FileDialogNewFolder } },
        { QStringLiteral("Clear!"), { "edit-delete", QStyle::SP_TrashIcon } },
        { QStringLiteral("Help!"), { "help-about", QStyle::SP_MessageBoxInformation } },
    };
    return map;
}

// Outside a desktop session (a bare X server, a window manager without settings) Qt knows no icon
// theme; Adwaita, installed with the program, then gives the toolbar its usual pictures.
void ensureIconTheme()
{
    static const bool done = [] {
        const QString current = QIcon::themeName();
        if (current.isEmpty() || current == QLatin1String("hicolor")) {
            for (const QString& base : QIcon::themeSearchPaths())
                if (QFile::exists(base + QStringLiteral("/Adwaita/index.theme"))) {
                    QIcon::setThemeName(QStringLiteral("Adwaita"));
                    break;
                }
        }
        return true;
    }();
    (void)done;
}
}  // namespace

QIcon stockIcon(const QString& pictureName)
{
    ensureIconTheme();
    const auto it = pictures().find(pictureName);
    if (it == pictures().end())
        return {};
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it->second.themeName));
    if (!themed.isNull() && !themed.availableSizes().isEmpty())
        return themed;
    return QApplication::style()->standardIcon(it->second.fallback);
}

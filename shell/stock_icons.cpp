#include "shell/stock_icons.h"

#include <QApplication>
#include <QStyle>
#include <map>

namespace {
struct StockPicture {
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

const std::map<QString, StockPicture>& pictures()
{
    static const std::map<QString, StockPicture> map{
        {QStringLiteral("Preview!"), {"document-print-preview", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("Custom082!"), {"accessories-text-editor", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("Custom050!"), {"x-office-spreadsheet", QStyle::SP_FileDialogListView}},
        {QStringLiteral("Sort!"), {"view-sort-ascending", QStyle::SP_ArrowDown}},
        {QStringLiteral("Database!"), {"network-server", QStyle::SP_DriveNetIcon}},
        {QStringLiteral("Save!"), {"document-save", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("SaveAs!"), {"document-save-as", QStyle::SP_DriveFDIcon}},
        {QStringLiteral("Print!"), {"document-print", QStyle::SP_FileIcon}},
        {QStringLiteral("Exit!"), {"application-exit", QStyle::SP_DialogCloseButton}},
        {QStringLiteral("Insert5!"), {"list-add", QStyle::SP_FileDialogNewFolder}},
        {QStringLiteral("Clear!"), {"edit-delete", QStyle::SP_TrashIcon}},
        {QStringLiteral("Help!"), {"help-about", QStyle::SP_MessageBoxInformation}},
    };
    return map;
}
}  // namespace

QIcon stockIcon(const QString& pictureName)
{
    const auto it = pictures().find(pictureName);
    if (it == pictures().end())
        return {};
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it->second.themeName));
    if (!themed.isNull() && !themed.availableSizes().isEmpty())
        return themed;
    return QApplication::style()->standardIcon(it->second.fallback);
}

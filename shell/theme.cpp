#include "shell/theme.h"

#include "platform/db/program_settings.h"
#include "platform/grid/data_window.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <memory>
#include <optional>

namespace theme {
namespace {
const QString kThemeKey = QStringLiteral("appearance/theme");
const QString kGridFontKey = QStringLiteral("grid/font");
const char* const kGridClass = "grid::DataWindow";

// What the desktop gave before the program changed anything, to go back to.
struct Desktop {
    QString style;
    QPalette palette;
};
std::optional<Desktop>& desktop()
{
    static std::optional<Desktop> saved;
    return saved;
}
QString& shown()
{
    static QString name = QStringLiteral("desktop");
    return name;
}

QPalette darkPalette()
{
    const QColor window(0x2d, 0x2d, 0x30);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe8, 0xe8, 0xe8);
    const QColor muted(0x8a, 0x8a, 0x8a);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    p.setColor(QPalette::ToolTipBase, QColor(0x4a, 0x45, 0x2a));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x54));
    p.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x48));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x33));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1c));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Keywords and numbers, then strings, in the highlighter.
    p.setColor(QPalette::Link, QColor(0x6c, 0xb6, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xe5, 0xa5, 0x6a));
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, QColor(0x7a, 0x7a, 0x7a));
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

QPalette lightPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p = fusion ? fusion->standardPalette() : QApplication::palette();
    p.setColor(QPalette::Link, QColor(0x00, 0x4e, 0xa8));
    p.setColor(QPalette::LinkVisited, QColor(0xa3, 0x3b, 0x00));
    p.setColor(QPalette::PlaceholderText, QColor(0x6e, 0x6e, 0x6e));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xf8, 0xd0));
    p.setColor(QPalette::ToolTipText, Qt::black);
    return p;
}
}  // namespace

const QStringList& names()
{
    static const QStringList list { QStringLiteral("desktop"), QStringLiteral("light"), QStringLiteral("dark") };
    return list;
}

QString saved() { return db::programSetting(kThemeKey, QStringLiteral("desktop")).toString(); }

QString current() { return shown(); }

void apply(const QString& name)
{
    if (!desktop())
        desktop() = Desktop { QApplication::style()->name(), QApplication::palette() };
    const QString chosen = names().contains(name) ? name : QStringLiteral("desktop");
    if (chosen == QLatin1String("desktop")) {
        QApplication::setStyle(desktop()->style);
        QApplication::setPalette(desktop()->palette);
    } else {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(chosen == QLatin1String("dark") ? darkPalette() : lightPalette());
    }
    shown() = chosen;
}

bool hasGridFont() { return !db::programSetting(kGridFontKey).toString().isEmpty(); }

QFont gridFont()
{
    QFont font = QApplication::font();
    if (const QString described = db::programSetting(kGridFontKey).toString(); !described.isEmpty())
        font.fromString(described);
    return font;
}

void applyGridFont(const QFont& font)
{
    QApplication::setFont(font, kGridClass);
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dw = qobject_cast<grid::DataWindow*>(widget))
            dw->setFont(font);
}

void applySaved()
{
    if (const QString name = saved(); name != current())
        apply(name);
    if (hasGridFont())
        applyGridFont(gridFont());
}

}  // namespace theme

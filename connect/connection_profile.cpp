/*
 * Ties a profile to the logon that one connection slot holds, and puts that profile's colour and
 * environment on icons, menu entries and message boxes. set() writes a table shared by the whole
 * program; the other functions read it through of(), which compares the logon number kept beside
 * the profile with the slot's present one. An entry left by an earlier logon is therefore ignored
 * without having to be taken out. Call set() once the logon is made, since it notes the number the
 * slot has at that moment.
 */
#include "connect/connection_profile.h"

#include "connect/sheet_logon.h"
#include "platform/db/connection.h"

#include <QAction>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace connection_profile {
namespace {

struct Held {
    quint64 logon = 0;
    profiles::Profile profile;
};

QHash<const db::Connection*, Held>& held()
{
    static QHash<const db::Connection*, Held> all;
    return all;
}

}  // namespace

void set(const db::Connection* slot, const profiles::Profile& profile)
{
    held().insert(slot, { slot->logonSerial(), profile });
}

std::optional<profiles::Profile> of(const db::Connection* slot)
{
    if (!slot || !slot->isConnected())
        return std::nullopt;
    const auto found = held().constFind(slot);
    // A profile set under logon 3 is not given out once the slot is at logon 4.
    if (found == held().constEnd() || found->logon != slot->logonSerial())
        return std::nullopt;
    return found->profile;
}

std::optional<profiles::Profile> ofSheet(QWidget* sheet)
{
    SheetLogon* logon = SheetLogon::of(sheet);
    return logon ? of(logon->connection()) : std::nullopt;
}

bool isProduction(const db::Connection* slot)
{
    const auto profile = of(slot);
    return profile && profile->isProduction();
}

QIcon swatch(const std::optional<profiles::Profile>& profile)
{
    if (!profile || profile->environment == profiles::Environment::None || !profile->colour.isValid())
        return {};
    QPixmap square(16, 16);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setPen(profile->colour.darker(150));
    painter.setBrush(profile->colour);
    // With a pen one pixel wide this covers pixels 1 to 14 both ways, leaving a clear border of
    // one pixel.
    painter.drawRect(1, 1, 13, 13);
    return QIcon(square);
}

void showOn(QAction* entry, QWidget* sheet)
{
    const auto profile = ofSheet(sheet);
    const QString environment = profile ? profile->bandText() : QString();
    // No profile and a profile without an environment both end here, so profile holds a value
    // below.
    if (environment.isEmpty())
        return;
    entry->setIcon(swatch(profile));
    // Adds to the text the entry already has, so a second call on the same entry would add the
    // environment twice.
    entry->setText(QStringLiteral("%1 \u2014 %2").arg(entry->text(), environment));
}

void markQuestion(rt::MessageBoxOptions& options, const db::Connection* slot)
{
    const auto profile = of(slot);
    const QString environment = profile ? profile->bandText() : QString();
    if (environment.isEmpty())
        return;
    options.bandText = QStringLiteral("%1 \u2014 %2").arg(environment, profile->name);
    options.bandColour = profile->colour;
}

}  // namespace connection_profile

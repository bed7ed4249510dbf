#pragma once
// Pictures for the stock toolbar picture names ("Save!", "Print!", ...): the desktop's icon
// theme where it has one, Qt's standard icons otherwise, so every button shows a real picture.
#include <QIcon>
#include <QString>

QIcon stockIcon(const QString& pictureName);

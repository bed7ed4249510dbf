#pragma once
// Database files opened from outside the program (the command line, the desktop): which server
// name reaches one, asked of the backends so that no window names a backend.
#include <QString>

namespace db {

// The server name the Logon offers for the database file at path, as the backend that keeps its
// databases in files of that kind names it (by the file's suffix, or its first bytes when the file
// can be read); empty when no backend takes such a file.
QString serverNameForFile(const QString& path);

}  // namespace db

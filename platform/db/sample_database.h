#pragma once
// The embedded sample database: a SQLite file in the user's data folder, built on first use from
// the SQL compiled into the program (sample/*.sql), and the same schema and rows for any connection.
#include "platform/db/db_types.h"

#include <QString>
#include <vector>

namespace db {

class Connection;

class SampleDatabase {
public:
    // Orders in the sample (order lines are about two and a half times as many).
    static constexpr int kOrderCount = 200000;

    // Where the sample file lives (it may not exist yet).
    static QString path();
    // Builds the sample file when it is missing or from an older build of the program. The build
    // goes into a temporary file that is renamed into place only when complete, so a failed or
    // interrupted build never leaves a half-built sample behind.
    [[nodiscard]] static Error ensure();
    // The statements that create the sample's tables and rows in the database conn is connected to
    // (SQLite or PostgreSQL), in order, for Connection::saveAsync (which commits them, or rolls
    // back at the first failure). orderCount scales the generated orders.
    static std::vector<Change> loadChanges(const Connection& conn, int orderCount, Error& error);
};

}  // namespace db

#pragma once

#include "sqlite.hpp"

namespace velmora::server {

// Which layout the database has (its PRAGMA user_version; 0 for a new file).
int schema_version(sqlite::Connection& db);

// Creates the tables of a new database or moves an older one to the current layout, all in one
// transaction: a failed or interrupted move leaves the file as it was. Throws sqlite::Error for
// a file written by a newer version of the service.
void bring_schema_up_to_date(sqlite::Connection& db);

}  // namespace velmora::server

#pragma once

#include <QString>

#include <sqlite3.h>

// What the archive's statements need for Polish text, which SQLite's built-in LIKE (ASCII case
// only) and BINARY order (code points: "Łódź" after "Mazury") do not give.
namespace polishtext {

// Registers on the connection: like(pattern, text[, escape]) matching without regard to case for
// every letter, "%" and "_" wildcards kept; the collation POLISH ordering names as Polish speakers
// do. False when registration fails.
bool registerFunctions(sqlite3* db);

// Polish order: negative, zero or positive; equal only for equal texts.
int compare(const QString& a, const QString& b);

} // namespace polishtext

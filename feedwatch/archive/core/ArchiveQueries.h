#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// The statements of the archive view and the archive's channel list. Every GUID and keyword
// goes in as a parameter.
struct ArchiveQuery
{
    QString sql;
    QVariantList parameters;
    // For a statement that reads every record (a LIKE over the texts): the same statement over the
    // rowids from one bound to another, both included, bound after the parameters. Empty otherwise.
    QString rangeSql;
};

namespace archivequery {

// The records of one channel (or of all with none); with a keyword only those whose description
// or title holds it, every character of it as itself ("%" and "_" too), without regard to case.
// The keyword is compared in the stored form, as the user reads it: a double quote finds one.
ArchiveQuery view(const std::optional<QString>& chGuid, const QString& keyword);

enum class Field { Title, Author, Description };
// The whole archive, records whose field holds the text (the search dialog).
ArchiveQuery search(Field field, const QString& text);

// One row per distinct channel name and GUID, names in Polish order.
QString channels();

} // namespace archivequery

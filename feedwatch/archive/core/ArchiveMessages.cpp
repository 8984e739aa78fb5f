/*
 * Each text is built from the arguments alone, with no shared state, so the functions can be
 * called in any order.
 */
#include "ArchiveMessages.h"

namespace archivemsg {

QString readFailed(const QString& detail)
{
    const QString text = QStringLiteral("nie można odczytać archiwum");
    // Without a detail the label is left out too, so the line never ends in a bare colon.
    return detail.isEmpty() ? text : text + QStringLiteral("; komunikat bazy danych: ") + detail;
}

QString addFailed()
{
    return QStringLiteral("Nie udało się dodać wybranych wiadomości do archiwum. Archiwum pozostało bez zmian.");
}

QString deleteFailed()
{
    return QStringLiteral("Nie udało się usunąć wybranych elementów z archiwum. Archiwum pozostało bez zmian.");
}

QString notChangedStatus()
{
    return QStringLiteral("Archiwum nie zostało zmienione.");
}

QString alreadyArchivedStatus(int skipped, int chosen)
{
    if (skipped == chosen)
        return chosen == 1 ? QStringLiteral("Ta wiadomość jest już w archiwum.")
                           : QStringLiteral("Wybrane wiadomości są już w archiwum.");
    // With 5 chosen and 2 skipped, %1 becomes 3 and %2 becomes 2.
    return QStringLiteral("Dodano do archiwum wiadomości: %1. Już były w archiwum: %2.").arg(chosen - skipped).arg(skipped);
}

} // namespace archivemsg

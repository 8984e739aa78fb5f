/*
 * Builds the Polish texts shown when the program's data folder, channel tree file or archive
 * cannot be used, and the question asked before a group is removed. The functions only assemble
 * and return a string: they check, rename and delete nothing, so showing the text and acting on
 * the answer are left to the caller.
 */
#include "WindowTexts.h"

#include <QDir>

namespace windowtexts {

QString baseFolderBusyText()
{
    return QStringLiteral("Dane programu są w tej chwili używane przez inny program: trwa synchronizacja kanałów "
                          "programem feedwatch-sync albo działa już inna kopia programu Newsling. "
                          "Spróbuj ponownie później.");
}

QString lockNotWrittenText(const QString& base, const QString& cause, const QString& programFolderReason)
{
    // The folder is filled in before cause is joined with +, so a percent sign and digit inside
    // cause are not taken for a place marker.
    QString text = QStringLiteral("Nie można zapisać pliku blokady w folderze %1").arg(QDir::toNativeSeparators(base));
    // With the cause "X" the sentence ends ": X."; with none, the full stop follows the folder
    // directly. Callers pass the cause without a stop of its own.
    text += cause.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + cause + QStringLiteral(".");
    if (!programFolderReason.isEmpty())
        text += QStringLiteral(" To folder programu, używany, ponieważ ") + programFolderReason + QStringLiteral(".");
    return text;
}

QString treeBrokenText()
{
    return QStringLiteral("Nie można załadować listy kanałów RSS z powodu uszkodzenia/braku pliku konfiguracyjnego. "
                          "Po ponownym uruchomieniu lista kanałów zostanie wyczyszczona. Program kończy działanie.");
}

QString treeBeyondLimitText(const QString& treePath, const QString& reason)
{
    // One arg call with three strings replaces the markers in a single pass, so a %2 or %3 within
    // the path or the reason stays as it is.
    return QStringLiteral("Nie można załadować listy kanałów RSS z pliku %1: %2. Plik zostanie zachowany jako %3, "
                          "a po ponownym uruchomieniu lista kanałów zostanie wyczyszczona. Program kończy działanie.")
        .arg(QDir::toNativeSeparators(treePath), reason,
             QDir::toNativeSeparators(treePath + QStringLiteral(".broken")));
}

QString treeNotSavedText(const QString& treePath)
{
    return QStringLiteral("Nie można zapisać listy kanałów w pliku %1 (brak miejsca na dysku lub brak uprawnień do "
                          "zapisu); zmiany wprowadzone od ostatniego zapisu nie zostały zachowane.")
        .arg(QDir::toNativeSeparators(treePath));
}

QString archiveMissingText()
{
    return QStringLiteral(
        "Nie można nawiązać połączenia z bazą danych archiwum. Jest to spowodowane brakiem pliku bazy "
        "lub brakiem sterowników w systemie. Program kończy działanie.");
}

QString archiveDamagedQuestion(const QString& reason, const QString& archivePath)
{
    // The call to arg binds before +, so only the last literal is searched for %1. The suffix has
    // to match the one ArchiveRecovery::moveDamagedArchiveAside gives the file.
    return QStringLiteral("Baza danych archiwum jest uszkodzona: ") + reason +
           QStringLiteral(". Czy zachować ten plik jako %1 i uruchomić program z pustym archiwum? "
                          "Odpowiedź „Nie” kończy działanie programu.")
               .arg(QDir::toNativeSeparators(archivePath + QStringLiteral(".broken")));
}

QString archiveNotReplacedText(const QString& reason)
{
    return QStringLiteral("Nie można zastąpić uszkodzonej bazy danych archiwum pustą: ") + reason +
           QStringLiteral(". Program kończy działanie.");
}

QString removeGroupQuestion(const QString& name)
{
    return QStringLiteral("Czy chcesz usunąć grupę ") + name + QStringLiteral(" z całą zawartością?");
}

} // namespace windowtexts

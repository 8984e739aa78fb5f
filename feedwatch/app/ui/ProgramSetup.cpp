/*
 * Names the application and installs Qt's Polish translators; failing to load the browser's one
 * does not change the result.
 */
#include "ProgramSetup.h"

#include "AppInfo.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

bool install(QCoreApplication& app, const QString& name)
{
    // The application owns the translator, which must live as long as it is installed.
    auto* translator = new QTranslator(&app);
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace

bool setUpProgram(QCoreApplication& app)
{
    QCoreApplication::setApplicationName(appinfo::title());
    const bool base = install(app, QStringLiteral("qtbase_pl"));
    install(app, QStringLiteral("qtwebengine_pl"));
    return base;
}

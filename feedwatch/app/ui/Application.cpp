#include "Application.h"

#include "AppInfo.h"
#include "AutorunEntry.h"
#include "BaseFolder.h"
#include "EngineSandbox.h"
#include "FeedwatchApplication.h"
#include "PageColourScheme.h"
#include "PasswordVault.h"
#include "ProgramSetup.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "TfmMainFrm.h"

#include <QFile>
#include <QSessionManager>

#include <cstdio>

int runFeedwatch(int argc, char* argv[])
{
    if (turnEngineSandboxOffForRoot(runningAsRoot()))
        std::fputs("Feedwatch: uruchomiony jako root, piaskownica silnika przeglądarki jest wyłączona.\n", stderr);
    FeedwatchApplication app(argc, argv);
    pagecolours::followApplicationPalette();
    const QStringList arguments = QCoreApplication::arguments();
    setUpProgram(app);

    // One instance per program file: a second start wakes the first and ends.
    SingleInstance instance(QCoreApplication::applicationFilePath());
    if (!instance.claim()) {
        instance.notifyFirst();
        return 0;
    }

    StartupOptions options;
    options.hidden = arguments.size() > 1 && arguments.at(1) == QLatin1String("hid");
    options.appDataFolder = userAppDataFolder();
    options.programFolder = QCoreApplication::applicationDirPath();
    options.keyFilePath = PasswordVault::defaultKeyFilePath();
    options.programPath = QCoreApplication::applicationFilePath();
    // The same folder autostart looks in.
    options.autostartFolder = QFile::decodeName(autorun::defaultAutostartFolder().string().c_str());

    // The program lives in the notification area: closing the window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    TfmMainFrm mainForm(options);
    if (!mainForm.created())
        return 1;

    QObject::connect(&instance, &SingleInstance::anotherStartRequested, &mainForm, &TfmMainFrm::bringForward);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &mainForm,
                     &TfmMainFrm::terminateFromOutside);
    // Log-off and shut-down: save, and never hold the session up.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
                     [&mainForm](QSessionManager&) { mainForm.SaveState(); });

    if (!options.hidden)
        mainForm.show();
    return QApplication::exec();
}

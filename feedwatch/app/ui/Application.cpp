#include "Application.h"

#include "AppInfo.h"
#include "BaseFolder.h"
#include "FeedwatchApplication.h"
#include "PasswordVault.h"
#include "TfmMainFrm.h"

int runFeedwatch(int argc, char* argv[])
{
    FeedwatchApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    StartupOptions options;
    options.hidden = arguments.size() > 1 && arguments.at(1) == QLatin1String("hid");
    options.appDataFolder = userAppDataFolder();
    options.programFolder = QCoreApplication::applicationDirPath();
    options.keyFilePath = PasswordVault::defaultKeyFilePath();

    QApplication::setApplicationName(appinfo::title());
    QApplication::setApplicationDisplayName(appinfo::title());
    // Closing the window ends the program until it lives in the tray.
    QApplication::setQuitOnLastWindowClosed(true);

    TfmMainFrm mainForm(options);
    if (!mainForm.created())
        return 1;
    if (!options.hidden)
        mainForm.show();
    return QApplication::exec();
}

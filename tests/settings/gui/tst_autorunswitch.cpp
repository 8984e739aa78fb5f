/*
 * Runs the settings dialog, AutorunSwitch and a file-backed autorun entry together in temporary
 * folders. A click, or a stored tick passed on by reactToStoredAutorun, goes from the form through
 * the switch to the entry file, and a failure comes back through the error handler. The tests look
 * at both ends, the settings file and the .desktop file, because the two may rightly disagree
 * after Cancel. The order matters: the settings file is put in place before the form is built, and
 * the switch is attached before anything is clicked.
 */
#include "AutorunSwitch.h"
#include "DesktopAutorunEntry.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "PasswordVault.h"
#include "SettingsKeys.h"
#include "TestFolders.h"
#include "TfmConfigFrm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The path holds spaces and a percent sign, the two things an Exec line can't take as they are.
const QString program = QStringLiteral("/opt/Moje programy/100% Newsling/Feedwatch");
// The spaces make the quotes necessary. The percent sign is doubled because a single one starts a
// field code in a desktop entry. The argument hid stands outside the quotes, so it isn't taken as
// part of the path.
const QByteArray programExec = "Exec=\"/opt/Moje programy/100%% Newsling/Feedwatch\" hid\n";

} // namespace

// The settings dialog's autorun box on a real desktop entry: a click acts at once whatever OK or
// Cancel follows, a stored tick writes the entry again, a failed registration reaches the error
// handler and leaves the box ticked.
class TstAutorunSwitch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolders> m_folders;

    // The paths are worked out anew from m_folders on each call, so they hold once init has run.
    // The joins count on root() and configFolder() ending in a slash.
    QString settingsPath() const { return m_folders->root() + QStringLiteral("data/config.ini"); }
    QString autostartFolder() const { return m_folders->configFolder() + QStringLiteral("autostart"); }
    QString entryFile() const { return autostartFolder() + QStringLiteral("/Feedwatch.desktop"); }
    PasswordVault vault() const { return PasswordVault(m_folders->configFolder() + QStringLiteral("password.key")); }

    // Puts the settings file where settingsPath points. The data folder is made first, since
    // opening a file for writing doesn't create its folder.
    QString install(const QByteArray& bytes) const
    {
        QDir().mkpath(m_folders->root() + QStringLiteral("data"));
        return TestFolders::writeFile(settingsPath(), bytes) ? settingsPath() : QString();
    }

    // Makes a new entry object on each call; the caller hands its ownership to the AutorunSwitch.
    // The folder is passed in the encoding used for file names.
    std::unique_ptr<autorun::AutorunEntry> entry() const
    {
        return std::make_unique<autorun::DesktopAutorunEntry>(QFile::encodeName(autostartFolder()).toStdString());
    }

    // Reads the file afresh and not the form, so it tells what was stored. The fallback text keeps
    // an absent key apart from a stored 0.
    QString storedAutorun() const
    {
        return IniFile(settingsPath())
            .readString(QStringLiteral("config"), QStringLiteral("cbAutorun"), QStringLiteral("<missing>"));
    }

    // The lookup goes by object name, so renaming the control in the form breaks it at run time
    // and not when compiling.
    static QCheckBox* cbAutorun(const TfmConfigFrm& form) { return form.findChild<QCheckBox*>("cbAutorun"); }
    static void click(const TfmConfigFrm& form, const char* button)
    {
        QTest::mouseClick(form.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    }

    // The desktop entry for a program file, as registration writes it.
    static QByteArray entryFor(const std::string& path)
    {
        // The result is dereferenced directly, so the path has to be one that desktopEntryText
        // accepts.
        return QByteArray::fromStdString(*autorun::desktopEntryText(path));
    }

private slots:
    // With automatic answers a test can go on past a message box and read its text afterwards.
    void initTestCase() { MessageBox::setAutoAnswer(true); }
    void cleanupTestCase() { MessageBox::setAutoAnswer(false); }

    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
        // The failure tests put a plain file named autostart straight into this folder, so it must
        // exist before they start.
        QVERIFY(QDir().mkpath(m_folders->configFolder()));
        // The list of shown messages is shared by the tests, which compare it whole or by size; a
        // leftover from an earlier one would spoil that.
        MessageBox::clearShown();
    }

    void clickActsAtOnceWhateverCancelFollows()
    {
        install("[config]\ncbAutorun=0\n");
        TfmConfigFrm form(settingsPath(), vault());
        AutorunSwitch autorunSwitch(form, entry(), program);
        // Attaching the switch registers nothing by itself.
        QVERIFY(!QFileInfo::exists(entryFile()));

        form.show();
        QTest::mouseClick(cbAutorun(form), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(entryFile())); // before OK or Cancel
        QVERIFY(TestFolders::readFile(entryFile()).contains(programExec));
        click(form, "btCancel");
        QVERIFY(QFileInfo::exists(entryFile()));
        QVERIFY(form.autorunOn());
        // The box and the entry say yes while the file still says 0: Cancel undoes neither of the
        // first two and writes nothing.
        QCOMPARE(storedAutorun(), QStringLiteral("0"));

        form.show();
        // The box is still ticked from the first round, so this click clears it and takes the
        // entry away.
        QTest::mouseClick(cbAutorun(form), Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(entryFile()));
        click(form, "btCancel");
        QVERIFY(!QFileInfo::exists(entryFile()));
        QVERIFY(!form.autorunOn());
        QCOMPARE(storedAutorun(), QStringLiteral("0"));

        // OK stores the box as it stands; the entry is already there.
        form.show();
        QTest::mouseClick(cbAutorun(form), Qt::LeftButton);
        click(form, "btOK");
        QCOMPARE(storedAutorun(), QStringLiteral("1"));
        QCOMPARE(TestFolders::readFile(entryFile()), entryFor(program.toStdString()));
        QCOMPARE(MessageBox::shownTexts(), QStringList());
    }

    void storedTickWritesTheEntryAgain_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("rewritten");
        // The entry on disk names an old place, so a rewrite shows as a changed path.
        QTest::newRow("stored-true-moved-program-rewrites") << QByteArray("[config]\ncbAutorun=1\n") << true;
        // With a stored 0 the old entry is neither rewritten nor removed.
        QTest::newRow("stored-false-leaves-any-entry-alone") << QByteArray("[config]\ncbAutorun=0\n") << false;
    }

    void storedTickWritesTheEntryAgain()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, rewritten);
        install(settings);
        QVERIFY(QDir().mkpath(autostartFolder()));
        const QByteArray oldEntry = entryFor("/stare/miejsce/Feedwatch");
        QVERIFY(TestFolders::writeFile(entryFile(), oldEntry));

        TfmConfigFrm form(settingsPath(), vault());
        AutorunSwitch autorunSwitch(form, entry(), program);
        // The stored tick isn't acted on until this call, which comes after the switch is attached
        // so that there is something to react.
        form.reactToStoredAutorun();
        QCOMPARE(TestFolders::readFile(entryFile()), rewritten ? entryFor(program.toStdString()) : oldEntry);
        QCOMPARE(MessageBox::shownTexts(), QStringList());
    }

    void failedRegistrationReachesTheHandler()
    {
        install("[config]\ncbAutorun=0\n");
        // Nothing can be written into an autostart "folder" that is a file.
        QVERIFY(TestFolders::writeFile(autostartFolder(), "not a folder"));
        TfmConfigFrm form(settingsPath(), vault());
        AutorunSwitch autorunSwitch(form, entry(), program);
        QStringList errors;
        autorunSwitch.setErrorHandler([&errors](const QString& message) { errors << message; });

        form.show();
        QTest::mouseClick(cbAutorun(form), Qt::LeftButton);
        QCOMPARE(errors.size(), 1);
        // The message must name the folder that couldn't be used.
        QVERIFY2(errors.first().contains(autostartFolder()), qPrintable(errors.first()));
        QVERIFY(form.autorunOn()); // the box stays ticked
        QCOMPARE(TestFolders::readFile(autostartFolder()), QByteArray("not a folder"));

        // Removal ignores its failures.
        QTest::mouseClick(cbAutorun(form), Qt::LeftButton);
        QVERIFY(!form.autorunOn());
        // Still the one error from the tick; clearing the box added none.
        QCOMPARE(errors.size(), 1);
        form.reject();
    }

    void defaultHandlerShowsTheInternalError()
    {
        // No handler is set here and nobody clicks: the stored 1 alone leads to the failure, and
        // the built-in message box has to report it.
        install("[config]\ncbAutorun=1\n");
        QVERIFY(TestFolders::writeFile(autostartFolder(), "not a folder"));
        TfmConfigFrm form(settingsPath(), vault());
        AutorunSwitch autorunSwitch(form, entry(), program);
        form.reactToStoredAutorun();
        QCOMPARE(MessageBox::shownCaptions(), QStringList{"Informacja:"});
        QCOMPARE(MessageBox::shownTexts().size(), 1);
        const QString text = MessageBox::shownTexts().first();
        // The reason stands between a fixed opening and ending and varies by system, so the ends
        // are checked and the reason is searched for the folder.
        QVERIFY2(text.startsWith(QStringLiteral("Wystąpił błąd wewnętrzny (")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("). Przepraszamy za utrudnienie.")), qPrintable(text));
        QVERIFY2(text.contains(autostartFolder()), qPrintable(text));
        QVERIFY(form.autorunOn());
    }
};

QTEST_MAIN(TstAutorunSwitch)
#include "tst_autorunswitch.moc"

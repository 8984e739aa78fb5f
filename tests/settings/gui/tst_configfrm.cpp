/*
 * Drives the settings dialog through Qt Test as a user would, with key presses and mouse clicks,
 * and checks what comes out. A typical test installs the bytes of a config.ini, builds a
 * TfmConfigFrm on that path with a PasswordVault, works the controls, presses OK or Cancel, and
 * then compares the form's accessors, its signals, the recorded message boxes and the file. The
 * folder object is renewed and the message record emptied before each test and each data row, so
 * no row sees what another one left. Message boxes are answered automatically for the whole run.
 * Where a test has several cases, a slot ending in _data supplies the rows that the slot of the
 * same name fetches.
 */
#include "IniFile.h"
#include "IntervalSpinBox.h"
#include "MessageBox.h"
#include "PasswordVault.h"
#include "SettingsKeys.h"
#include "TestFolders.h"
#include "TfmConfigFrm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// The folder macro is joined to "/settings/" as adjacent string literals, so it has to expand to a
// literal and not to a variable. The name is read as Latin-1.
QString fixture(const char* name)
{
    return QStringLiteral(FEEDWATCH_TEST_DATA "/settings/") + QLatin1String(name);
}

// The reason for a failure stands between these two parts, so the failed-write test checks both
// ends of the message and that something is left in the middle.
const QString internalErrorPrefix = QStringLiteral("Wystąpił błąd wewnętrzny (");
const QString internalErrorSuffix = QStringLiteral("). Przepraszamy za utrudnienie.");
const QString portMessage = QStringLiteral("Podaj poprawną liczbę całkowitą jako numer portu Proxy");

// The value of one key line of a settings file's bytes (the file is read as the program reads it).
QString storedValue(const QString& path, const settings::Key& key)
{
    // The default "<missing>" keeps two cases apart: a key line with nothing after the equals sign
    // gives an empty string, while an absent key gives the marker. portRule relies on this for a
    // port written as empty, and the failed-write test uses the marker to list which keys reached
    // the file.
    return IniFile(path).readString(key.sectionName(), key.keyName(), QStringLiteral("<missing>"));
}

// Types text as key presses carrying the characters (QTest::keyClicks drops non-Latin-1 ones).
void type(QWidget* widget, const QString& text)
{
    // One click event goes out per QChar. The key code is Key_unknown, so the widget has to work
    // from the text the event carries, which is how letters such as "ł" get through.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Qt Test runs the private slots as tests, apart from the special ones such as init() and the
// _data slots. The static and const helpers above that section are ordinary members and are not
// run by themselves.
class TstConfigFrm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolders> m_folders;

    // Plain concatenation without a separator, so root() has to end in a slash. The same holds for
    // configFolder() in vault().
    QString settingsPath() const { return m_folders->root() + QStringLiteral("data/config.ini"); }
    // Builds a new object on the same key file at each call. A test can therefore hand one vault
    // to the form and open the stored password with another, which shows that the key file is
    // enough to get the text back.
    PasswordVault vault() const
    {
        return PasswordVault(m_folders->configFolder() + QStringLiteral("Newsling/password.key"));
    }

    // A settings file in the test's data folder: a copy of a fixture, or text of the test's own.
    QString install(const QByteArray& bytes) const
    {
        // The folder has to exist before the file can be written, and the earlier file is removed
        // first so that the bytes given are the whole content. An empty array still makes a file,
        // of zero bytes; later checks for "nothing written" compare against exactly that. A failed
        // write gives an empty path.
        QDir().mkpath(m_folders->root() + QStringLiteral("data"));
        QFile::remove(settingsPath());
        return TestFolders::writeFile(settingsPath(), bytes) ? settingsPath() : QString();
    }

    // A child matches only if both its object name and its type fit, so a control that was renamed
    // or changed to another class gives null. The warning then puts the name in the test log. T
    // may be a base class: enterAnywhereConfirms asks for a plain QWidget.
    template <typename T> static T* control(const TfmConfigFrm& form, const QString& name)
    {
        T* found = form.findChild<T*>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }
    static QCheckBox* box(const TfmConfigFrm& form, const char* name)
    {
        return control<QCheckBox>(form, QLatin1String(name));
    }
    static QLineEdit* edit(const TfmConfigFrm& form, const char* name)
    {
        return control<QLineEdit>(form, QLatin1String(name));
    }
    static IntervalSpinBox* spin(const TfmConfigFrm& form)
    {
        return control<IntervalSpinBox>(form, QStringLiteral("seInterval"));
    }
    // QAbstractSpinBox::lineEdit() is protected, so the inner edit is reached as a child. Its text
    // shows what stands in the field while editing, which may be out of range or no number at all,
    // unlike the value of the box.
    static QLineEdit* spinText(const TfmConfigFrm& form) { return spin(form)->findChild<QLineEdit*>(); }

    // Clears and types through key events and not with setText(), so that textEdited is emitted
    // and the edit can refuse characters as it would for a user. With an empty text only the
    // deletion happens, which is how portRule gets an empty port.
    static void replaceText(QLineEdit* line, const QString& text)
    {
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        type(line, text);
    }

private slots:
    // Tests such as portRule and the failed-write one make the dialog show a message and then
    // simply carry on, with nobody there to close it. The setting is switched back once the last
    // test is done.
    void initTestCase() { MessageBox::setAutoAnswer(true); }
    void cleanupTestCase() { MessageBox::setAutoAnswer(false); }

    // Qt Test calls this before each test function and again before each data row. Assigning the
    // pointer destroys the previous TestFolders object, and clearing the record lets a test count
    // messages from zero.
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
        MessageBox::clearShown();
    }

    void controlsStandAsDesigned()
    {
        // The installed file is empty, so the controls show their defaults here.
        TfmConfigFrm form(install(QByteArray()), vault());
        QCOMPARE(form.windowTitle(), QStringLiteral("Ustawienia programu:"));
        QVERIFY(form.isModal());
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog. The next
        // check sets only lower bounds, so the layout may come out larger than 317 by 276.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.width() >= 317 && form.height() >= 276);
        QCOMPARE(form.palette().color(QPalette::Window), QColor(242, 243, 245));

        QCOMPARE(control<QGroupBox>(form, QStringLiteral("gbSync"))->title(), QStringLiteral(" Synchronizacja: "));
        QCOMPARE(control<QGroupBox>(form, QStringLiteral("gbProxy"))->title(), QStringLiteral(" Ustawienia Proxy "));
        QCOMPARE(box(form, "cbUpdates")->text(), QStringLiteral("&Uaktualniaj kanały co:"));
        QCOMPARE(box(form, "cbBalloon")->text(), QStringLiteral("Pokazuj powiadomienia o nowych wiadomościach"));
        QCOMPARE(box(form, "cbEnableProxy")->text(), QStringLiteral("&Używaj Proxy"));
        QCOMPARE(box(form, "cbAutorun")->text(), QStringLiteral("&Uruchamiaj program przy starcie systemu"));
        QCOMPARE(box(form, "cbCloseAction")->text(),
                 QStringLiteral("Po zamknięciu okna głównego ukryj program w tray'u"));
        QCOMPARE(control<QPushButton>(form, QStringLiteral("btCancel"))->text(), QStringLiteral("&Anuluj"));
        QCOMPARE(control<QPushButton>(form, QStringLiteral("btOK"))->text(), QStringLiteral("&OK"));
        QCOMPARE(control<QPushButton>(form, QStringLiteral("btOK"))->size(), QSize(80, 40));
        QCOMPARE(edit(form, "edProxyPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(spin(form)->minimum(), 30);
        QCOMPARE(spin(form)->maximum(), 2000);
        QCOMPARE(spin(form)->singleStep(), 1);
        // Looks the control up by its base type: the interval box has to remain a QSpinBox under
        // this name, whatever its own class adds.
        QVERIFY(form.findChild<QSpinBox*>(QStringLiteral("seInterval")));

        // Each label's mnemonic reaches its edit.
        const QList<QPair<QString, const char*>> labels = {
            {QStringLiteral("&Serwer proxy:"), "edProxyServer"},
            {QStringLiteral("&Port:"), "edProxyPort"},
            {QStringLiteral("&Użytkownik:"), "edProxyUser"},
            {QStringLiteral("&Hasło:"), "edProxyPassword"},
        };
        // The labels are searched by their text, ampersand included, since text() returns the
        // mnemonic mark as well.
        const QList<QLabel*> all = form.findChildren<QLabel*>();
        for (const auto& [text, buddy] : labels) {
            const auto found =
                std::find_if(all.cbegin(), all.cend(), [&](const QLabel* label) { return label->text() == text; });
            // Has to come before the next line, which dereferences the iterator. On failure it
            // prints the label text that was not found.
            QVERIFY2(found != all.cend(), qPrintable(text));
            QCOMPARE((*found)->buddy(), edit(form, buddy));
        }

        // The proxy edits stay enabled with the proxy off.
        QVERIFY(!box(form, "cbEnableProxy")->isChecked());
        // A user can thus fill in the proxy before switching it on; okWritesTheTenKeysInOrder
        // types into these edits with the proxy off.
        for (const char* name : {"edProxyServer", "edProxyPort", "edProxyUser", "edProxyPassword"})
            QVERIFY2(edit(form, name)->isEnabled(), name);
    }

    void nothingTouchesTheBorder()
    {
        TfmConfigFrm form(install(QByteArray()), vault());
        // The window has to be on screen first: before that the layout may not have placed the
        // children, and isVisible() would be false for them, so the loop would skip them.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Leaves a margin of 4 pixels on each side. In a dialog of 317 by 276 the allowed area
        // starts at 4,4 and measures 309 by 268, so a child at x = 4 passes and one at x = 3
        // fails.
        const QRect inside = form.rect().adjusted(4, 4, -4, -4);
        // findChildren() goes down through all levels, so controls inside the group boxes are
        // measured too. Hidden children and those that are windows of their own take no room in
        // the dialog and are left out.
        for (const QWidget* child : form.findChildren<QWidget*>()) {
            if (!child->isVisible() || child->isWindow())
                continue;
            // A child's position is relative to its own parent. mapTo() turns it into dialog
            // coordinates, without which a control inside a group box would be compared with the
            // wrong origin.
            const QRect placed(child->mapTo(&form, QPoint(0, 0)), child->size());
            QVERIFY2(inside.contains(placed),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in a %6x%7 dialog")
                                    .arg(child->objectName(), QString::number(placed.x()), QString::number(placed.y()),
                                         QString::number(placed.width()), QString::number(placed.height()),
                                         QString::number(form.width()), QString::number(form.height()))));
        }
    }

    // Items that left the feed: the three keys fill " Przechowywanie: ", what the program reads
    // of it, and what OK writes back.
    void retentionKeys_data()
    {
        // keepDays() folds two keys into one number: with cbKeepItems=0 it is the stored number of
        // days, with 1 it is -1 and with 2 it is 0. The day count itself is not lost by that: the
        // "always" row reads -1 but still writes seKeepDays=7 back.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<int>("keepCap");
        QTest::addColumn<QString>("written"); // cbKeepItems seKeepDays seKeepCap after OK

        QTest::newRow("defaults") << QByteArray() << 30 << 1000 << "0 30 1000";
        QTest::newRow("for-days") << QByteArray("[config]\ncbKeepItems=0\nseKeepDays=7\nseKeepCap=50\n") << 7 << 50
                                  << "0 7 50";
        QTest::newRow("always") << QByteArray("[config]\ncbKeepItems=1\nseKeepDays=7\n") << -1 << 1000 << "1 7 1000";
        QTest::newRow("not-at-all") << QByteArray("[config]\ncbKeepItems=2\n") << 0 << 1000 << "2 30 1000";
        // Each key is corrected by itself: the unknown choice 9 becomes 0, 0 days become 1 and a
        // cap of 999999 becomes 20000. As the choice is now 0, keepDays() gives the corrected 1.
        QTest::newRow("out-of-range-values-come-into-range-and-keep-for-days")
            << QByteArray("[config]\ncbKeepItems=9\nseKeepDays=0\nseKeepCap=999999\n") << 1 << 20000 << "0 1 20000";
    }

    void retentionKeys()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, keepDays);
        QFETCH(int, keepCap);
        QFETCH(QString, written);

        const QString path = install(content);
        TfmConfigFrm form(path, vault());
        QCOMPARE(form.keepDays(), keepDays);
        QCOMPARE(form.keepCap(), keepCap);
        QCOMPARE(control<QGroupBox>(form, QStringLiteral("gbRetention"))->title(), QStringLiteral(" Przechowywanie: "));
        // The accessors above were checked before the dialog was ever shown, so the values come
        // from reading the file and not from opening the window. The closed window after the click
        // shows that OK went through.
        form.show();
        QTest::mouseClick(control<QPushButton>(form, QStringLiteral("btOK")), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(
            QStringList({storedValue(path, settings::key::cbKeepItems), storedValue(path, settings::key::seKeepDays),
                         storedValue(path, settings::key::seKeepCap)})
                .join(u' '),
            written);
    }

    void tabOrderFollowsTheDesign()
    {
        TfmConfigFrm form(install(QByteArray()), vault());
        const QStringList expected = {
            QStringLiteral("seInterval"),
            QStringLiteral("cbUpdates"),
            QStringLiteral("cbBalloon"),
            QStringLiteral("cbSyncAtStart"),
            QStringLiteral("edProxyServer"),
            QStringLiteral("edProxyUser"),
            QStringLiteral("edProxyPassword"),
            QStringLiteral("cbEnableProxy"),
            QStringLiteral("edProxyPort"),
            QStringLiteral("cbKeepItems"),
            QStringLiteral("seKeepDays"),
            QStringLiteral("seKeepCap"),
            QStringLiteral("cbAutorun"),
            QStringLiteral("cbCloseAction"),
            QStringLiteral("btCancel"),
            QStringLiteral("btOK"),
        };
        // Walks Qt's circular focus chain once, starting at the interval box. The do-while form is
        // needed because the start is also the end mark. If the chain holds too many stops, the
        // walk ends at 17 names, one more than the 16 expected, and the comparison fails with the
        // list printed.
        QStringList order;
        QWidget* widget = spin(form);
        do {
            // Widgets that Tab does not reach are passed over, and so are Qt's internal children,
            // whose names begin with "qt_". A Tab stop without a name would still be added, as an
            // empty entry, and make the comparison fail.
            if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().startsWith(QLatin1String("qt_")))
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != spin(form) && order.size() <= expected.size());
        QCOMPARE(order, expected);
    }

    void readsTheTenKeysWithAPlainOldPassword()
    {
        TfmConfigFrm form(install(TestFolders::readFile(fixture("old-plain-password.ini"))), vault());
        // The dollar sign marks a hexadecimal number: 5 * 16 + 10 = 90. The field shows it in
        // decimal.
        QCOMPARE(form.interval(), 90); // stored as $5A
        QCOMPARE(spinText(form)->text(), QStringLiteral("90"));
        QVERIFY(form.updatesOn());
        QVERIFY(!form.balloonOn());
        QVERIFY(form.autorunOn());
        QVERIFY(!form.closeActionHides());
        const ProxyValues proxy = form.proxy();
        QVERIFY(proxy.enabled);
        QCOMPARE(proxy.server, QStringLiteral("proxy.example.lan"));
        QCOMPARE(proxy.port, QStringLiteral("8080"));
        QCOMPARE(proxy.user, QStringLiteral("jan"));
        QCOMPARE(proxy.password, QStringLiteral("stare&hasło"));
        QCOMPARE(edit(form, "edProxyPassword")->text(), QStringLiteral("stare&hasło"));
        // A password stored as plain text is taken as it stands, without any message. Only
        // pressing OK turns it into protected text, as okStoresAnOldPlainPasswordProtected shows.
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    // A proxy password this user's key cannot open stays in the file until a new one is typed.
    void unreadableProxyPasswordKeptUntilReplaced_data()
    {
        QTest::addColumn<QString>("typed"); // empty: the field is left as it is
        QTest::newRow("ok-keeps-the-stored-text") << QString();
        QTest::newRow("typed-password-replaces-it") << QStringLiteral("nowe hasło");
    }

    void unreadableProxyPasswordKeptUntilReplaced()
    {
        QFETCH(QString, typed);
        // Seals the password with a different key file, so vault(), which the form gets, cannot
        // open it. This stands for a settings file that comes from another user.
        const PasswordVault otherVault(m_folders->root() + QStringLiteral("other.key"));
        const QString sealed = otherVault.protect(QStringLiteral("sekret"));
        QVERIFY(PasswordVault::isProtected(sealed));
        const QString path = install("[config]\r\nedProxyPassword=" + sealed.toUtf8() + "\r\n");
        TfmConfigFrm form(path, vault());
        QVERIFY(edit(form, "edProxyPassword")->text().isEmpty()); // what the user sees
        form.show();
        // setText() does not emit textEdited, so the form has to notice a replaced password
        // without relying on that signal.
        if (!typed.isEmpty())
            edit(form, "edProxyPassword")->setText(typed);
        QTest::mouseClick(control<QPushButton>(form, QStringLiteral("btOK")), Qt::LeftButton);
        QVERIFY(!form.isVisible());

        const QString stored = storedValue(path, settings::key::edProxyPassword);
        if (typed.isEmpty()) {
            // Compares with the very text that was installed. An empty field must not be taken as
            // "the user cleared the password", or a press of OK would destroy a secret that its
            // own key can still open.
            QCOMPARE(stored, sealed);
            QCOMPARE(otherVault.unprotect(stored), QStringLiteral("sekret"));
        } else {
            QCOMPARE(vault().unprotect(stored), typed);
        }
    }

    void readRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("balloon");
        QTest::addColumn<bool>("closeAction");

        // The empty array means no file at all here, not an empty one: readRules() then skips
        // install() and passes a path at which nothing exists.
        QTest::newRow("no-file-gives-every-default") << QByteArray() << 60 << QStringLiteral("0") << true << true;
        QTest::newRow("no-config-section-gives-every-default")
            << QByteArray("[Channels]\nChannelsListURL=x\n") << 60 << QStringLiteral("0") << true << true;
        // The bounds are 30 and 2000, so 5000 is shown as 2000 and, in the next rows, 10 and 0 as
        // 30. The file keeps its own number, as reading does not correct it.
        QTest::newRow("hand-edited-interval-above-range-shown-as-2000")
            << QByteArray("[config]\nseInterval=5000\n") << 2000 << QStringLiteral("0") << true << true;
        QTest::newRow("hand-edited-interval-below-range-shown-as-30")
            << QByteArray("[config]\nseInterval=10\n") << 30 << QStringLiteral("0") << true << true;
        QTest::newRow("interval-0-shown-as-30")
            << QByteArray("[config]\nseInterval=0\n") << 30 << QStringLiteral("0") << true << true;
        QTest::newRow("hexadecimal-interval-0x3C-reads-as-60")
            << QByteArray("[config]\nseInterval=0x3C\n") << 60 << QStringLiteral("0") << true << true;
        // An absent port gives the default "0", but a port key with an empty value stays empty.
        // The port is therefore held as text and not as a number.
        QTest::newRow("empty-port-value-stays-empty")
            << QByteArray("[config]\nedProxyPort=\n") << 60 << QString() << true << true;
        // A value that is not an integer falls back to that key's default, and only for that key:
        // cbCloseAction=0 in the same section is still read as false.
        QTest::newRow("balloon-yes-is-no-integer-so-default-true")
            << QByteArray("[config]\ncbBalloon=yes\ncbCloseAction=0\n") << 60 << QStringLiteral("0") << true << false;
    }

    void readRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, interval);
        QFETCH(QString, port);
        QFETCH(bool, balloon);
        QFETCH(bool, closeAction);

        const QString path = file.isEmpty() ? settingsPath() : install(file);
        TfmConfigFrm form(path, vault());
        QCOMPARE(form.interval(), interval);
        QCOMPARE(spinText(form)->text(), QString::number(interval));
        QCOMPARE(form.proxy().port, port);
        QCOMPARE(form.balloonOn(), balloon);
        QCOMPARE(form.closeActionHides(), closeAction);
        // None of the rows sets cbUpdates or cbEnableProxy, so these two checks fix their default
        // as off.
        QVERIFY(!form.updatesOn());
        QVERIFY(!form.proxy().enabled);
        // In the first row no file may have been created. In the others the bytes have to be the
        // same as before, even where the shown interval was brought into range.
        QVERIFY(!QFile::exists(settingsPath()) ||
                TestFolders::readFile(settingsPath()) == file); // reading writes nothing
    }

    void storedAutorunRunsTheClickReaction_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("reactions");
        QTest::newRow("stored-true-registers-again") << QByteArray("[config]\ncbAutorun=1\n") << 1;
        QTest::newRow("stored-false-leaves-the-entry-alone") << QByteArray("[config]\ncbAutorun=0\n") << 0;
    }

    void storedAutorunRunsTheClickReaction()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, reactions);
        TfmConfigFrm form(install(file), vault());
        // A spy can only be connected once the form exists, so it counts what
        // reactToStoredAutorun() sends, not anything from the constructor. The same goes for any
        // other listener, which has to be connected before that call.
        QSignalSpy clicked(&form, &TfmConfigFrm::autorunClicked);
        form.reactToStoredAutorun();
        QCOMPARE(clicked.count(), reactions);
        // The first signal's first argument. For a stored false no signal is sent at all, which
        // differs from one carrying false.
        if (reactions)
            QCOMPARE(clicked.first().first().toBool(), true);
    }

    // How the interval field answers what the user does, and what OK then takes.
    void intervalRule_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");  // typed one by one at the end of start
        QTest::addColumn<QString>("paste"); // or the whole text put in at once (null: none)
        QTest::addColumn<QString>("shown"); // the field's text right after, while still editing
        QTest::addColumn<int>("written");   // what OK writes

        // A null string, as distinct from an empty one. Null in the paste column means that the
        // keys are typed instead; an empty paste means that the field is cleared.
        const QString none;
        // A value below 30 has to stand while the user is typing, or 45 could never be entered:
        // its first digit, 4, is already too small. The range is applied only when the edit ends,
        // so 5 shows as 5 and is then written as 30.
        QTest::newRow("typed-5-into-empty-field-stands-while-editing-and-gives-30") << ""
                                                                                    << "5" << none << "5" << 30;
        QTest::newRow("typed-30-digit-by-digit-gives-30") << ""
                                                          << "30" << none << "30" << 30;
        QTest::newRow("typed-45-digit-by-digit-gives-45") << ""
                                                          << "45" << none << "45" << 45;
        QTest::newRow("pasted-10-stands-while-editing-and-gives-30") << "60"
                                                                     << ""
                                                                     << "10"
                                                                     << "10" << 30;
        QTest::newRow("pasted-45-stays") << "60"
                                         << ""
                                         << "45"
                                         << "45" << 45;
        QTest::newRow("pasted-2001-stands-while-editing-and-gives-2000") << "60"
                                                                         << ""
                                                                         << "2001"
                                                                         << "2001" << 2000;
        QTest::newRow("pasted-2000-stays") << "60"
                                           << ""
                                           << "2000"
                                           << "2000" << 2000;
        QTest::newRow("typed-5000-into-empty-field-gives-2000") << ""
                                                                << "5000" << none << "5000" << 2000;
        QTest::newRow("negative-stands-while-editing-and-gives-30") << "60"
                                                                    << ""
                                                                    << "-5"
                                                                    << "-5" << 30;
        QTest::newRow("plus-sign-accepted") << "60"
                                            << ""
                                            << "+90"
                                            << "+90" << 90;
        QTest::newRow("empty-field-counts-as-30") << "60"
                                                  << ""
                                                  << ""
                                                  << "" << 30;
        // Text that may be on its way to a number, such as "-" or "60.", is let in but counts as
        // the lower bound when confirmed. Note that "60." gives 30 and not 60.
        QTest::newRow("sign-alone-counts-as-30") << ""
                                                 << "-" << none << "-" << 30;
        QTest::newRow("decimal-separator-accepted-and-counts-as-30") << "60"
                                                                     << "." << none << "60." << 30;
        QTest::newRow("typed-letter-refused") << "60"
                                              << "a" << none << "60" << 60;
        QTest::newRow("typed-space-refused") << "45"
                                             << " " << none << "45" << 45;
        // One bad character refuses the whole insertion: the digits 4 and 5 are not picked out,
        // and the previous 60 comes back.
        QTest::newRow("pasted-letters-refused") << "60"
                                                << ""
                                                << "4a5"
                                                << "60" << 60;
        QTest::newRow("typed-digit-after-60-gives-605") << "60"
                                                        << "5" << none << "605" << 605;
    }

    void intervalRule()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, paste);
        QFETCH(QString, shown);
        QFETCH(int, written);

        TfmConfigFrm form(install(QByteArray()), vault());
        QSignalSpy applied(&form, &TfmConfigFrm::settingsApplied);
        form.show();
        QLineEdit* text = spinText(form);
        spin(form)->setFocus();
        // Brings the field to its starting text by replacing whatever it shows when opened.
        // insert() runs the edit's validator, as a real paste does, and leaves the cursor at the
        // end, where the typed keys are then added.
        text->selectAll();
        if (start.isEmpty())
            text->del();
        else
            text->insert(start);
        QCOMPARE(text->text(), start);

        // Tests for null and not for empty, as the row that clears the field has an empty but
        // non-null paste.
        if (!paste.isNull()) {
            text->selectAll();
            if (paste.isEmpty())
                text->del();
            else
                text->insert(paste);
        } else {
            QTest::keyClicks(spin(form), keys);
        }
        QCOMPARE(text->text(), shown);

        // Enter in the field confirms the dialog.
        QTest::keyClick(spin(form), Qt::Key_Return);
        QCOMPARE(applied.count(), 1);
        QVERIFY(!form.isVisible());
        // After Enter the file, the accessor and the visible text all have to agree on the
        // corrected number. For the pasted 2001 that is 2000 in each of the three, though the
        // field showed 2001 until then.
        QCOMPARE(storedValue(settingsPath(), settings::key::seInterval), QString::number(written));
        QCOMPARE(form.interval(), written);
        QCOMPARE(text->text(), QString::number(written));
    }

    void intervalInRangeOnFocusLossAndArrows_data()
    {
        QTest::addColumn<QString>("paste");
        QTest::addColumn<int>("key"); // 0: the focus moves away
        QTest::addColumn<QString>("shown");

        // Leaving the field applies the same range as OK, but only to the control. The arrow keys
        // stop at 30 and 2000 and do not wrap round.
        QTest::newRow("focus-loss-brings-2001-to-2000") << "2001" << 0 << "2000";
        QTest::newRow("focus-loss-turns-empty-into-30") << "" << 0 << "30";
        QTest::newRow("focus-loss-brings-5-to-30") << "5" << 0 << "30";
        QTest::newRow("up-steps-by-one") << "45" << int(Qt::Key_Up) << "46";
        QTest::newRow("down-steps-by-one") << "45" << int(Qt::Key_Down) << "44";
        QTest::newRow("down-stops-at-30") << "30" << int(Qt::Key_Down) << "30";
        QTest::newRow("up-stops-at-2000") << "2000" << int(Qt::Key_Up) << "2000";
    }

    void intervalInRangeOnFocusLossAndArrows()
    {
        QFETCH(QString, paste);
        QFETCH(int, key);
        QFETCH(QString, shown);

        TfmConfigFrm form(install(QByteArray()), vault());
        form.show();
        form.activateWindow();
        // A widget gets and loses focus only in an active window. Without this wait the move to
        // another edit might send no focus-out event, and the correction under test would not run.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QLineEdit* text = spinText(form);
        spin(form)->setFocus();
        text->selectAll();
        if (paste.isEmpty())
            text->del();
        else
            text->insert(paste);
        if (key) {
            QTest::keyClick(spin(form), Qt::Key(key));
        } else {
            edit(form, "edProxyServer")->setFocus();
            // Polls until the focus has really moved, as the window system may take a moment.
            QTRY_VERIFY(!spin(form)->hasFocus());
        }
        QCOMPARE(text->text(), shown);
        QCOMPARE(form.interval(), shown.toInt());
        // The installed file had zero bytes and still has: a value corrected in the field is not
        // saved until OK.
        QCOMPARE(TestFolders::readFile(settingsPath()), QByteArray()); // nothing written before OK
    }

    void portRule_data()
    {
        QTest::addColumn<bool>("proxyOn");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("refused");

        // With the proxy on, the port has to be an integer, decimal or hexadecimal: "$50" reads as
        // 80 and passes. Its range is not tested, so "-1" passes too. With the proxy off any text
        // goes through, an empty one included.
        QTest::newRow("proxy-on-port-80a-refused") << true << "80a" << true;
        QTest::newRow("proxy-on-empty-port-refused") << true << "" << true;
        QTest::newRow("proxy-on-decimal-port-refused") << true << "80.5" << true;
        QTest::newRow("proxy-on-port-8080-accepted") << true << "8080" << false;
        QTest::newRow("proxy-on-hexadecimal-port-accepted") << true << "$50" << false;
        QTest::newRow("proxy-on-port-range-never-tested") << true << "-1" << false;
        QTest::newRow("proxy-off-port-80a-written-as-typed") << false << "80a" << false;
        QTest::newRow("proxy-off-empty-port-written-empty") << false << "" << false;
    }

    void portRule()
    {
        QFETCH(bool, proxyOn);
        QFETCH(QString, port);
        QFETCH(bool, refused);

        TfmConfigFrm form(install(QByteArray()), vault());
        QSignalSpy applied(&form, &TfmConfigFrm::settingsApplied);
        form.show();
        box(form, "cbEnableProxy")->setChecked(proxyOn);
        replaceText(edit(form, "edProxyPort"), port);
        QTest::mouseClick(control<QPushButton>(form, QStringLiteral("btOK")), Qt::LeftButton);

        if (refused) {
            // A refused port gives exactly one message, leaves the dialog open and sends no
            // settingsApplied. The file still has zero bytes, so the check has to come before the
            // first key is written.
            QCOMPARE(MessageBox::shownTexts(), QStringList{portMessage});
            QVERIFY(form.isVisible());
            QCOMPARE(applied.count(), 0);
            QCOMPARE(TestFolders::readFile(settingsPath()), QByteArray()); // nothing written
        } else {
            QVERIFY(MessageBox::shownTexts().isEmpty());
            QVERIFY(!form.isVisible());
            QCOMPARE(applied.count(), 1);
            // The port is stored as typed, not converted: "$50" stays "$50" in the file.
            QCOMPARE(storedValue(settingsPath(), settings::key::edProxyPort), port);
            QCOMPARE(storedValue(settingsPath(), settings::key::cbEnableProxy), proxyOn ? "1" : "0");
        }
    }

    void okWritesTheTenKeysInOrder()
    {
        const QString path = install(TestFolders::readFile(fixture("before-ok.ini")));
        TfmConfigFrm form(path, vault());
        QSignalSpy applied(&form, &TfmConfigFrm::settingsApplied);
        QSignalSpy finished(&form, &QDialog::finished);
        // open() returns at once, unlike exec(), so the test can go on to work the controls and
        // the spy can catch finished.
        form.open();

        QLineEdit* interval = spinText(form);
        spin(form)->setFocus();
        interval->selectAll();
        QTest::keyClick(interval, Qt::Key_Delete);
        // Above the range on purpose: the live value checked at the end is 2000, since OK corrects
        // the number before it is taken.
        QTest::keyClicks(spin(form), QStringLiteral("5000"));
        // Each click toggles its box. For the values checked at the end, the starting fixture has
        // to give updates off and the balloon and close action on.
        QTest::mouseClick(box(form, "cbUpdates"), Qt::LeftButton);
        QTest::mouseClick(box(form, "cbBalloon"), Qt::LeftButton);
        QTest::mouseClick(box(form, "cbCloseAction"), Qt::LeftButton);
        replaceText(edit(form, "edProxyServer"), QStringLiteral("proxy.example.lan"));
        replaceText(edit(form, "edProxyPort"), QStringLiteral("80a")); // proxy off: not checked
        replaceText(edit(form, "edProxyUser"), QStringLiteral("jan"));
        replaceText(edit(form, "edProxyPassword"), QStringLiteral("tajne hasło"));
        QTest::keyClick(edit(form, "edProxyPassword"), Qt::Key_Enter);

        // One press of Enter has to apply the settings once and close the dialog once. A handler
        // in the edit as well as one in the dialog would show up here as a count of 2.
        QCOMPARE(applied.count(), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QVERIFY(MessageBox::shownTexts().isEmpty());

        // The password goes to the file only protected, and comes back as typed.
        const QString stored = storedValue(path, settings::key::edProxyPassword);
        QVERIFY(PasswordVault::isProtected(stored));
        QVERIFY(!stored.contains(QStringLiteral("tajne")));
        QCOMPARE(vault().unprotect(stored), QStringLiteral("tajne hasło"));

        QByteArray bytes = TestFolders::readFile(path);
        // The protected text is known only at run time, so a fixed marker takes its place before
        // the comparison with the expected file. Everything else is compared as a whole, which
        // also covers the order of the keys and the lines that OK must leave alone.
        bytes.replace(stored.toUtf8(), "<protected>");
        QCOMPARE(QString::fromUtf8(bytes), QString::fromUtf8(TestFolders::readFile(fixture("after-ok.ini"))));

        // The live values the rest of the program reads.
        QCOMPARE(form.interval(), 2000);
        QVERIFY(form.updatesOn());
        QVERIFY(!form.balloonOn());
        QVERIFY(!form.closeActionHides());
        QCOMPARE(form.proxy().password, QStringLiteral("tajne hasło"));
    }

    void okStoresAnOldPlainPasswordProtected()
    {
        const QByteArray original = TestFolders::readFile(fixture("old-plain-password.ini"));
        const QString path = install(original);
        TfmConfigFrm form(path, vault());
        form.show();
        QTest::mouseClick(control<QPushButton>(form, QStringLiteral("btOK")), Qt::LeftButton);
        QVERIFY(!form.isVisible());

        const QString stored = storedValue(path, settings::key::edProxyPassword);
        QVERIFY(PasswordVault::isProtected(stored));
        QCOMPARE(vault().unprotect(stored), QStringLiteral("stare&hasło"));
        // Every key is replaced in place; only the password and the hexadecimal interval change form.
        QByteArray expected = original;
        // The expected file is made from the original by replacing single lines. A pattern that
        // does not occur is silently left out by replace(), so the fixture has to contain each of
        // these lines in exactly this form.
        expected.replace("seInterval=$5A", "seInterval=90");
        expected.replace(QStringLiteral("edProxyPassword=stare&hasło").toUtf8(),
                         QStringLiteral("edProxyPassword=%1").arg(stored).toUtf8());
        // Keys the file did not have go to the end of their section.
        expected.replace("cbDontShow=1\n", "cbDontShow=1\ncbKeepItems=0\nseKeepDays=30\nseKeepCap=1000\n");
        // cbSyncAtStart is not among the added keys, because that box is written only once it has
        // been used and this test does not click it.
        QCOMPARE(TestFolders::readFile(path), expected);
    }

    // "Synchronizuj przy starcie" reads its key (absent: off) and is written only once used, so
    // a file that never had it keeps its bytes while it stays off; Cancel takes a tick back.
    void syncAtStart_data()
    {
        // The columns say what the file holds, whether the box starts ticked, whether it is
        // clicked, whether Cancel ends the dialog, and which line must be there afterwards. An
        // empty last column means that the key must not occur at all.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("click");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QByteArray>("after");
        const QByteArray plain = "[config]\r\ncbUpdates=0\r\n";
        QTest::newRow("absent-stays-absent") << plain << false << false << false << QByteArray();
        QTest::newRow("ticked-is-written") << plain << false << true << false << QByteArray("cbSyncAtStart=1");
        // Once the key is in the file, switching the box off writes 0 and does not remove the
        // line. An absent key and a stored 0 both read as off, but only the absent one is left
        // absent.
        QTest::newRow("unticked-after-use-is-written")
            << QByteArray("[config]\r\ncbSyncAtStart=1\r\n") << true << true << false << QByteArray("cbSyncAtStart=0");
        QTest::newRow("kept-on") << QByteArray("[config]\r\ncbSyncAtStart=1\r\n") << true << false << false
                                 << QByteArray("cbSyncAtStart=1");
        QTest::newRow("cancel-takes-the-tick-back") << plain << false << true << true << QByteArray();
    }

    void syncAtStart()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, shown);
        QFETCH(bool, click);
        QFETCH(bool, cancel);
        QFETCH(QByteArray, after);
        const QString path = install(before);
        TfmConfigFrm form(path, vault());
        QCOMPARE(box(form, "cbSyncAtStart")->text(), QStringLiteral("Synchronizuj przy starcie"));
        QCOMPARE(form.syncAtStartOn(), shown);
        form.open();
        if (click)
            QTest::mouseClick(box(form, "cbSyncAtStart"), Qt::LeftButton);
        QTest::mouseClick(form.findChild<QPushButton*>(cancel ? "btCancel" : "btOK"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        const QByteArray written = TestFolders::readFile(path);
        if (after.isEmpty())
            QVERIFY2(!written.contains("cbSyncAtStart="), written.constData());
        else
            QVERIFY2(written.contains(after + "\r\n"), written.constData());
        // For OK, "shown != click" is the toggled state: ticked and clicked gives off, ticked and
        // not clicked stays on. After Cancel the click does not count and the starting state is
        // back.
        QCOMPARE(form.syncAtStartOn(), cancel ? shown : shown != click);
    }

    void cancelRestoresTheControlsAndWritesNothing()
    {
        const QByteArray original = TestFolders::readFile(fixture("old-plain-password.ini"));
        const QString path = install(original);
        TfmConfigFrm form(path, vault());
        QSignalSpy applied(&form, &TfmConfigFrm::settingsApplied);
        QSignalSpy autorun(&form, &TfmConfigFrm::autorunClicked);

        // Both ways of cancelling run on the same form, first the button and then Escape. The
        // second round thus also shows that a cancelled dialog can be opened and edited again from
        // its restored values.
        for (const bool byEscape : {false, true}) {
            form.show();
            spin(form)->setFocus();
            spinText(form)->selectAll();
            spinText(form)->insert(QStringLiteral("120"));
            QTest::mouseClick(box(form, "cbUpdates"), Qt::LeftButton);
            QTest::mouseClick(box(form, "cbBalloon"), Qt::LeftButton);
            QTest::mouseClick(box(form, "cbCloseAction"), Qt::LeftButton);
            QTest::mouseClick(box(form, "cbEnableProxy"), Qt::LeftButton);
            replaceText(edit(form, "edProxyServer"), QStringLiteral("inny.example.lan"));
            replaceText(edit(form, "edProxyPort"), QStringLiteral("3128"));
            replaceText(edit(form, "edProxyUser"), QStringLiteral("ewa"));
            replaceText(edit(form, "edProxyPassword"), QStringLiteral("nowe"));
            if (byEscape)
                QTest::keyClick(edit(form, "edProxyUser"), Qt::Key_Escape);
            else
                QTest::mouseClick(control<QPushButton>(form, QStringLiteral("btCancel")), Qt::LeftButton);

            QVERIFY(!form.isVisible());
            // The accessors read the restored controls, so a control that Cancel forgot would
            // leave its edited value visible to the rest of the program.
            QCOMPARE(form.result(), int(QDialog::Rejected));
            QCOMPARE(form.interval(), 90);
            QCOMPARE(spinText(form)->text(), QStringLiteral("90"));
            QVERIFY(form.updatesOn());
            QVERIFY(!form.balloonOn());
            QVERIFY(!form.closeActionHides());
            const ProxyValues proxy = form.proxy();
            QVERIFY(proxy.enabled);
            QCOMPARE(proxy.server, QStringLiteral("proxy.example.lan"));
            QCOMPARE(proxy.port, QStringLiteral("8080"));
            QCOMPARE(proxy.user, QStringLiteral("jan"));
            QCOMPARE(proxy.password, QStringLiteral("stare&hasło"));
        }
        QCOMPARE(applied.count(), 0);
        // The autorun box is not clicked in this test, so a signal here could only come from the
        // restoring itself, which must not look like a click.
        QCOMPARE(autorun.count(), 0);
        QCOMPARE(TestFolders::readFile(path), original);
    }

    void cancelKeepsWhatAnEarlierOkWrote()
    {
        const QString path = install(QByteArray());
        TfmConfigFrm form(path, vault());
        form.show();
        QTest::mouseClick(box(form, "cbUpdates"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(form, QStringLiteral("btOK")), Qt::LeftButton);
        QVERIFY(form.updatesOn());

        form.show();
        QTest::mouseClick(box(form, "cbUpdates"), Qt::LeftButton);
        // The accessor follows the box at once, before OK or Cancel. That is why Cancel has to put
        // the box back and cannot just close the window.
        QVERIFY(!form.updatesOn());
        QTest::mouseClick(control<QPushButton>(form, QStringLiteral("btCancel")), Qt::LeftButton);
        QVERIFY(form.updatesOn()); // back to what the dialog showed when opened again
        // The state to return to is taken each time the dialog opens. Updates were off when the
        // form was built and on after the first OK; going back to the values from construction
        // would give off here while the file says 1.
        QCOMPARE(storedValue(path, settings::key::cbUpdates), QStringLiteral("1"));
    }

    void autorunClickActsAtOnceAndCancelKeepsTheFile()
    {
        const QString path = install(QByteArray("[config]\ncbAutorun=0\n"));
        TfmConfigFrm form(path, vault());
        QSignalSpy autorun(&form, &TfmConfigFrm::autorunClicked);
        form.show();
        QTest::mouseClick(box(form, "cbAutorun"), Qt::LeftButton);
        // The signal comes with the click itself and does not wait for OK. Cancel therefore cannot
        // undo it, and this box is the exception to restoring the controls.
        QCOMPARE(autorun.count(), 1);
        QCOMPARE(autorun.first().first().toBool(), true);
        QTest::mouseClick(control<QPushButton>(form, QStringLiteral("btCancel")), Qt::LeftButton);

        // The entry was registered by the click: the box keeps showing it, the file keeps its old value.
        QVERIFY(form.autorunOn());
        QCOMPARE(storedValue(path, settings::key::cbAutorun), QStringLiteral("0"));

        form.show();
        QTest::mouseClick(box(form, "cbAutorun"), Qt::LeftButton);
        QCOMPARE(autorun.count(), 2);
        QCOMPARE(autorun.last().first().toBool(), false);
        // The click before has switched the box off, so this is a real change of state. It would
        // emit toggled but not clicked, and the count has to stay at 2: a handler tied to toggled
        // would also run whenever the form fills its own controls.
        box(form, "cbAutorun")->setChecked(true); // filling a control by code is no click
        QCOMPARE(autorun.count(), 2);
    }

    void enterAnywhereConfirms_data()
    {
        QTest::addColumn<QString>("focus");
        // Includes check boxes and even btCancel. In an ordinary QDialog, Return on a focused
        // auto-default button presses that button, so without special handling Enter on Cancel
        // would reject the dialog.
        for (const char* name : {"edProxyServer", "edProxyPort", "edProxyUser", "edProxyPassword", "cbUpdates",
                                 "cbEnableProxy", "cbCloseAction", "btCancel"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void enterAnywhereConfirms()
    {
        QFETCH(QString, focus);
        TfmConfigFrm form(install(QByteArray()), vault());
        QSignalSpy applied(&form, &TfmConfigFrm::settingsApplied);
        form.show();
        auto* target = control<QWidget>(form, focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(applied.count(), 1);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The file was empty, so the default interval of 60 in it proves that a full OK was
        // carried out and not just a closing of the window.
        QCOMPARE(storedValue(settingsPath(), settings::key::seInterval), QStringLiteral("60"));
    }

    void failedWriteShowsTheInternalErrorAndStaysOpen_data()
    {
        QTest::addColumn<bool>("missingFolder");
        QTest::addColumn<QStringList>("writtenKeys"); // in the file after the failure

        QTest::newRow("settings-file-in-a-missing-folder") << true << QStringList();
        QStringList nine;
        // The keys before the failing one.
        for (const settings::Key* key : settings::dialogOkOrder) {
            // Compares addresses, so the order list has to point at the same key objects as
            // settings::key and not at copies. If a key is added before the password in that list,
            // it joins the expected ones by itself.
            if (key == &settings::key::edProxyPassword)
                break;
            nine << key->keyName();
        }
        QTest::newRow("password-cannot-be-protected-after-nine-keys") << false << nine;
    }

    void failedWriteShowsTheInternalErrorAndStaysOpen()
    {
        QFETCH(bool, missingFolder);
        QFETCH(QStringList, writtenKeys);

        const QString path = missingFolder ? m_folders->root() + QStringLiteral("missing/config.ini")
                                           : install(QByteArray("[config]\n"));
        // A key file under a plain file can never be made, so the password cannot be protected.
        QVERIFY(TestFolders::writeFile(m_folders->root() + QStringLiteral("not-a-folder"), "x"));
        // Sealing fails only when there is a password to seal, which is why the test types one
        // below. The keys before it have been written by then.
        const PasswordVault broken(m_folders->root() + QStringLiteral("not-a-folder/password.key"));

        TfmConfigFrm form(path, missingFolder ? vault() : broken);
        QSignalSpy applied(&form, &TfmConfigFrm::settingsApplied);
        form.show();
        replaceText(edit(form, "edProxyPassword"), QStringLiteral("tajne"));
        QTest::mouseClick(control<QPushButton>(form, QStringLiteral("btOK")), Qt::LeftButton);

        QCOMPARE(MessageBox::shownTexts().size(), 1);
        const QString text = MessageBox::shownTexts().first();
        QVERIFY2(text.startsWith(internalErrorPrefix) && text.endsWith(internalErrorSuffix), qPrintable(text));
        // Longer than both fixed parts together means that there is some text between them.
        QVERIFY2(text.size() > internalErrorPrefix.size() + internalErrorSuffix.size(), "the reason is given");
        QCOMPARE(MessageBox::shownCaptions().first(), QStringLiteral("Informacja:"));
        // The reason is shown on screen, so the password that could not be stored must not be part
        // of it.
        QVERIFY(!text.contains(QStringLiteral("tajne")));
        QVERIFY(form.isVisible());
        QCOMPARE(applied.count(), 0);

        QStringList found;
        // Lists the keys that are really in the file, in the order OK writes them. The ones before
        // the failure stay and are not rolled back, and the password and whatever follows it are
        // absent. settingsApplied is still not sent.
        for (const settings::Key* key : settings::dialogOkOrder) {
            if (storedValue(path, *key) != QStringLiteral("<missing>"))
                found << key->keyName();
        }
        QCOMPARE(found, writtenKeys);
        // The typed password is kept in the open dialog, so the user can try again without
        // entering it anew.
        QCOMPARE(form.proxy().password, QStringLiteral("tajne"));

        // The dialog still works: a custom handler gets the reason alone.
        QString reason;
        // With a handler set, the second failure goes there and no further message box appears, so
        // the count stays at 1. The handler gets the bare reason, which the first message held
        // between its fixed prefix and suffix.
        form.setErrorHandler([&](const QString& message) { reason = message; });
        QTest::keyClick(edit(form, "edProxyUser"), Qt::Key_Return);
        QVERIFY(!reason.isEmpty());
        QVERIFY(text.contains(reason));
        QCOMPARE(MessageBox::shownTexts().size(), 1);
    }
};

// Supplies main() with the application object that widgets need. As the class with Q_OBJECT is
// declared in a .cpp file, its generated moc code has to be included after it, or the program
// would not link.
QTEST_MAIN(TstConfigFrm)
#include "tst_configfrm.moc"

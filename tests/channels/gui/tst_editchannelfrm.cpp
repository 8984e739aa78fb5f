#include "ChannelTree.h"
#include "DesktopLook.h"
#include "PasswordVault.h"
#include "TfmEditChannelFrm.h"
#include "TreeFile.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// A tip's text as the user reads it: Qt shows a tip as rich text.
QString shownTip(const QString& tip)
{
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// A fixed locale, passed to each form, so that expected texts such as "5.03.2024 14:07:09" do not
// depend on the settings of the machine running the tests.
const QLocale polish(QLocale::Polish, QLocale::Poland);

// Nearly every field holds a recognisable value, so a field that is lost or swapped shows up in
// differences(). The tests call it again whenever they need the expected state, since each call
// returns a fresh copy.
TtvChannel sampleRecord()
{
    TtvChannel c;
    // The ampersands here and in the password would be altered by a control that treated its text
    // as markup or as a mnemonic.
    c.url = QStringLiteral("http://example.com/feed.xml?a=1&b=2");
    c.link = QStringLiteral("https://example.com/news/");
    c.image = QStringLiteral("archive.jpg");
    c.enabled = true;
    // A non-breaking space and a CR LF: an untouched description must come back as it was.
    c.description = QStringLiteral("Wiadomości\u00A0dnia\r\nDruga linia");
    c.username = QStringLiteral("jan");
    c.password = QStringLiteral("stare&hasło");
    // A one-digit day and month show which of the two the regional format pads with a zero.
    c.lastupdate = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    c.copyright = QStringLiteral("(c) Gazeta Codzienna 2024");
    c.lastbuild = QStringLiteral("Tue, 05 Mar 2024 12:00:00 GMT");
    c.alerts = false;
    c.GUID = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    return c;
}

// The names of the fields that differ, so a failure says what changed.
QString differences(const TtvChannel& a, const TtvChannel& b)
{
    QStringList names;
    const auto check = [&](bool same, const char* name) {
        if (!same)
            names << QLatin1String(name);
    };
    check(a.url == b.url, "url");
    check(a.link == b.link, "link");
    check(a.image == b.image, "image");
    check(a.enabled == b.enabled, "enabled");
    check(a.description == b.description, "description");
    check(a.username == b.username, "username");
    check(a.password == b.password, "password");
    check(a.lastupdate == b.lastupdate, "lastupdate");
    check(a.copyright == b.copyright, "copyright");
    check(a.lastbuild == b.lastbuild, "lastbuild");
    check(a.alerts == b.alerts, "alerts");
    check(a.GUID == b.GUID, "GUID");
    check(a.updateInterval == b.updateInterval, "updateInterval");
    check(a.keepDays == b.keepDays, "keepDays");
    check(a.keepCap == b.keepCap, "keepCap");
    return names.join(u' ');
}

// Types text as key presses carrying the characters (QTest::keyClicks drops non-Latin-1 ones).
void type(QWidget* widget, const QString& text)
{
    // Key_unknown matches no shortcut or editing key, so the control just inserts the text the
    // event carries. Characters outside the basic plane would arrive as two separate halves.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TstEditChannelFrm : public QObject
{
    Q_OBJECT

    template <typename T> T* control(TfmEditChannelFrm& form, const char* name)
    {
        // Searches all descendants by both type and object name and gives null if either does not
        // match. cancelChangesNothing() relies on this to tell a button from a text field.
        return form.findChild<T*>(QLatin1String(name));
    }

    // Runs edit() and, inside its modal loop, whileOpen. Empty when whileOpen left the dialog
    // open (it is then closed with Cancel so the test goes on).
    std::optional<bool> editWhileOpen(TfmEditChannelFrm& form, ChannelNode& node,
                                      const std::function<void()>& whileOpen)
    {
        // Keeps a dialog that had to be closed by force apart from one the test cancelled, as
        // edit() returns false for both.
        bool leftOpen = false;
        // Queued before edit() is called, so it fires once the dialog's own event loop is running.
        // It refers to locals of this function, which stay alive because edit() does not return
        // until the dialog has closed.
        QTimer::singleShot(0, &form, [&] {
            whileOpen();
            // Without this a dialog that ignored the test's input would keep edit() from ever
            // returning and hang the run.
            if (form.isVisible()) {
                leftOpen = true;
                form.reject();
            }
        });
        // Blocks until the dialog closes. The result is true for OK and false for any way of
        // cancelling.
        const bool accepted = form.edit(node);
        if (leftOpen)
            return std::nullopt;
        return accepted;
    }

    void replaceText(QWidget* widget, const QString& text)
    {
        // Selecting everything lets the first typed character replace the old text. Key events are
        // used instead of setText() so that the control sees the change as the user's own edit.
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            line->setFocus();
            line->selectAll();
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
            memo->setFocus();
            memo->selectAll();
        }
        // With nothing to type, no key would replace the selection, so the old text has to be
        // deleted explicitly.
        if (text.isEmpty())
            QTest::keyClick(widget, Qt::Key_Delete);
        type(widget, text);
    }

private slots:
    void controlsStandAsDesigned()
    {
        TfmEditChannelFrm form(nullptr, polish);
        QCOMPARE(form.windowTitle(), QStringLiteral("Właściwości kanału:"));
        QVERIFY(form.isModal());
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.width() >= 322 && form.height() >= 442);
        QCOMPARE(form.palette().color(QPalette::Window), QColor(242, 243, 245));

        QCOMPARE(control<QCheckBox>(form, "cbEnabled")->text(), QStringLiteral("&Aktualizuj automatycznie"));
        QCOMPARE(control<QCheckBox>(form, "cbBalloonAlerts")->text(),
                 QStringLiteral("Po synchronizacji informuj o nowych wiadomościach"));
        QCOMPARE(control<QGroupBox>(form, "gbAuthorization")->title(), QStringLiteral("Uwierzytelnianie: "));
        QCOMPARE(control<QLineEdit>(form, "edPassword")->echoMode(), QLineEdit::Password);
        QVERIFY(control<QLineEdit>(form, "lbCopyRight")->isReadOnly());
        QVERIFY(!control<QLabel>(form, "lbLastBuild")->isVisibleTo(&form));
        QVERIFY(control<QLabel>(form, "lbLastUpdate")->alignment() & Qt::AlignRight);

        // Captions and the controls their mnemonics reach.
        const QList<QPair<QString, const char*>> captions = {
            {QStringLiteral("&Nazwa:"), "edName"},         {QStringLiteral("Adres &URL:"), "edURL"},
            {QStringLiteral("&Opis:"), "mmDescription"},   {QStringLiteral("&Nazwa użytkownika:"), "edUserName"},
            {QStringLiteral("Hasło:"), "edPassword"},      {QStringLiteral("Link:"), nullptr},
            {QStringLiteral("Prawa autorskie:"), nullptr}, {QStringLiteral("Data ostatniej synchronizacji:"), nullptr},
        };
        const QList<QLabel*> labels = form.findChildren<QLabel*>();
        for (const auto& [text, buddy] : captions) {
            const auto found =
                std::find_if(labels.begin(), labels.end(), [&](QLabel* label) { return label->text() == text; });
            QVERIFY2(found != labels.end(), qPrintable(text));
            if (buddy)
                QCOMPARE((*found)->buddy()->objectName(), QLatin1String(buddy));
        }

        auto* btOK = control<QPushButton>(form, "btOK");
        auto* btCancel = control<QPushButton>(form, "btCancel");
        QCOMPARE(btOK->text(), QStringLiteral("&OK"));
        QCOMPARE(btCancel->text(), QStringLiteral("&Anuluj"));
        QCOMPARE(btOK->size(), QSize(80, 40));
        QCOMPARE(btCancel->size(), QSize(80, 40));
        QVERIFY(btOK->isFlat() && !btOK->icon().isNull() && !btCancel->icon().isNull());
        QVERIFY(btCancel->geometry().right() < btOK->geometry().left());
        QVERIFY(btOK->geometry().right() > form.width() - 20);
        QVERIFY(btOK->geometry().bottom() > form.height() - 20);

        // The Tab chain, from the name down to the copyright text.
        QStringList chain;
        QWidget* widget = control<QWidget>(form, "edName");
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&form) && widget->isEnabled())
                chain << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != control<QWidget>(form, "edName") && chain.size() < 20);
        QCOMPARE(chain, QStringList({"edName", "edURL", "cbEnabled", "cbBalloonAlerts", "rbIntervalDefault",
                                     "rbIntervalOwn", "cbKeepItems", "seKeepCap", "qt_spinbox_lineedit",
                                     "mmDescription", "edUserName", "edPassword", "lbCopyRight"}));
    }

    // A dark desktop at 16 points: the link reads in the palette's link colour (navy on dark grey
    // did not), the dialog's background and labels are the palette's, and no field is cut.
    void followsADarkPaletteAndALargeFont()
    {
        const DesktopLook look(darkPalette(), 16);
        ChannelTree tree;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(sampleRecord()));
        TfmEditChannelFrm form(nullptr, polish);
        form.load(*node);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        const QColor background = form.palette().color(QPalette::Window);
        QVERIFY(readable(form.palette().color(QPalette::WindowText), background));
        QVERIFY(readable(control<QLabel>(form, "lbLink")->palette().color(QPalette::WindowText), background));
        auto* copyright = control<QLineEdit>(form, "lbCopyRight");
        QVERIFY(readable(copyright->palette().color(QPalette::Text), copyright->palette().color(QPalette::Base)));
        // The dialog's fields; a spin box's own editor is the spin box's to size.
        for (QWidget* field : form.findChildren<QWidget*>()) {
            const bool ownField = qobject_cast<QLineEdit*>(field) || qobject_cast<QAbstractSpinBox*>(field) ||
                                  qobject_cast<QComboBox*>(field);
            if (ownField && field->isVisible() && !field->objectName().startsWith(QLatin1String("qt_")))
                QVERIFY2(field->height() >= field->minimumSizeHint().height(), qPrintable(field->objectName()));
        }
        for (QPushButton* button : form.findChildren<QPushButton*>())
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }

    void loadShowsEveryField()
    {
        ChannelTree tree;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(sampleRecord()));
        TfmEditChannelFrm form(nullptr, polish);
        // load() fills the controls without opening the dialog, so no modal loop is needed here.
        form.load(*node);

        QCOMPARE(control<QLineEdit>(form, "edName")->text(), QStringLiteral("Gazeta"));
        QCOMPARE(control<QLineEdit>(form, "edURL")->text(), sampleRecord().url);
        QCOMPARE(control<QCheckBox>(form, "cbEnabled")->isChecked(), true);
        QCOMPARE(control<QCheckBox>(form, "cbBalloonAlerts")->isChecked(), false);
        // The control gives back an ordinary space for the non-breaking one and a single line feed
        // for CR LF. Its text therefore differs from the record even when nobody has edited it.
        QCOMPARE(control<QPlainTextEdit>(form, "mmDescription")->toPlainText(),
                 QStringLiteral("Wiadomości dnia\nDruga linia"));
        QCOMPARE(control<QLineEdit>(form, "edUserName")->text(), QStringLiteral("jan"));
        QCOMPARE(control<QLineEdit>(form, "edPassword")->text(), QStringLiteral("stare&hasło"));
        QCOMPARE(control<QLabel>(form, "lbLink")->text(), QStringLiteral("https://example.com/news/"));
        QCOMPARE(control<QLineEdit>(form, "lbCopyRight")->text(), QStringLiteral("(c) Gazeta Codzienna 2024"));
        QCOMPARE(control<QLabel>(form, "lbLastUpdate")->text(), QStringLiteral("5.03.2024 14:07:09"));
        QCOMPARE(control<QLabel>(form, "lbLastBuild")->text(), QStringLiteral("Tue, 05 Mar 2024 12:00:00 GMT"));
    }

    void dateLabels_data()
    {
        QTest::addColumn<QDateTime>("lastupdate");
        QTest::addColumn<QString>("lastbuild");
        QTest::addColumn<QString>("lastUpdateText");
        QTest::addColumn<QString>("lastBuildText");
        QTest::newRow("date-and-time-in-the-regional-format")
            << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << QStringLiteral("x")
            << QStringLiteral("31.12.1999 23:59:59") << QStringLiteral("x");
        // A time of exactly 00:00 is left out, so 5 March 2024 at midnight appears as "5.03.2024".
        QTest::newRow("midnight-shows-the-date-alone") << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << QString()
                                                       << QStringLiteral("5.03.2024") << QStringLiteral("b.d.");
        // An invalid date and an empty build text both appear as "b.d.". A build text that is
        // present is shown as it stands, like the "x" in the first row.
        QTest::newRow("never-synchronised-shows-b.d.")
            << QDateTime() << QString() << QStringLiteral("b.d.") << QStringLiteral("b.d.");
    }

    void dateLabels()
    {
        QFETCH(QDateTime, lastupdate);
        QFETCH(QString, lastbuild);
        auto record = std::make_unique<TtvChannel>(sampleRecord());
        record->lastupdate = lastupdate;
        record->lastbuild = lastbuild;
        ChannelTree tree;
        ChannelNode* node = tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::move(record));
        TfmEditChannelFrm form(nullptr, polish);
        form.load(*node);
        // QTEST compares with the named column of the current data row, so the expected text needs
        // no QFETCH.
        QTEST(control<QLabel>(form, "lbLastUpdate")->text(), "lastUpdateText");
        QTEST(control<QLabel>(form, "lbLastBuild")->text(), "lastBuildText");
    }

    void okWritesBackOnlyTheEditedField_data()
    {
        // Each row names a control to change, what to type there, whether to add to the old text,
        // and the record field that must change as a result. An empty control name means that OK
        // is pressed straight away.
        QTest::addColumn<QString>("controlName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        QTest::newRow("untouched-dialog-changes-nothing") << QString() << QString() << false << QString() << QString();
        QTest::newRow("name") << "edName" << QStringLiteral("Wieści ze świata") << false << "name"
                              << QStringLiteral("Wieści ze świata");
        const QString longName(300, u'n');
        // The dialog sets no length limit on names. The 250-character limit tested for the tree
        // model applies to renaming through setData().
        QTest::newRow("name-longer-than-250-characters-is-accepted")
            << "edName" << longName << false << "name" << longName;
        QTest::newRow("empty-name-is-accepted") << "edName" << QString() << false << "name" << QString();
        QTest::newRow("url") << "edURL" << QStringLiteral("https://example.org/rss?x=1") << false << "url"
                             << QStringLiteral("https://example.org/rss?x=1");
        QTest::newRow("description-replaced")
            << "mmDescription" << QStringLiteral("Nowy opis") << false << "description" << QStringLiteral("Nowy opis");
        // Once edited, the description comes from the control: the non-breaking space has to
        // survive, while the CR LF of the sample becomes a single line feed. Left untouched, as in
        // the first row, it keeps its CR LF.
        QTest::newRow("edited-description-keeps-non-breaking-spaces")
            << "mmDescription" << QStringLiteral(" i więcej") << true << "description"
            << QStringLiteral("Wiadomości\u00A0dnia\nDruga linia i więcej");
        // Check boxes take no text. The click flips the state, and the expected record below flips
        // the same field.
        QTest::newRow("enabled-turned-off") << "cbEnabled" << QString() << false << "enabled" << QString();
        QTest::newRow("alerts-turned-on") << "cbBalloonAlerts" << QString() << false << "alerts" << QString();
        QTest::newRow("user-name") << "edUserName" << QStringLiteral("ala") << false << "username"
                                   << QStringLiteral("ala");
        QTest::newRow("password") << "edPassword" << QStringLiteral("nowe&hasło<>") << false << "password"
                                  << QStringLiteral("nowe&hasło<>");
    }

    // "Przechowywanie": the channel's own retention, or the settings' ("jak w ustawieniach", and
    // the cap at its lowest), goes back into the record and nothing else does.
    void retentionGoesIntoTheRecord_data()
    {
        QTest::addColumn<int>("days");       // -2: absent
        QTest::addColumn<int>("cap");        // 0: absent
        QTest::addColumn<QString>("choice"); // the list's text to choose; empty: left alone
        QTest::addColumn<int>("typedDays");  // 0: left alone
        QTest::addColumn<int>("typedCap");   // -1: left alone
        QTest::addColumn<int>("expectedDays");
        QTest::addColumn<int>("expectedCap");

        QTest::newRow("untouched-own-stays") << 7 << 250 << "" << 0 << -1 << 7 << 250;
        QTest::newRow("untouched-as-in-the-settings-stays") << -2 << 0 << "" << 0 << -1 << -2 << 0;
        QTest::newRow("untouched-always-stays")
            << TtvChannel::KeepAlways << 0 << "" << 0 << -1 << TtvChannel::KeepAlways << 0;
        QTest::newRow("always") << -2 << 0 << "przechowuj zawsze" << 0 << -1 << TtvChannel::KeepAlways << 0;
        QTest::newRow("not-at-all") << 7 << 0 << "nie przechowuj" << 0 << -1 << TtvChannel::KeepNever << 0;
        QTest::newRow("own-days") << -2 << 0 << "przechowuj" << 10 << -1 << 10 << 0;
        QTest::newRow("own-cap") << -2 << 0 << "" << 0 << 5 << -2 << 5;
        QTest::newRow("back-to-the-settings") << 7 << 250 << "jak w ustawieniach" << 0 << 0 << -2 << 0;
    }

    void retentionGoesIntoTheRecord()
    {
        QFETCH(int, days);
        QFETCH(int, cap);
        QFETCH(QString, choice);
        QFETCH(int, typedDays);
        QFETCH(int, typedCap);
        QFETCH(int, expectedDays);
        QFETCH(int, expectedCap);

        const auto days_ = [](int value) { return value == -2 ? std::nullopt : std::optional<int>(value); };
        const auto cap_ = [](int value) { return value == 0 ? std::nullopt : std::optional<int>(value); };
        TtvChannel values = sampleRecord();
        values.keepDays = days_(days);
        values.keepCap = cap_(cap);
        ChannelTree tree;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(values));
        // Another channel's own days first: the dialog is reused.
        ChannelNode* other = tree.addChannel(tree.root(), QStringLiteral("Inny"), std::make_unique<TtvChannel>());
        other->record()->keepDays = 99;
        TfmEditChannelFrm form(nullptr, polish);
        QVERIFY(editWhileOpen(form, *other,
                              [&] { QTest::mouseClick(control<QPushButton>(form, "btOK"), Qt::LeftButton); }));

        const std::optional<bool> accepted = editWhileOpen(form, *node, [&] {
            auto* list = control<QComboBox>(form, "cbKeepItems");
            if (!choice.isEmpty())
                list->setCurrentIndex(list->findText(choice));
            if (typedDays > 0)
                control<QSpinBox>(form, "seKeepDays")->setValue(typedDays);
            if (typedCap >= 0)
                control<QSpinBox>(form, "seKeepCap")->setValue(typedCap);
            QTest::mouseClick(control<QPushButton>(form, "btOK"), Qt::LeftButton);
        });
        QCOMPARE(accepted, std::optional<bool>(true));
        TtvChannel want = values;
        want.keepDays = days_(expectedDays);
        want.keepCap = cap_(expectedCap);
        QCOMPARE(differences(*node->record(), want), QString());
    }

    void okWritesBackOnlyTheEditedField()
    {
        QFETCH(QString, controlName);
        QFETCH(QString, typed);
        QFETCH(bool, append);
        QFETCH(QString, field);
        QFETCH(QString, expected);

        ChannelTree tree;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(sampleRecord()));
        TfmEditChannelFrm form(nullptr, polish);
        int renames = 0;
        TtvChannel recordWhenRenamed;
        // Stands in for whatever renames the node in the program. It copies the record at the
        // moment of the call, so the order of the write-back can be checked afterwards, and it
        // sets the name itself.
        form.setRenamer([&](ChannelNode& renamed, const QString& name) {
            ++renames;
            recordWhenRenamed = *renamed.record();
            renamed.name = name;
        });

        const std::optional<bool> accepted = editWhileOpen(form, *node, [&] {
            // A null widget falls through all the branches below, because qobject_cast gives null
            // for null. That leaves just the click on OK.
            QWidget* widget = controlName.isEmpty() ? nullptr : control<QWidget>(form, qPrintable(controlName));
            if (auto* box = qobject_cast<QCheckBox*>(widget)) {
                QTest::mouseClick(box, Qt::LeftButton);
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget); memo && append) {
                memo->setFocus();
                // Without moving the cursor the text would go in at the start of the description
                // instead of after "Druga linia".
                memo->moveCursor(QTextCursor::End);
                type(memo, typed);
            } else if (widget) {
                replaceText(widget, typed);
            }
            QTest::mouseClick(control<QPushButton>(form, "btOK"), Qt::LeftButton);
        });
        QCOMPARE(accepted, std::optional<bool>(true));

        // Starts from the sample and changes one field at most, so a change to any other field
        // shows up as a difference.
        TtvChannel want = sampleRecord();
        QString wantName = QStringLiteral("Gazeta");
        if (field == u"name")
            wantName = expected;
        else if (field == u"url")
            want.url = expected;
        else if (field == u"description")
            want.description = expected;
        else if (field == u"enabled")
            want.enabled = !want.enabled;
        else if (field == u"alerts")
            want.alerts = !want.alerts;
        else if (field == u"username")
            want.username = expected;
        else if (field == u"password")
            want.password = expected;
        // The name lives in the node and not in the record, so it is compared separately. The
        // renamer is expected to be called once in every row, even where the name was not touched.
        QCOMPARE(node->name, wantName);
        QCOMPARE(differences(*node->record(), want), QString());
        // The name goes back first, while the record still holds its old values.
        QCOMPARE(renames, 1);
        // An empty difference here means that no field of the record had been written yet when the
        // renamer was called.
        QCOMPARE(differences(recordWhenRenamed, sampleRecord()), QString());
    }

    // The channel's own interval: shown in the largest unit that divides it, written back in
    // minutes; "jak w ustawieniach" writes 0 and leaves the number and its unit disabled.
    void updateInterval_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("shownOwn");
        QTest::addColumn<int>("shownValue");
        QTest::addColumn<QString>("shownUnit");
        QTest::addColumn<QString>("choose"); // "" (untouched), "default", or "own N unit"
        QTest::addColumn<int>("written");

        QTest::newRow("as-the-settings-say-untouched") << 0 << false << 1 << "godzin"
                                                       << "" << 0;
        QTest::newRow("ninety-minutes-untouched") << 90 << true << 90 << "minut"
                                                  << "" << 90;
        QTest::newRow("two-hours-shown-in-hours") << 120 << true << 2 << "godzin"
                                                  << "" << 120;
        QTest::newRow("a-week-shown-in-days") << 7 * 1440 << true << 7 << "dni"
                                              << "" << 7 * 1440;
        QTest::newRow("own-three-days-chosen") << 0 << false << 1 << "godzin"
                                               << "own 3 dni" << 3 * 1440;
        QTest::newRow("back-to-the-settings") << 1440 << true << 1 << "dni"
                                              << "default" << 0;
        QTest::newRow("minutes-held-to-the-shortest") << 0 << false << 1 << "godzin"
                                                      << "own 1 minut" << 5;
    }

    void updateInterval()
    {
        QFETCH(int, stored);
        QFETCH(bool, shownOwn);
        QFETCH(int, shownValue);
        QFETCH(QString, shownUnit);
        QFETCH(QString, choose);
        QFETCH(int, written);

        ChannelTree tree;
        TtvChannel record = sampleRecord();
        record.updateInterval = stored;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(record));
        TfmEditChannelFrm form(nullptr, polish);
        const std::optional<bool> accepted = editWhileOpen(form, *node, [&] {
            QCOMPARE(control<QGroupBox>(form, "gbUpdateInterval")->title(), QStringLiteral("Aktualizacja: "));
            auto* own = control<QRadioButton>(form, "rbIntervalOwn");
            auto* number = control<QSpinBox>(form, "seChannelInterval");
            auto* unit = control<QComboBox>(form, "cbIntervalUnit");
            QCOMPARE(own->isChecked(), shownOwn);
            QCOMPARE(control<QRadioButton>(form, "rbIntervalDefault")->isChecked(), !shownOwn);
            QCOMPARE(number->value(), shownValue);
            QCOMPARE(unit->currentText(), shownUnit);
            QCOMPARE(number->isEnabled(), shownOwn);
            QCOMPARE(unit->isEnabled(), shownOwn);
            if (choose == u"default") {
                QTest::mouseClick(control<QRadioButton>(form, "rbIntervalDefault"), Qt::LeftButton);
            } else if (choose.startsWith(u"own")) {
                QTest::mouseClick(own, Qt::LeftButton);
                QVERIFY(number->isEnabled() && unit->isEnabled());
                unit->setCurrentText(choose.section(u' ', 2, 2));
                number->setFocus();
                number->selectAll();
                QTest::keyClicks(number, choose.section(u' ', 1, 1));
                number->interpretText();
            }
            QTest::mouseClick(control<QPushButton>(form, "btOK"), Qt::LeftButton);
        });
        QCOMPARE(accepted, std::optional<bool>(true));
        TtvChannel want = sampleRecord();
        want.updateInterval = written;
        QCOMPARE(differences(*node->record(), want), QString());
    }

    // A password typed into the address takes the place of the channel's user name and password;
    // the address keeps no password for the tree file to hold in the clear.
    void passwordInTheAddressMovesToItsFields()
    {
        ChannelTree tree;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(sampleRecord()));
        TfmEditChannelFrm form(nullptr, polish);
        const std::optional<bool> accepted = editWhileOpen(form, *node, [&] {
            replaceText(control<QWidget>(form, "edURL"), QStringLiteral("http://nowy:sek%40ret@example.org/rss"));
            QTest::mouseClick(control<QPushButton>(form, "btOK"), Qt::LeftButton);
        });
        QCOMPARE(accepted, std::optional<bool>(true));
        TtvChannel want = sampleRecord();
        want.url = QStringLiteral("http://example.org/rss");
        want.username = QStringLiteral("nowy");
        want.password = QStringLiteral("sek@ret");
        QCOMPARE(differences(*node->record(), want), QString());
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("closeFrom");
        // A row names the control that has the focus when Escape is pressed, or the button to
        // click. An empty name closes the window itself.
        QTest::newRow("escape-in-the-name") << "edName";
        QTest::newRow("escape-in-the-description") << "mmDescription";
        QTest::newRow("escape-in-the-password") << "edPassword";
        QTest::newRow("escape-on-a-check-box") << "cbEnabled";
        QTest::newRow("cancel-button") << "btCancel";
        QTest::newRow("window-closed") << QString();
    }

    void cancelChangesNothing()
    {
        QFETCH(QString, closeFrom);
        ChannelTree tree;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(sampleRecord()));
        TfmEditChannelFrm form(nullptr, polish);
        int renames = 0;
        form.setRenamer([&](ChannelNode&, const QString&) { ++renames; });

        const std::optional<bool> accepted = editWhileOpen(form, *node, [&] {
            // Several kinds of control are changed first, so that cancelling has something to
            // discard.
            replaceText(control<QWidget>(form, "edName"), QStringLiteral("Inna"));
            replaceText(control<QWidget>(form, "edURL"), QStringLiteral("http://other.example/"));
            replaceText(control<QWidget>(form, "mmDescription"), QStringLiteral("Inny opis"));
            replaceText(control<QWidget>(form, "edPassword"), QStringLiteral("inne"));
            QTest::mouseClick(control<QCheckBox>(form, "cbBalloonAlerts"), Qt::LeftButton);
            // The type of the named control decides the action: a button is clicked, and anything
            // else gets Escape. The button lookup returns null for text fields and check boxes.
            if (closeFrom.isEmpty())
                form.close();
            else if (auto* button = control<QPushButton>(form, qPrintable(closeFrom)))
                QTest::mouseClick(button, Qt::LeftButton);
            else
                QTest::keyClick(control<QWidget>(form, qPrintable(closeFrom)), Qt::Key_Escape);
        });
        QCOMPARE(accepted, std::optional<bool>(false));
        // The renamer must not be called at all: through it the name would change at once,
        // whatever happened to the record.
        QCOMPARE(renames, 0);
        QCOMPARE(node->name, QStringLiteral("Gazeta"));
        QCOMPARE(differences(*node->record(), sampleRecord()), QString());
    }

    void enterAnywhereIsOk_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char* name :
             {"edName", "edURL", "cbEnabled", "cbBalloonAlerts", "edUserName", "edPassword", "lbCopyRight"})
            QTest::newRow(qPrintable(QStringLiteral("enter-in-%1").arg(QLatin1String(name))))
                << name << int(Qt::Key_Return) << int(Qt::NoModifier);
        // A multi-line field would normally use Return for a new line, so this row and the next
        // check that it closes the dialog instead.
        QTest::newRow("enter-in-the-description-keeps-what-was-typed")
            << "mmDescription" << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The keypad sends a different key code together with a modifier, so it has to be
        // recognised separately from Return. The modifier must not be mistaken for Ctrl or Shift.
        QTest::newRow("keypad-enter-in-the-description")
            << "mmDescription" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    void enterAnywhereIsOk()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ChannelTree tree;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(sampleRecord()));
        TfmEditChannelFrm form(nullptr, polish);

        const std::optional<bool> accepted = editWhileOpen(form, *node, [&] {
            // The description is changed in every row, so the result also shows that OK keeps the
            // typed text and that Return adds no line break to it.
            replaceText(control<QWidget>(form, "mmDescription"), QStringLiteral("Opis wpisany"));
            QWidget* target = control<QWidget>(form, qPrintable(focus));
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        QCOMPARE(accepted, std::optional<bool>(true));
        TtvChannel want = sampleRecord();
        want.description = QStringLiteral("Opis wpisany");
        QCOMPARE(differences(*node->record(), want), QString());
    }

    void newLineInTheDescription_data()
    {
        QTest::addColumn<int>("modifier");
        QTest::newRow("ctrl-enter") << int(Qt::ControlModifier);
        QTest::newRow("shift-enter") << int(Qt::ShiftModifier);
    }

    void newLineInTheDescription()
    {
        QFETCH(int, modifier);
        ChannelTree tree;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(sampleRecord()));
        TfmEditChannelFrm form(nullptr, polish);
        bool stayedOpen = false;

        const std::optional<bool> accepted = editWhileOpen(form, *node, [&] {
            auto* memo = control<QWidget>(form, "mmDescription");
            replaceText(memo, QStringLiteral("pierwsza"));
            QTest::keyClick(memo, Qt::Key_Return, Qt::KeyboardModifiers(modifier));
            // Noted right after the modified Return and checked once the dialog has closed, since
            // the plain Return below ends it in any case.
            stayedOpen = form.isVisible();
            type(memo, QStringLiteral("druga"));
            QTest::keyClick(memo, Qt::Key_Return);
        });
        QVERIFY(stayedOpen);
        QCOMPARE(accepted, std::optional<bool>(true));
        // Exactly one line feed is expected: the one from the modified Return, and none from the
        // Return that closed the dialog.
        QCOMPARE(node->record()->description, QStringLiteral("pierwsza\ndruga"));
    }

    void reusedForAnotherChannel()
    {
        ChannelTree tree;
        ChannelNode* first =
            tree.addChannel(tree.root(), QStringLiteral("Pierwszy"), std::make_unique<TtvChannel>(sampleRecord()));
        // Fields not set here keep their defaults, so anything left over from the first channel
        // would be easy to see.
        TtvChannel other;
        other.url = QStringLiteral("http://other.example/rss");
        // Has a non-breaking space as well: if the dialog still took the description as edited
        // after the first channel, or read it back from the control, the comparison below could
        // catch it.
        other.description = QStringLiteral("Drugi\u00A0opis");
        ChannelNode* second =
            tree.addChannel(tree.root(), QStringLiteral("Drugi"), std::make_unique<TtvChannel>(other));
        ChannelNode* group = tree.addGroup(tree.root(), QStringLiteral("Grupa"));
        TfmEditChannelFrm form(nullptr, polish);

        // Leaves an abandoned edit behind in the same form, which the next call to edit() has to
        // forget.
        QCOMPARE(editWhileOpen(form, *first,
                               [&] {
                                   replaceText(control<QWidget>(form, "mmDescription"), QStringLiteral("porzucony"));
                                   QTest::keyClick(&form, Qt::Key_Escape);
                               }),
                 std::optional<bool>(false));

        QStringList shown;
        QCOMPARE(editWhileOpen(form, *second,
                               [&] {
                                   shown << control<QLineEdit>(form, "edName")->text()
                                         << control<QLineEdit>(form, "edPassword")->text()
                                         << control<QLabel>(form, "lbLink")->text()
                                         << control<QLabel>(form, "lbLastUpdate")->text();
                                   QTest::keyClick(control<QWidget>(form, "edName"), Qt::Key_Return);
                               }),
                 std::optional<bool>(true));
        // The password and link of the first channel must be gone, and a channel without a
        // synchronisation date shows "b.d.".
        QCOMPARE(shown, QStringList({"Drugi", "", "", "b.d."}));
        QCOMPARE(differences(*second->record(), other), QString());
        QCOMPARE(differences(*first->record(), sampleRecord()), QString());

        // A group has no record: nothing opens.
        bool opened = false;
        // If edit() returns at once, no event loop runs and this timer does not fire, so opened
        // stays false. As the timer's context is the form, it is dropped when the form is
        // destroyed. If the dialog did open, reject() closes it again.
        QTimer::singleShot(0, &form, [&] {
            opened = form.isVisible();
            form.reject();
        });
        QVERIFY(!form.edit(*group));
        QVERIFY(!opened);
    }

    void copyrightIsNeverCut_data()
    {
        QTest::addColumn<QString>("copyright");
        QTest::newRow("short") << QStringLiteral("(c) Gazeta");
        QTest::newRow("longer than the designed width")
            << QStringLiteral("Copyright \u00A9 2024 Wydawnictwo Przykładowe Sp. z o.o. Wszelkie prawa zastrzeżone.");
        // 24 characters repeated 60 times make 1440, meant to be wider than half of any usual
        // screen.
        QTest::newRow("longer than half a screen") << QStringLiteral("Wydawnictwo Przykładowe ").repeated(60);
    }

    void copyrightIsNeverCut()
    {
        QFETCH(QString, copyright);
        ChannelTree tree;
        TtvChannel record = sampleRecord();
        record.copyright = copyright;
        ChannelNode* node = tree.addChannel(tree.root(), QStringLiteral("Kanał"), std::make_unique<TtvChannel>(record));
        ChannelNode* plain =
            tree.addChannel(tree.root(), QStringLiteral("Drugi"), std::make_unique<TtvChannel>(sampleRecord()));
        TfmEditChannelFrm form(nullptr, polish);
        const QSize designed = form.size();

        int shownWidth = 0;
        int dialogWidth = 0;
        QString tip;
        editWhileOpen(form, *node, [&] {
            auto* line = control<QLineEdit>(form, "lbCopyRight");
            shownWidth = line->width();
            dialogWidth = form.width();
            tip = line->toolTip();
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        const QFontMetrics metrics = control<QLineEdit>(form, "lbCopyRight")->fontMetrics();
        const int limit = form.screen()->availableGeometry().width() / 2;
        if (metrics.horizontalAdvance(copyright) < limit) {
            QVERIFY2(shownWidth > metrics.horizontalAdvance(copyright),
                     qPrintable(QStringLiteral("%1 px for %2 px of text").arg(shownWidth).arg(metrics.horizontalAdvance(copyright))));
            QVERIFY(tip.isEmpty());
        } else {
            // Too long for any dialog: the whole text is a tooltip away and the dialog stays on screen.
            QCOMPARE(shownTip(tip), copyright);
            QVERIFY(dialogWidth <= form.screen()->availableGeometry().width());
        }
        QVERIFY(dialogWidth >= designed.width());

        // The next channel with a short copyright gets the designed size back.
        editWhileOpen(form, *plain, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
        QCOMPARE(form.size(), designed);
    }

    void linkOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http-address-opens-whole") << QStringLiteral("http://example.com/news?id=5&x=1#top") << true;
        QTest::newRow("https-address-opens") << QStringLiteral("https://example.com/") << true;
        // Schemes are not case-sensitive, so an upper-case one has to be accepted too.
        QTest::newRow("upper-case-scheme-opens") << QStringLiteral("HTTPS://Example.com/A") << true;
        QTest::newRow("file-address-refused") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("script-address-refused") << QStringLiteral("javascript:alert(1)") << false;
        // The scheme alone is not enough: with three slashes the host is empty, and the address
        // must be refused.
        QTest::newRow("http-without-host-refused") << QStringLiteral("http:///etc/passwd") << false;
        QTest::newRow("relative-address-refused") << QStringLiteral("news/today.html") << false;
        QTest::newRow("empty-link-opens-nothing") << QString() << false;
    }

    void linkOpensOnlyWebAddresses()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        auto record = std::make_unique<TtvChannel>(sampleRecord());
        record->link = link;
        ChannelTree tree;
        ChannelNode* node = tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::move(record));
        TfmEditChannelFrm form(nullptr, polish);
        QList<QUrl> opened;
        form.setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        form.load(*node);
        form.show();
        auto* lbLink = control<QLabel>(form, "lbLink");
        // The label shows the link, shortened with an ellipsis when it does not fit.
        const QString shown = lbLink->text();
        QVERIFY2(shown == link || (shown.endsWith(QChar(0x2026)) && link.startsWith(shown.chopped(1))),
                 qPrintable(shown));
        QCOMPARE(shownTip(lbLink->toolTip()), link);
        QTest::mouseClick(lbLink, Qt::LeftButton);
        QTest::mouseClick(lbLink, Qt::RightButton);
        form.hide();

        QCOMPARE(opened, opens ? QList<QUrl>{QUrl(link)} : QList<QUrl>());
        if (opens)
            QCOMPARE(opened.constFirst().toString(), QUrl(link).toString()); // the whole address
        QCOMPARE(form.link(), link);
    }

    void longLinkIsShortenedButOpensWhole()
    {
        const QString link = QStringLiteral("https://example.com/") + QString(300, u'a') + QStringLiteral("?end=1");
        auto record = std::make_unique<TtvChannel>(sampleRecord());
        record->link = link;
        ChannelTree tree;
        ChannelNode* node = tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::move(record));
        TfmEditChannelFrm form(nullptr, polish);
        QList<QUrl> opened;
        form.setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        const QSize size = form.size();
        form.load(*node);
        form.show();
        auto* lbLink = control<QLabel>(form, "lbLink");
        QCOMPARE(form.size(), size);
        QVERIFY(lbLink->text().endsWith(QChar(0x2026)));
        QCOMPARE(shownTip(lbLink->toolTip()), link);
        QTest::mouseClick(lbLink, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(link)});

        // OK writes the whole link back, not the shortened text.
        QTest::keyClick(control<QWidget>(form, "edName"), Qt::Key_Return);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        form.applyTo(*node);
        QCOMPARE(node->record()->link, link);
    }

    void passwordIsStoredProtected()
    {
        ChannelTree tree;
        ChannelNode* node =
            tree.addChannel(tree.root(), QStringLiteral("Gazeta"), std::make_unique<TtvChannel>(sampleRecord()));
        TfmEditChannelFrm form(nullptr, polish);
        // Holds letters outside Latin-1 as well as characters that are special in markup, so
        // errors in encoding or escaping would change it.
        const QString plain = QStringLiteral("Zupełnie&Nowe<Hasło>");
        QCOMPARE(editWhileOpen(form, *node,
                               [&] {
                                   replaceText(control<QWidget>(form, "edPassword"), plain);
                                   QTest::keyClick(control<QWidget>(form, "edPassword"), Qt::Key_Return);
                               }),
                 std::optional<bool>(true));
        TtvChannel want = sampleRecord();
        want.password = plain;
        QCOMPARE(differences(*node->record(), want), QString()); // plain in memory, nothing else changed

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The key is placed in a subfolder of the new temporary folder that does not exist yet.
        // The same vault is used for saving and for reading back.
        const PasswordVault vault(dir.filePath(QStringLiteral("key/password.key")));
        const QByteArray saved = TreeFile(vault, polish).serialize(tree);
        // The raw UTF-16 bytes of the password, two for each QChar. The saved data is searched for
        // this form and for UTF-8, so plain text in either encoding would be found.
        const QByteArray plainUtf16(reinterpret_cast<const char*>(plain.utf16()), plain.size() * 2);
        QVERIFY(!saved.contains(plainUtf16));
        QVERIFY(!saved.contains(plain.toUtf8()));

        // Reading into an empty tree shows that the protected form can be turned back into exactly
        // the password that was typed.
        ChannelTree loaded;
        QVERIFY(TreeFile(vault, polish).read(saved, loaded).ok);
        QCOMPARE(loaded.records().size(), size_t(1));
        QCOMPARE(loaded.records().front()->password, plain);
    }
};

QTEST_MAIN(TstEditChannelFrm)
#include "tst_editchannelfrm.moc"

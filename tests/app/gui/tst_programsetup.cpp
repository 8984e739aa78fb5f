/*
 * Runs setUpProgram once on the test's application object and checks its effect on process-wide
 * state: the application name, Qt's Polish texts and the default locale. The later tests depend on
 * that call, which Qt Test makes first through initTestCase, and they create new widgets to see
 * which texts those receive.
 */
#include "ProgramSetup.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// Qt's own texts speak Polish whatever the system's language, and captions stay as given.
class TestProgramSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(setUpProgram(*qApp));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Newsling"));
        // A display name of its own would be appended to every window caption by the toolkit;
        // without one, the display name just follows the application name.
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        // The temporary name tells an unset display name from one set to the same text, which
        // would still read Newsling here.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
        QCoreApplication::setApplicationName(QStringLiteral("Newsling"));
    }

    void standardButtonsSpeakPolish_data()
    {
        // The button travels as an int, a type that test data columns accept without metatype
        // registration.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("&Tak");
        QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("&Nie");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("Anuluj");
    }

    void standardButtonsSpeakPolish()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        // The box is built with one standard button and not shown; its text is already set at
        // construction.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Pytanie:"), QStringLiteral("?"),
                        QMessageBox::StandardButtons(button));
        QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
    }

    void textFieldMenuSpeaksPolish()
    {
        QLineEdit edit(QStringLiteral("abc"));
        // The caller owns this menu, but it is also a child of the edit. Declared after the edit,
        // it is destroyed first; the other order would delete it twice.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        // A menu text may carry its shortcut after a tab, so only the part before it is kept.
        for (const QAction* action : menu->actions())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(texts.contains(QStringLiteral("&Cofnij")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(!texts.contains(QStringLiteral("&Undo")), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // Polish texts must not come with a changed default locale: number and date formats still
    // follow the system.
    void regionalFormatsStayTheSystems() { QCOMPARE(QLocale(), QLocale::system()); }
};

QTEST_MAIN(TestProgramSetup)
#include "tst_programsetup.moc"

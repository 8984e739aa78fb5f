/*
 * Checks the about box in two settings: as a form built alone, and as the part of a main window
 * started on a MainWindowFixture folder. The tests of the lone form fill its licence box through
 * loadLicense(). The two start-up tests never call it: they change the licence file on disk before
 * or after the main window is built, then look at the box through windowPart(). MessageBox records
 * what it showed in static state that outlives a test, so each test must begin with that record
 * cleared.
 */
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "TfmAboutFrm.h"
#include "TfmMainFrm.h"
#include "WindowParts.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

QString licenceSource()
{
    // The macro must expand to a plain string literal, since QStringLiteral works on literals
    // alone.
    return QStringLiteral(FEEDWATCH_LICENCE_SOURCE);
}

} // namespace

// The about box: its layout, the keys that close it wherever the focus is, and the licence file
// read once at start-up, whose absence the start survives.
class TestAboutFrm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so the message counts in
    // the start-up tests begin at zero.
    void init() { MessageBox::clearShown(); }

    void layout();
    void keysClose_data();
    void keysClose();
    void otherKeysDoNotClose();
    void licenceIsReadWithPolishLetters();
    void missingLicenceLeavesBoxEmpty();
    void startWithoutLicenceGoesOn();
    void licenceReadOnceAtStart();
};

void TestAboutFrm::layout()
{
    TfmAboutFrm form("Firma Testowa");
    QCOMPARE(form.windowTitle(), QStringLiteral("O programie"));
    QCOMPARE(form.size(), QSize(476, 410));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(242, 243, 245));
    QCOMPARE(form.licenseBox()->geometry(), QRect(6, 118, 466, 171));
    QVERIFY(form.licenseBox()->isReadOnly());
    QCOMPARE(form.licenseBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.closeButton()->text(), QStringLiteral("&Zamknij"));
    // In the 476 by 410 form this leaves 5 pixels at the right (391 + 80 = 471) and at the bottom
    // (365 + 40 = 405).
    QCOMPARE(form.closeButton()->geometry(), QRect(391, 365, 80, 40));
    QCOMPARE(form.findChild<QWidget*>("imLogo")->geometry(), QRect(0, 0, 239, 81));
    // The filler starts at 237 while the logo runs up to 238, so the two overlap by two pixels and
    // no gap can show.
    QCOMPARE(form.findChild<QWidget*>("imFiller")->geometry(), QRect(237, 0, 240, 81));
    auto* edition = form.findChild<QPlainTextEdit*>("meEdition");
    QCOMPARE(edition->geometry(), QRect(7, 291, 455, 68));
    QVERIFY(edition->isReadOnly());
    const QStringList lines = edition->toPlainText().split('\n');
    // A wrong count ends the test here, before the indexing below could run past the list.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].contains("Feedlark"));
    QVERIFY(lines[0].endsWith("Firma Testowa"));
    QVERIFY(lines[1].isEmpty());
    QCOMPARE(lines[2], QStringLiteral("Feedlark v.1.0"));
    auto* name = form.findChild<QLabel*>("lbName");
    QCOMPARE(name->text(), QStringLiteral("Newsling"));
    QVERIFY(name->font().bold());
    QCOMPARE(name->pos(), QPoint(6, 83));
    QVERIFY(form.findChild<QLabel*>("lbRights")->text().contains("Firma Testowa"));
}

void TestAboutFrm::keysClose_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");

    // Three widgets by three keys give nine rows, such as "btClose-return". Return and the
    // keypad's Enter are different key codes in Qt, so each needs its own row.
    for (const char* focus : {"reLicense", "btClose", "meEdition"}) {
        QTest::addRow("%s-escape", focus) << focus << int(Qt::Key_Escape);
        QTest::addRow("%s-return", focus) << focus << int(Qt::Key_Return);
        QTest::addRow("%s-keypad-enter", focus) << focus << int(Qt::Key_Enter);
    }
}

void TestAboutFrm::keysClose()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    TfmAboutFrm form("Firma");
    QVERIFY(form.loadLicense(licenceSource()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* target = form.findChild<QWidget*>(focus);
    target->setFocus();
    // For a window, focusWidget() names the child that would have the focus once it is active, so
    // this holds even where the platform does not activate the form.
    QTRY_COMPARE(form.focusWidget(), target);
    // The key goes to the child, not to the form: a text box that kept it for itself would leave
    // the form open.
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(!form.isVisible());
}

void TestAboutFrm::otherKeysDoNotClose()
{
    TfmAboutFrm form("Firma");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.licenseBox()->setFocus();
    QTest::keyClick(form.licenseBox(), Qt::Key_Down);
    QTest::keyClick(form.licenseBox(), Qt::Key_A);
    QVERIFY(form.isVisible());
}

void TestAboutFrm::licenceIsReadWithPolishLetters()
{
    TfmAboutFrm form("Firma");
    QString error;
    QVERIFY2(form.loadLicense(licenceSource(), &error), qPrintable(error));
    const QString text = form.licenseBox()->toPlainText();
    QVERIFY(text.startsWith("Licencja programu Newsling"));
    QVERIFY(text.contains(QString::fromUtf8("Możesz go używać, kopiować, zmieniać i rozpowszechniać")));
    QVERIFY(text.contains("MIT License"));
    QVERIFY(text.contains("Copyright (c) 2026 Newsling developers"));
    QVERIFY(!text.contains("Arial")); // the font table is no text
    // A backslash left over would mean that an RTF control word or escape had reached the text.
    QVERIFY(!text.contains('\\'));
    QCOMPARE(form.licenseBox()->textCursor().position(), 0); // opens at the first line
}

void TestAboutFrm::missingLicenceLeavesBoxEmpty()
{
    TfmAboutFrm form("Firma");
    // Loading a good file first gives the last check its meaning: the failed load must clear the
    // earlier text, while a box never filled would be empty anyway.
    QVERIFY(form.loadLicense(licenceSource()));
    QString error;
    QVERIFY(!form.loadLicense("/nonexistent/licencja.rtf", &error));
    QVERIFY(error.contains("licencja.rtf"));
    QVERIFY(form.licenseBox()->toPlainText().isEmpty());
}

void TestAboutFrm::startWithoutLicenceGoesOn()
{
    MainWindowFixture fixture;
    QVERIFY(QFile::remove(fixture.folders.programFolder() + "licencja.rtf"));
    // Automatic answers cover just the constructor, where the message about the absent file is
    // expected.
    MessageBox::setAutoAnswer(true);
    TfmMainFrm form(fixture.options());
    MessageBox::setAutoAnswer(false);
    QVERIFY(form.created());
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QVERIFY(MessageBox::shownTexts().constFirst().startsWith(QString::fromUtf8("Wystąpił błąd wewnętrzny (")));
    QVERIFY(MessageBox::shownTexts().constFirst().contains("licencja.rtf"));
    QVERIFY(MessageBox::shownTexts().constFirst().endsWith("). Przepraszamy za utrudnienie."));
    QCOMPARE(MessageBox::shownCaptions().constFirst(), QStringLiteral("Informacja:"));
    QVERIFY(windowPart<TfmAboutFrm>(form, "fmAboutFrm").licenseBox()->toPlainText().isEmpty());
}

void TestAboutFrm::licenceReadOnceAtStart()
{
    MainWindowFixture fixture;
    TfmMainFrm form(fixture.options());
    QVERIFY(form.created());
    QVERIFY(MessageBox::shownTexts().isEmpty());
    // The file changes after the start, so a second reading on opening the box would show this
    // text instead.
    QVERIFY(TestFolders::writeFile(fixture.folders.programFolder() + "licencja.rtf", "{\\rtf1 Inna licencja}"));

    auto* about = form.findChild<QAction*>("acAbout");
    // trigger() does nothing on a disabled action.
    QVERIFY(about->isEnabled());
    // The box is modal: look at it while it is shown, then close it with Escape.
    QString shownText;
    // Stays false if the timer never fires, which fails the test.
    bool wasVisible = false;
    // Must be queued before trigger(), which returns only after the box closes: the timer fires
    // inside the box's own event loop, and its Escape ends that loop. The locals captured by
    // reference are still alive then.
    QTimer::singleShot(0, &form, [&] {
        wasVisible = windowPart<TfmAboutFrm>(form, "fmAboutFrm").isVisible();
        shownText = windowPart<TfmAboutFrm>(form, "fmAboutFrm").licenseBox()->toPlainText();
        QTest::keyClick(windowPart<TfmAboutFrm>(form, "fmAboutFrm").licenseBox(), Qt::Key_Escape);
    });
    about->trigger();
    QVERIFY(wasVisible);
    QVERIFY(!windowPart<TfmAboutFrm>(form, "fmAboutFrm").isVisible());
    QVERIFY(shownText.contains("MIT License"));
    QVERIFY(!shownText.contains("Inna licencja"));
}

QTEST_MAIN(TestAboutFrm)
#include "tst_aboutfrm.moc"

/*
 * Drives the main window's print and save commands on a store of two items and inspects what they
 * produce. A fresh data folder and window are made for each test, and a row is put on view before
 * a command is triggered. Replaceable hooks stand in for the user: a printer chooser, a preset
 * file name and an error handler that collects messages. Printed output is read back as text from
 * a PDF, and the exported file is loaded in a separate browser view.
 */
#include "ContentView.h"
#include "FileDialog.h"
#include "ItemActions.h"
#include "MainWindowFixture.h"
#include "PageText.h"
#include "ReadingPane.h"
#include "TfmMainFrm.h"
#include "WindowParts.h"

#include <QAction>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The second item is there to be absent: its title and text must not turn up in what is printed or
// exported for the first.
QByteArray store()
{
    return QString::fromUtf8(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
               "<rss version=\"2.0\"><channel><title>Kanał</title><link>http://127.0.0.1/</link>\n"
               "<item GUID=\"{10000000-0000-4000-8000-000000000001}\"><title>Drukowana wiadomość</title>"
               "<link>http://127.0.0.1/1</link><description>Treść do wydruku</description><unread>1</unread></item>\n"
               "<item GUID=\"{20000000-0000-4000-8000-000000000002}\"><title>Inna wiadomość</title>"
               "<description>Inna treść</description><unread>1</unread></item>\n"
               "</channel></rss>\n")
        .toUtf8();
}

} // namespace

// The item on view printed through the print command, and an exported item opened on its own,
// both with the real browser engine.
class TestItemPrint : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and skips the function if a check here fails.
    void init();
    void cleanup();
    void printsPageOnView();
    void printFailureReachesErrorHandler();
    void exportedItemRendersOnItsOwn();

private:
    void showRow(const QString& title);

    // Declared before the window, so it also outlives the window when the members are destroyed in
    // reverse order.
    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<TfmMainFrm> m_form;
    QStringList m_errors;
};

void TestItemPrint::init()
{
    m_errors.clear();
    // The dialog's record is static and would otherwise carry over from one test to the next.
    FileDialog::clearShown();
    m_fixture = std::make_unique<MainWindowFixture>();
    ChannelTree tree;
    tree.addChannel(tree.root(), "Kanał", MainWindowFixture::record(1));
    QVERIFY(m_fixture->saveTree(tree));
    QVERIFY(TestFolders::writeFile(m_fixture->storePath(1), store()));
    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    windowPart<ItemActions>(*m_form, "itemActions").setErrorHandler([this](const QString& message) {
        m_errors.append(message);
    });
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestItemPrint::cleanup()
{
    // The window was built on the fixture's options and folders, so it has to go first.
    m_form.reset();
    m_fixture.reset();
}

// Selects the row by its title and waits until the page shows that title. A timeout fails the test
// but returns only from this helper, so the caller's next lines still run. With an unknown title
// nothing is selected and the wait runs out.
void TestItemPrint::showRow(const QString& title)
{
    auto* rows = m_form->findChild<QTreeView*>("lvHeaders");
    for (int i = 0; i < rowCount(rows); ++i) {
        if (rows->model()->index(i, 0).data().toString() == title)
            selectRow(rows, i);
    }
    QTRY_VERIFY_WITH_TIMEOUT(pageText(m_form->readingPane().content().browser()->page()).contains(title), 20000);
}

void TestItemPrint::printsPageOnView()
{
    showRow(QString::fromUtf8("Drukowana wiadomość"));
    const QString pdf = m_fixture->folders.root() + "wydruk.pdf";
    int asked = 0;
    windowPart<ItemActions>(*m_form, "itemActions").setPrinterChooser([&](QPrinter& printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QSignalSpy finished(&windowPart<ItemActions>(*m_form, "itemActions"), &ItemActions::printFinished);
    auto* print = m_form->findChild<QAction*>("acPrintHeader");
    QVERIFY(print->isEnabled());
    print->trigger();
    // Checked without waiting: the chooser has to be called while the action is being triggered,
    // and only once.
    QCOMPARE(asked, 1);
    // Waiting succeeds only on a signal that arrives from now on, so the job must end after the
    // trigger has returned.
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.constFirst().constFirst().toBool(), true);
    QVERIFY(m_errors.isEmpty());

    QProcess text;
    // The final dash sends the text to standard output. The tool has to be installed on the
    // machine; if it can't start, the wait returns false and the test fails with the message
    // given.
    text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    QVERIFY2(text.waitForFinished(30000), "pdftotext did not run (poppler-utils)");
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(QString::fromUtf8("Drukowana wiadomość")), qPrintable(printed));
    QVERIFY(printed.contains(QString::fromUtf8("Treść do wydruku")));
    QVERIFY(!printed.contains(QString::fromUtf8("Inna wiadomość")));

    // A cancelled dialog prints nothing.
    windowPart<ItemActions>(*m_form, "itemActions").setPrinterChooser([](QPrinter&) { return false; });
    print->trigger();
    QVERIFY(!windowPart<ItemActions>(*m_form, "itemActions").isPrinting());
    // The count is still 1 from the first job, so a refused dialog reports no finish at all, not
    // even a failed one.
    QCOMPARE(finished.size(), 1);
}

void TestItemPrint::printFailureReachesErrorHandler()
{
    showRow(QString::fromUtf8("Drukowana wiadomość"));
    windowPart<ItemActions>(*m_form, "itemActions").setPrinterChooser([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder doesn't exist, so the PDF cannot be written. The failure must show twice: as
        // false in the finished signal and as a single message to the handler.
        printer.setOutputFileName(m_fixture->folders.root() + "no/such/folder/wydruk.pdf");
        return true;
    });
    QSignalSpy finished(&windowPart<ItemActions>(*m_form, "itemActions"), &ItemActions::printFinished);
    m_form->findChild<QAction*>("acPrintHeader")->trigger();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.constFirst().constFirst().toBool(), false);
    QCOMPARE(m_errors.size(), 1);
}

void TestItemPrint::exportedItemRendersOnItsOwn()
{
    showRow("Inna wiadomość");
    showRow(QString::fromUtf8("Drukowana wiadomość"));
    // The name has no extension; the export is expected to add .xml, and .xml.xsl for the style
    // sheet kept beside it.
    const QString target = m_fixture->folders.root() + "eksport/news";
    QVERIFY(QDir().mkpath(m_fixture->folders.root() + "eksport"));
    // The answer has to be set before the action runs, as the save command asks for a file name.
    FileDialog::setNextFileName(target);
    m_form->findChild<QAction*>("acSaveToFile")->trigger();
    QVERIFY(m_errors.isEmpty());
    QVERIFY(QFile::exists(target + ".xml"));
    QVERIFY(QFile::exists(target + ".xml.xsl"));
    // The program's own style sheets change after the export: the file keeps its copy.
    showRow("Inna wiadomość");

    // A plain engine view has no part in the program's window, so what it draws comes from the
    // exported files.
    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(QUrl::fromLocalFile(target + ".xml"));
    QVERIFY(loaded.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(pageText(view.page()).contains(QString::fromUtf8("Drukowana wiadomość")), 20000);
    const QString text = pageText(view.page());
    QVERIFY(text.contains(QString::fromUtf8("Treść do wydruku")));
    QVERIFY(!text.contains(QString::fromUtf8("Inna wiadomość")));
    QVERIFY(!text.contains(QString::fromUtf8("Inna treść")));
}

QTEST_MAIN(TestItemPrint)
#include "tst_itemprint.moc"

/*
 * Runs a table of addresses past mayOpenOnDesktop and openOnDesktop and checks that both give the
 * same verdict. For the second, the test object registers itself as Qt's handler for the scheme,
 * so an address that gets through lands in m_opened and no real program starts.
 */
#include "DesktopLinks.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

// The one rule for what leaves the program for the desktop: every command and the page hand their
// addresses to openOnDesktop.
class TestDesktopLinks : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl& url) { m_opened.append(url); }

private slots:
    void onlyWebAndMailLeave_data();
    void onlyWebAndMailLeave();

private:
    QList<QUrl> m_opened;
};

void TestDesktopLinks::onlyWebAndMailLeave_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("leaves");

    QTest::newRow("http") << "http://127.0.0.1/artykul.html" << true;
    QTest::newRow("https-in-capitals") << "HTTPS://127.0.0.1/" << true;
    QTest::newRow("mail") << "mailto:redakcja@example.com?subject=Wpis" << true;
    // The scheme is an allowed one but the host is empty, so the scheme alone does not decide.
    QTest::newRow("web-without-a-host") << "http:///etc/passwd" << false;
    QTest::newRow("local-file") << "file:///etc/passwd" << false;
    QTest::newRow("desktop-entry") << "file:///tmp/program.desktop" << false;
    QTest::newRow("ssh") << "ssh://root@127.0.0.1/" << false;
    QTest::newRow("smb") << "smb://127.0.0.1/udzial" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/plik" << false;
    QTest::newRow("tel") << "tel:+48123456789" << false;
    QTest::newRow("editor-opening-a-file") << "vscode://file/etc/passwd" << false;
    QTest::newRow("made-up-scheme") << "zmyslony:cokolwiek" << false;
    QTest::newRow("no-scheme") << "/etc/passwd" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDesktopLinks::onlyWebAndMailLeave()
{
    QFETCH(QString, url);
    QFETCH(bool, leaves);

    const QUrl address(url);
    QCOMPARE(mayOpenOnDesktop(address), leaves);

    // A handler stands for the desktop's program of the scheme.
    const QString scheme = address.scheme().isEmpty() ? QStringLiteral("file") : address.scheme().toLower();
    // Qt finds the slot by the name given here, so open must stay a slot taking one QUrl.
    QDesktopServices::setUrlHandler(scheme, this, "open");
    m_opened.clear();
    const bool opened = openOnDesktop(address);
    QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(opened, leaves);
    // The return value alone would not show an address that was refused and still handed over, so
    // the list must hold it once or be empty.
    QCOMPARE(m_opened, leaves ? QList<QUrl>{address} : QList<QUrl>{});
}

QTEST_MAIN(TestDesktopLinks)
#include "tst_desktoplinks.moc"

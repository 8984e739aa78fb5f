#include "FoundItemsDialog.h"
#include "HeaderRows.h"
#include "PlainText.h"

#include <QAbstractItemView>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

#include <memory>

namespace {

// The program's own sources, as the build found them.
QStringList sourceFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(FEEDWATCH_SOURCE_DIR), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool holdsAnImage(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return true;
        }
    }
    return false;
}

} // namespace

// Feed and user text in labels, tips and messages is shown as written, never read as markup.
class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    void searchResultTipShowsTheTitleAsWritten_data();
    void searchResultTipShowsTheTitleAsWritten();
    void sourcesShowTextPlainly();
};

void TestPlainText::searchResultTipShowsTheTitleAsWritten_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("image-of-a-device") << QStringLiteral("<img src=\"/dev/zero\">");
    QTest::newRow("bold-markup") << QStringLiteral("<b>Gruby</b> tytuł");
    QTest::newRow("entities-and-signs") << QStringLiteral("A &amp; B < C > D");
    QTest::newRow("two-lines-and-spaces") << QStringLiteral("Pierwsza  linia\nDruga");
}

void TestPlainText::searchResultTipShowsTheTitleAsWritten()
{
    QFETCH(QString, title);
    HeaderRow row;
    row.title = title;
    row.channelName = QStringLiteral("Kanał");
    FoundItemsDialog dialog({row});
    auto* list = dialog.findChild<QAbstractItemView*>();
    QVERIFY(list);
    const QString tip = list->model()->index(0, 0).data(Qt::ToolTipRole).toString();

    // What Qt shows for a tip: its text read as it reads rich text.
    QTextDocument shown;
    shown.setHtml(tip);
    QCOMPARE(shown.toPlainText(), title);
    QVERIFY(!holdsAnImage(shown));

    // The tip as it comes on screen.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QToolTip::showText(list->mapToGlobal(QPoint(4, 4)), tip, list);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
    QToolTip::hideText();

    // A label shows it the same way.
    const std::unique_ptr<QLabel> label(plainLabel(title));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), title);
    QVERIFY(plainToolTip(QString()).isEmpty()); // no text, no tip
}

// Every label is made plain, every tip of a variable text goes through plainToolTip(), every
// message box is plain text: a new form cannot slip back into Qt's guess.
void TestPlainText::sourcesShowTextPlainly()
{
    const QStringList files = sourceFiles();
    QVERIFY2(files.size() > 50, qPrintable(QStringLiteral(FEEDWATCH_SOURCE_DIR)));
    // Tips of the program's own texts, held in a variable: an action's or a button's hint.
    const QStringList ownHints{QStringLiteral("MainActions.cpp:hint"), QStringLiteral("ContentView.cpp:hint")};
    // Models whose only tip is the program's own text.
    const QStringList ownTipModels{QStringLiteral("HeaderListModel.cpp")};
    static const QRegularExpression toolTip(QStringLiteral("setToolTip\\((.*)\\);"));
    QStringList faults;
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        const QString text = read(path);
        if (name != QLatin1String("PlainText.cpp") && text.contains(QLatin1String("new QLabel")))
            faults << name + QStringLiteral(": a QLabel made without plainLabel()");
        for (auto match = toolTip.globalMatch(text); match.hasNext();) {
            const QString argument = match.next().captured(1).trimmed();
            if (argument.contains(QLatin1String("plainToolTip(")) ||
                argument.startsWith(QLatin1String("QStringLiteral(\"")) || ownHints.contains(name + u':' + argument))
                continue;
            faults << name + QStringLiteral(": a tip of ") + argument;
        }
        if (text.contains(QLatin1String("Qt::ToolTipRole")) && !text.contains(QLatin1String("plainToolTip(")) &&
            !ownTipModels.contains(name))
            faults << name + QStringLiteral(": a model's tip without plainToolTip()");
        if (text.contains(QLatin1String("setTextFormat(")) &&
            text.count(QLatin1String("setTextFormat(")) != text.count(QLatin1String("setTextFormat(Qt::PlainText)")))
            faults << name + QStringLiteral(": a text format other than plain");
    }
    const QString messageBox = read(QStringLiteral(FEEDWATCH_SOURCE_DIR "/widgets/MessageBox.cpp"));
    if (!messageBox.contains(QLatin1String("box.setTextFormat(Qt::PlainText)")))
        faults << QStringLiteral("MessageBox.cpp: message boxes guess their text format");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"

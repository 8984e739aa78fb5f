/*
 * Drives the subscription wizard through its own widgets and checks what reaches the channel tree,
 * the test server and the message boxes. A test builds a Harness, gives the server its endpoints,
 * opens the address page or the list page, fills it in and presses btNext. The probe runs to its
 * end inside that click, so the checks after it need no waiting, while the list fetch is awaited
 * with QTRY macros. MessageBox and FeedChoiceDialog keep their prepared answers and what they
 * showed in static state, which init() clears before each run. Endpoints, list address and
 * prepared answers must be in place before the page is shown or the button pressed.
 */
#include "ChannelSink.h"
#include "ChannelTree.h"
#include "DesktopLook.h"
#include "Downloader.h"
#include "FeedChoiceDialog.h"
#include "FeedLimits.h"
#include "HttpTestServer.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "PasswordVault.h"
#include "SettingsKeys.h"
#include "SyncReport.h"
#include "TestFolders.h"
#include "TfmNewChannelFrm.h"
#include "TreeEscapes.h"
#include "TreeFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// FEEDWATCH_TEST_DATA has to be a string literal set by the build, because it is joined to the
// next literal at compile time. The closing slash lets feedFile() append a bare file name.
const QString testData = QStringLiteral(FEEDWATCH_TEST_DATA "/newchannel/");

// One element of a published list. Order carries the grouping: a heading owns the entries after it
// up to the next heading, and entries before the first heading belong to no group.
struct ListEntry
{
    QString name;
    QString url; // empty for a heading
    // A flag and not a secret: the text goes unchanged into the password element, where "1" makes
    // the wizard show "Tak" in the row's second column and "0" makes it show "Nie".
    QString password = QStringLiteral("0");
};

// A channel list document as the server publishes it: addresses with the tree file's escapes.
QByteArray listDocument(const QList<ListEntry>& entries)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<lista>\r\n<kanaly>\r\n");
    for (const ListEntry& entry : entries) {
        // The address is escaped twice, first as the tree file does it and then as XML text, so
        // the reader has to undo both to get "a=1&b=2" back. The three texts go in through one
        // arg() call, which replaces the markers in a single pass; a "%1" or "%3A" inside a name
        // or address is therefore not taken for a marker.
        text +=
            QStringLiteral("<channel><name>%1</name><url>%2</url><password>%3</password></channel>\r\n")
                .arg(escapes::xmlText(entry.name), escapes::xmlText(escapes::addressEscape(entry.url)), entry.password);
    }
    text += QStringLiteral("</kanaly>\r\n</lista>\r\n");
    // The bytes must be UTF-8 because the prolog above says so and the names hold Polish letters.
    return text.toUtf8();
}

// Serves a fixture from disk. The content type is text/xml for whatever file is named, the JSON
// feed and the HTML page included, so the wizard can't tell those bodies apart by their header.
HttpTestServer::Endpoint feedFile(const QString& name)
{
    HttpTestServer::Endpoint endpoint;
    endpoint.bodyFile = testData + name;
    endpoint.headers = {{"Content-Type", "text/xml"}};
    return endpoint;
}

// One wizard over a real tree, a real downloader and a server on 127.0.0.1.
struct Harness
{
    // The order of these members matters. The downloader takes the address of the report, the sink
    // is made from the tree and the vault's path needs the folders, so each stands after what it
    // uses. The form comes last: C++ destroys members in reverse order, so the wizard goes while
    // the downloader, sink and tree it was built on still exist.
    TestFolders folders;
    HttpTestServer server;
    SyncReport report;
    Downloader http{&report};
    ChannelTree tree;
    ChannelSink sink = MakeTreeSink(tree);
    PasswordVault vault{folders.root() + QStringLiteral("password.key")};
    std::unique_ptr<TfmNewChannelFrm> form;

    // An empty dataFolder means the harness's own data folder. A test that needs the wizard to
    // read other data, such as the shipped files, passes that folder instead.
    explicit Harness(const QString& dataFolder = {})
    {
        // As the window does: a channel that would make the tree file unloadable is refused.
        sink.fits = [this](const ChannelNode* parent, const QString& name, const TtvChannel& record) {
            // The lambda holds a pointer to this harness, so a Harness must stay where it was
            // built; the tests keep it as a local and hand it on by reference. The size is worked
            // out on the tree as it is at the moment of the question.
            return TreeFile(vault).fitsWithChannel(tree, parent, name, record);
        };
        QDir().mkpath(data());
        QDir().mkpath(temp());
        // The sink is completed, its fits function included, before the form is built from it. A
        // test that changes the sink later builds a new form as well.
        form = std::make_unique<TfmNewChannelFrm>(http, sink, dataFolder.isEmpty() ? data() : dataFolder, temp());
    }

    // Both folders end in a slash, so file names are simply appended. data() names the harness's
    // own folder even when the wizard was given another one.
    QString data() const { return folders.root() + QStringLiteral("data/"); }
    QString temp() const { return folders.root() + QStringLiteral("temp/"); }

    // Finds a control by its object name and its type together. findChild() gives null when either
    // differs, and callers use the result at once, so renaming a control in the form means
    // changing the name here too.
    template <typename T> T* control(const char* name) const { return form->findChild<T*>(QLatin1String(name)); }
    QTreeWidget* list() const { return control<QTreeWidget>("lvChannels"); }
    // Headings and channels are both top-level items, so an index counts them together in the
    // order of the list. Outside the list the result is null, which is why tests wait for the row
    // count first.
    QTreeWidgetItem* row(int index) const { return list()->topLevelItem(index); }
    QPushButton* next() const { return control<QPushButton>("btNext"); }

    // Call this before the list page is shown, since showing it starts the fetch. The address is
    // set on the current form, so a test that replaces the form has to publish after that.
    void publish(const QList<ListEntry>& entries)
    {
        server.setEndpoint(QStringLiteral("/lista.xml"), HttpTestServer::ok(listDocument(entries)));
        form->setChannelsListUrl(server.url(QStringLiteral("/lista.xml")));
    }

    void showUrlPage()
    {
        // The page is chosen before show(), so the wizard already opens on it. That matters when
        // one wizard is opened several times and was last left on another page.
        control<QTabWidget>("pgMain")->setCurrentIndex(TfmNewChannelFrm::tsEnterName);
        form->show();
    }

    // The list page as the user left it at the last opening.
    void showListPage()
    {
        control<QTabWidget>("pgMain")->setCurrentIndex(TfmNewChannelFrm::tsList);
        form->show();
    }

    // The channel nodes in tree order, each as "parent name/channel name".
    QStringList channels() const
    {
        // Groups are left out and just the direct parent is named. A channel under the root reads
        // "Moje kanały/Kronika Miejska", and one in the group "technologie" inside "Inne" reads
        // "technologie/Kronika Miejska".
        QStringList result;
        for (const ChannelNode* node : tree.treeOrder()) {
            if (node->isChannel())
                result << node->parent()->name + u'/' + node->name;
        }
        return result;
    }

    // Gives the first channel of that name in tree order, or null when there is none. After a
    // probe the name is the title the feed gives itself, not the one in the published list: the
    // entry "Kronika" is found as "Kronika Miejska". The tree owns the record.
    const TtvChannel* record(const QString& name) const
    {
        for (const ChannelNode* node : tree.treeOrder()) {
            if (node->isChannel() && node->name == name)
                return node->record();
        }
        return nullptr;
    }
};

// The centre of a row's check box; clicks elsewhere in the row land on its name.
QPoint checkBoxCentre(QTreeWidget* list, QTreeWidgetItem* item)
{
    QStyleOptionViewItem option;
    // initFrom() also sets the rectangle to that of the whole viewport, so the row's own rectangle
    // must be assigned after it.
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    // The style lays the check box out beside the icon and the text, and has to be told that the
    // row has them. Without HasCheckIndicator there would be no box to place.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                      QStyleOptionViewItem::HasDecoration;
    option.text = item->text(0);
    // visualItemRect() works in viewport coordinates, so this point does too; a click at it must
    // be sent to the viewport and not to the tree widget around it.
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
}

} // namespace

// QTest runs the private slots. A slot whose name ends in _data fills a table for the test of the
// same name, which then runs once for each row, with init() before each of those runs. showList()
// stands above the slots section, so it is a helper and is not run as a test.
class TstNewChannelFrm : public QObject
{
    Q_OBJECT

    // Shows the list page and waits until the list has been fetched.
    void showList(Harness& h, int expectedRows)
    {
        // QTRY macros keep the event loop turning while they wait, which the fetch needs in order
        // to finish. The rows alone are not enough: the wizard disables its pages during the
        // fetch, and clicks sent to a disabled control would be lost.
        h.showListPage();
        QTRY_COMPARE(h.list()->topLevelItemCount(), expectedRows);
        QTRY_VERIFY(h.control<QTabWidget>("pgMain")->isEnabled());
    }

private slots:
    // Message boxes then answer themselves. A probe can raise one inside a simulated click, and a
    // box waiting for a user would hold up the whole run.
    void initTestCase() { MessageBox::setAutoAnswer(true); }
    void init()
    {
        // The recorded texts are static and outlive a Harness. Most checks compare the complete
        // list of texts, so a message left over from an earlier test or data row would fail the
        // next one.
        MessageBox::clearShown();
        FeedChoiceDialog::clearOffered();
    }

    void controlsStandAsDesigned()
    {
        Harness h;
        h.publish({{QStringLiteral("Kronika"), h.server.url(QStringLiteral("/kronika.xml"))}});
        auto* pages = h.control<QTabWidget>("pgMain");
        QCOMPARE(h.form->windowTitle(), QStringLiteral("Dodaj nowy kanał RSS:"));
        QCOMPARE(pages->tabText(TfmNewChannelFrm::tsEnterName), QStringLiteral("&Wpisz adres kanału"));
        QCOMPARE(pages->tabText(TfmNewChannelFrm::tsList), QStringLiteral("Dodaj &kanały z listy"));
        QCOMPARE(pages->currentIndex(), int(TfmNewChannelFrm::tsEnterName));
        // These checks come before the first show(): the button has to be off from the start,
        // because no address has been entered yet.
        QVERIFY(!h.next()->isEnabled());
        QCOMPARE(h.next()->text(), QStringLiteral("&Subskrybuj"));
        QCOMPARE(h.control<QPushButton>("btCancel")->text(), QStringLiteral("&Anuluj"));
        QVERIFY(h.control<QCheckBox>("cbBalloonAlerts")->isChecked());
        QCOMPARE(h.control<QLineEdit>("edPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(h.control<QLabel>("sbStatusPanel0")->text(), QStringLiteral("Gotowe"));
        QCOMPARE(h.list()->columnCount(), 2); // the rows keep their address, user and flag themselves

        showList(h, 1);
        QVERIFY(h.control<QFrame>("pnProgress")->isHidden());
        QCOMPARE(h.control<QLineEdit>("edURL")->text(), QStringLiteral("http://"));
        QVERIFY(h.next()->isEnabled()); // the list has rows
        QVERIFY(QFile::exists(h.temp() + QStringLiteral("lvChannels.xml")));
        // The button follows the page in front. The list still has its row, but on the address
        // page the bare scheme decides, so the same button goes off again.
        pages->setCurrentIndex(TfmNewChannelFrm::tsEnterName);
        QVERIFY(!h.next()->isEnabled()); // "http://" alone
    }

    // A dark desktop at 16 points: the wizard's own colours give way to the palette's, so its
    // text reads, and the status line grows with the text instead of cutting it.
    void followsADarkPaletteAndALargeFont()
    {
        // Declared before the harness, so the wizard is built under the dark palette and the 16
        // point font, and the look stays in force until the wizard is gone.
        const DesktopLook look(darkPalette(), 16);
        Harness h;
        h.showUrlPage();
        QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
        const QPalette shown = h.form->palette();
        QVERIFY(readable(shown.color(QPalette::WindowText), shown.color(QPalette::Window)));
        auto* status = h.control<QLabel>("sbStatusPanel1");
        // The label is measured against its own palette, because a status panel can carry a
        // background of its own that differs from the dialog's.
        QVERIFY(readable(shown.color(QPalette::WindowText), status->palette().color(QPalette::Window)));
        // The tab bar paints its faces itself: a face's colour is the dialog's.
        auto* pages = h.control<QTabWidget>("pgMain");
        // A palette says nothing about what a style really paints, so the tab bar is rendered and
        // a pixel is read from the picture.
        const QImage tabs = pages->tabBar()->grab().toImage();
        const QRect face = pages->tabBar()->tabRect(1);
        // Three pixels in from the right edge and halfway down lies the plain face of the tab,
        // beside the caption and inside the border.
        QVERIFY(readable(shown.color(QPalette::WindowText), tabs.pixelColor(face.right() - 3, face.center().y())));
        auto* bar = h.control<QStatusBar>("sbStatus");
        QVERIFY(bar->height() >= h.control<QLabel>("sbStatusPanel0")->fontMetrics().height());
        // The size hint grows with the font, so a button kept at a width that suited smaller text
        // would be narrower than its hint and cut its caption. QVERIFY2 puts the button's name
        // into the failure.
        for (const char* name : {"btNext", "btCancel"}) {
            auto* button = h.control<QPushButton>(name);
            QVERIFY2(button->width() >= button->sizeHint().width(), name);
        }
        h.form->hide();
    }

    // The keys typed right after the wizard opens go into its field: the address (over the
    // selected "http://", as a pasted one would) on the address page, the first opening's; the
    // list on the list page; never the tab bar.
    void openingGivesThePageFieldTheFocus()
    {
        Harness h;
        h.publish({{QStringLiteral("Kronika"), h.server.url(QStringLiteral("/kronika.xml"))}});
        h.form->show();
        QApplication::setActiveWindow(h.form.get());
        // QApplication::focusWidget() is null until a window of the program is active, so the
        // activation has to be awaited before the focus can be checked.
        QVERIFY(QTest::qWaitForWindowActive(h.form.get()));
        auto* url = h.control<QLineEdit>("edURL");
        QCOMPARE(h.control<QTabWidget>("pgMain")->currentIndex(), int(TfmNewChannelFrm::tsEnterName));
        QCOMPARE(QApplication::focusWidget(), url);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("https://127.0.0.1/rss.xml"));
        QCOMPARE(url->text(), QStringLiteral("https://127.0.0.1/rss.xml"));
        QVERIFY(h.next()->isEnabled());
        h.form->hide();

        // The same wizard is opened a second time, now on the list page, so the focus left in the
        // address field by the first opening must move.
        h.showListPage();
        QTRY_COMPARE(h.list()->topLevelItemCount(), 1);
        QTRY_VERIFY(h.control<QTabWidget>("pgMain")->isEnabled()); // the fetch took the focus away meanwhile
        // The form's own focusWidget() is asked here. It names the child that holds the focus
        // within the window, whether or not the window is active at that moment.
        QCOMPARE(h.form->focusWidget(), h.list());
        h.form->hide();
    }

    void urlPageEnableRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("http-scheme-alone") << QStringLiteral("http://") << false;
        QTest::newRow("https-scheme-alone") << QStringLiteral("https://") << false;
        QTest::newRow("http-address") << QStringLiteral("http://example.com/rss.xml") << true;
        QTest::newRow("https-address") << QStringLiteral("https://example.com/rss.xml") << true;
        QTest::newRow("no-scheme") << QStringLiteral("example.com/rss.xml") << false;
        QTest::newRow("upper-case-scheme") << QStringLiteral("HTTP://example.com/rss.xml") << false;
        QTest::newRow("other-scheme") << QStringLiteral("ftp://example.com/rss.xml") << false;
        QTest::newRow("feed-scheme-from-a-browser") << QStringLiteral("feed://example.com/rss.xml") << true;
        QTest::newRow("feed-scheme-before-https") << QStringLiteral("feed:https://example.com/rss.xml") << true;
        QTest::newRow("feed-scheme-before-ftp") << QStringLiteral("feed:ftp://example.com/rss.xml") << false;
    }

    void urlPageEnableRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        Harness h;
        h.showUrlPage();
        auto* url = h.control<QLineEdit>("edURL");
        url->selectAll();
        QTest::keyClick(url, Qt::Key_Delete);
        QTest::keyClicks(url, text);
        // Makes sure the field took the keys as typed before the button is judged by them.
        QCOMPARE(url->text(), text);
        QCOMPARE(h.next()->isEnabled(), enabled);
    }

    void listShowsEntriesNotYetSubscribed()
    {
        Harness h;
        // The ampersand is the point of these addresses. The list holds it escaped and the tree's
        // record holds it plain, so an entry is recognised as known just when the wizard compares
        // the decoded address.
        const QString known = h.server.url(QStringLiteral("/znany.xml?a=1&b=2"));
        const QString fresh = h.server.url(QStringLiteral("/nowy.xml?a=1&b=2"));
        auto record = std::make_unique<TtvChannel>();
        record->url = known;
        h.tree.addChannel(h.tree.root(), QStringLiteral("Znany"), std::move(record));
        // A channel without an address must not hide the headings.
        h.tree.addChannel(h.tree.root(), QStringLiteral("Pusty"), std::make_unique<TtvChannel>());
        // Four entries are published and three rows are expected, since "Znany" already has its
        // address in the tree.
        h.publish({{QStringLiteral("Wiadomości"), QString()},
                   {QStringLiteral("Znany"), known},
                   {QStringLiteral("Nowy"), fresh},
                   {QStringLiteral("Płatny"), h.server.url(QStringLiteral("/platny.xml")), QStringLiteral("1")}});

        showList(h, 3);
        // A row carries six texts although the widget shows two columns, because an item can hold
        // texts past the widget's column count. A heading has neither "Tak" nor "Nie" and no
        // address; the last text starts as "1" on each of these rows.
        const QList<QStringList> expected = {
            {QStringLiteral("Wiadomości"), QString(), QString(), QString(), QString(), QStringLiteral("1")},
            {QStringLiteral("Nowy"), QStringLiteral("Nie"), fresh, QString(), QString(), QStringLiteral("1")},
            {QStringLiteral("Płatny"), QStringLiteral("Tak"), h.server.url(QStringLiteral("/platny.xml")), QString(),
             QString(), QStringLiteral("1")}};
        for (int index = 0; index < expected.size(); ++index) {
            QStringList texts;
            for (int column = 0; column < TfmNewChannelFrm::columnCount; ++column)
                texts << h.row(index)->text(column);
            QCOMPARE(texts, expected[index]);
            QCOMPARE(h.row(index)->checkState(0), Qt::Unchecked);
            // The kind of a row is stored under Qt::UserRole on its first column, apart from the
            // texts.
            QCOMPARE(h.row(index)->data(0, Qt::UserRole).toInt(),
                     int(index == 0 ? TfmNewChannelFrm::headingRow : TfmNewChannelFrm::channelRow));
        }
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void subscribesIntoTheHeadingsGroup_data()
    {
        QTest::addColumn<QString>("existing");   // what the tree holds before
        QTest::addColumn<QStringList>("groups"); // names of the root's children after
        QTest::addColumn<QString>("channel");    // "parent/name" of the new channel

        QTest::newRow("new-group-under-the-root")
            << QString() << QStringList{QStringLiteral("Technologie")} << QStringLiteral("Technologie/Kronika Miejska");
        // The root keeps "Inne" as its sole child, because the matching group lies one level down
        // inside it. The tree's spelling "technologie" stays; the heading's "Technologie" is not
        // written over it.
        QTest::newRow("existing-group-found-ignoring-case-at-any-depth")
            << QStringLiteral("group") << QStringList{QStringLiteral("Inne")}
            << QStringLiteral("technologie/Kronika Miejska");
        // The name matches when case is ignored, but that node is a channel and can't hold others,
        // so a new group is made beside it.
        QTest::newRow("a-channel-of-that-name-is-no-group")
            << QStringLiteral("channel") << QStringList{QStringLiteral("TECHNOLOGIE"), QStringLiteral("Technologie")}
            << QStringLiteral("Technologie/Kronika Miejska");
    }

    void subscribesIntoTheHeadingsGroup()
    {
        QFETCH(QString, existing);
        QFETCH(QStringList, groups);
        QFETCH(QString, channel);

        Harness h;
        if (existing == QLatin1String("group")) {
            ChannelNode* other = h.tree.addGroup(h.tree.root(), QStringLiteral("Inne"));
            h.tree.addGroup(other, QStringLiteral("technologie"));
        } else if (existing == QLatin1String("channel")) {
            h.tree.addChannel(h.tree.root(), QStringLiteral("TECHNOLOGIE"), std::make_unique<TtvChannel>());
        }
        const QString kronika = h.server.url(QStringLiteral("/kronika.xml"));
        h.server.setEndpoint(QStringLiteral("/kronika.xml"), feedFile(QStringLiteral("rss-no-image.xml")));
        h.server.setEndpoint(QStringLiteral("/gazeta.xml"), feedFile(QStringLiteral("rss-channel-image.xml")));
        h.publish({{QStringLiteral("Technologie"), QString()},
                   {QStringLiteral("Kronika"), kronika},
                   {QStringLiteral("Gazeta"), h.server.url(QStringLiteral("/gazeta.xml"))}});
        showList(h, 3);

        // Just the channel's row is ticked and its heading is left alone. The group must come from
        // the heading above the row, not from a tick on the heading.
        h.row(1)->setCheckState(0, Qt::Checked);
        const QDateTime before = QDateTime::currentDateTime();
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QVERIFY(!h.form->isVisible());
        QVERIFY(MessageBox::shownTexts().isEmpty());
        QStringList rootChildren;
        for (const auto& child : h.tree.root()->children())
            rootChildren << child->name;
        QCOMPARE(rootChildren, groups);
        QCOMPARE(h.channels().filter(QStringLiteral("Kronika")), QStringList{channel});
        // "Gazeta" stands in the same block but is not ticked, so its feed must not even be
        // requested.
        QCOMPARE(h.server.hits(QStringLiteral("/gazeta.xml")), 0);

        const TtvChannel* record = h.record(QStringLiteral("Kronika Miejska"));
        QVERIFY(record);
        QCOMPARE(record->url, kronika);
        QCOMPARE(record->link, QStringLiteral("http://kronika.example/")); // not the atom:link before it
        QCOMPARE(record->description, QStringLiteral("Co słychać w mieście"));
        QCOMPARE(record->copyright, QStringLiteral("(c) Kronika 2024"));
        // This feed names no image, and archive.jpg is what a record gets in that case.
        QCOMPARE(record->image, QStringLiteral("archive.jpg"));
        QVERIFY(record->enabled);
        QVERIFY(record->alerts);
        // The second of slack lets a time kept in whole seconds pass: a start at 10:00:05.700 and
        // a stamp of 10:00:05.000 still agree.
        QVERIFY(record->lastupdate >= before.addSecs(-1) && record->lastupdate <= QDateTime::currentDateTime());
        // The identifier has braces and upper-case digits. QUuid::toString() writes lower-case
        // ones, which this pattern turns down.
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                    .match(record->GUID)
                    .hasMatch());
        // The probe's working file must be gone once the wizard has closed.
        QVERIFY(!QFile::exists(h.temp() + QStringLiteral("channel_info.xml")));
    }

    void everyTickedChannelGoesIntoItsHeadingsGroup()
    {
        Harness h;
        // Like a tree view whose model is reset by every change: the selection is lost.
        const auto add = h.sink.addChannel;
        // The original function is copied into add first, since the lambda replaces it and would
        // otherwise call itself. It wipes the selection after each addition, so a wizard that
        // looked up the target group through the selection would put the second channel of
        // "Polska" somewhere else. Both captures are references to locals, so this sink is good
        // for the length of the test.
        h.sink.addChannel = [&](ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record) {
            ChannelNode* node = add(parent, name, std::move(record));
            h.sink.selectNode(nullptr);
            return node;
        };
        // The first form was built before the sink changed, so another is built from the changed
        // one. publish() has to follow, because it sets the list address on the current form.
        h.form = std::make_unique<TfmNewChannelFrm>(h.http, h.sink, h.data(), h.temp());
        h.server.setEndpoint(QStringLiteral("/a.xml"), feedFile(QStringLiteral("rss-no-image.xml")));
        h.server.setEndpoint(QStringLiteral("/b.xml"), feedFile(QStringLiteral("rss-channel-image.xml")));
        h.server.setEndpoint(QStringLiteral("/c.xml"), feedFile(QStringLiteral("rdf-top-level-image.xml")));
        h.publish({{QStringLiteral("Bez grupy"), h.server.url(QStringLiteral("/c.xml"))},
                   {QStringLiteral("Polska"), QString()},
                   {QStringLiteral("A"), h.server.url(QStringLiteral("/a.xml"))},
                   {QStringLiteral("B"), h.server.url(QStringLiteral("/b.xml"))},
                   {QStringLiteral("Świat"), QString()},
                   {QStringLiteral("X"), h.server.url(QStringLiteral("/x.xml"))}});
        showList(h, 6);
        // Row 0 stands before the first heading, and rows 2 and 3 are "A" and "B" under "Polska",
        // whose heading is row 1.
        for (int index : {0, 2, 3})
            h.row(index)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QCOMPARE(MessageBox::shownTexts(), QStringList());
        // The entry without a heading lands directly under the root. The other two share one
        // group, although each addition lost the selection in between.
        QCOMPARE(h.channels(),
                 (QStringList{QStringLiteral("Moje kanały/Nauka i Technika"), QStringLiteral("Polska/Kronika Miejska"),
                              QStringLiteral("Polska/Gazeta Codzienna")}));
        QCOMPARE(h.tree.root()->childCount(), 2); // no group for "Świat", nothing ticked under it
    }

    void headingClickTogglesItsBlock_data()
    {
        // A click on the check box is already handled by the tree widget itself, while one on the
        // name needs the wizard to act. Both must end in one toggle; handling the box twice would
        // put the heading back where it was.
        QTest::addColumn<bool>("onCheckBox");
        QTest::newRow("click-on-the-name") << false;
        QTest::newRow("click-on-the-check-box") << true;
    }

    void headingClickTogglesItsBlock()
    {
        QFETCH(bool, onCheckBox);
        Harness h;
        h.publish({{QStringLiteral("Polska"), QString()},
                   {QStringLiteral("A"), h.server.url(QStringLiteral("/a.xml"))},
                   {QStringLiteral("B"), h.server.url(QStringLiteral("/b.xml"))},
                   {QStringLiteral("Świat"), QString()},
                   {QStringLiteral("C"), h.server.url(QStringLiteral("/c.xml"))}});
        showList(h, 5);
        // "B" is ticked beforehand so that the first click shows the rule: the block takes the
        // heading's new state. If each row were flipped instead, "B" would come out unticked.
        h.row(2)->setCheckState(0, Qt::Checked);

        // The position is worked out anew for each click. The event goes to the viewport, whose
        // coordinates both ways of finding the point use.
        const auto click = [&] {
            QTreeWidgetItem* heading = h.row(0);
            const QPoint at =
                onCheckBox ? checkBoxCentre(h.list(), heading) : h.list()->visualItemRect(heading).center();
            QTest::mouseClick(h.list()->viewport(), Qt::LeftButton, {}, at);
        };
        const auto states = [&] {
            QList<Qt::CheckState> result;
            for (int index = 0; index < h.list()->topLevelItemCount(); ++index)
                result << h.row(index)->checkState(0);
            return result;
        };

        click();
        // Rows 0 to 2 form the block of "Polska". It ends at the next heading, so "Świat" and "C"
        // stay unticked.
        QCOMPARE(states(),
                 (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Unchecked}));
        click();
        QCOMPARE(states(),
                 (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
    }

    void credentialsAndAlertsBelongToTheirRow()
    {
        Harness h;
        // Each endpoint accepts one pair of user and password. If the wizard mixed the rows up,
        // the download itself would fail and not just the later look at the records.
        auto withUser = [](const QString& file, const QString& user, const QString& password) {
            HttpTestServer::Endpoint endpoint = feedFile(file);
            endpoint.requireUser = user;
            endpoint.requirePassword = password;
            return endpoint;
        };
        h.server.setEndpoint(QStringLiteral("/a.xml"), withUser(QStringLiteral("rss-no-image.xml"),
                                                                QStringLiteral("ania"), QStringLiteral("tajne1")));
        h.server.setEndpoint(QStringLiteral("/b.xml"), withUser(QStringLiteral("rss-channel-image.xml"),
                                                                QStringLiteral("bartek"), QStringLiteral("tajne2")));
        h.publish({{QStringLiteral("A"), h.server.url(QStringLiteral("/a.xml")), QStringLiteral("1")},
                   {QStringLiteral("B"), h.server.url(QStringLiteral("/b.xml")), QStringLiteral("1")}});
        showList(h, 2);
        auto* user = h.control<QLineEdit>("edUserName");
        auto* password = h.control<QLineEdit>("edPassword");
        auto* alerts = h.control<QCheckBox>("cbBalloonAlerts");

        // The fields below the list show and edit the current row, so changing the row between
        // typing must store one pair and bring up the other.
        h.list()->setCurrentItem(h.row(0));
        QTest::keyClicks(user, QStringLiteral("ania"));
        QTest::keyClicks(password, QStringLiteral("tajne1"));
        h.list()->setCurrentItem(h.row(1));
        QCOMPARE(user->text(), QString()); // the second row has its own, empty ones
        QTest::keyClicks(user, QStringLiteral("bartek"));
        QTest::keyClicks(password, QStringLiteral("tajne2"));
        // Turned off while the second row is current, so the first row has to show it ticked again
        // when it comes back, and its record must keep alerts on.
        QTest::mouseClick(alerts, Qt::LeftButton);
        QVERIFY(!alerts->isChecked());
        h.list()->setCurrentItem(h.row(0));
        QCOMPARE(user->text(), QStringLiteral("ania"));
        QCOMPARE(password->text(), QStringLiteral("tajne1"));
        QVERIFY(alerts->isChecked());
        // No cell holds a password as its text: screen readers read every cell, hidden ones too.
        for (int row : {0, 1}) {
            for (int column = 0; column < h.list()->columnCount(); ++column)
                QVERIFY2(!h.row(row)->text(column).startsWith(QLatin1String("tajne")), qPrintable(h.row(row)->text(column)));
        }

        h.row(0)->setCheckState(0, Qt::Checked);
        h.row(1)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QCOMPARE(MessageBox::shownTexts(), QStringList());
        QCOMPARE(h.channels(), (QStringList{QStringLiteral("Moje kanały/Kronika Miejska"),
                                            QStringLiteral("Moje kanały/Gazeta Codzienna")}));
        const TtvChannel* a = h.record(QStringLiteral("Kronika Miejska"));
        const TtvChannel* b = h.record(QStringLiteral("Gazeta Codzienna"));
        QCOMPARE(QStringList({a->username, a->password}), QStringList({"ania", "tajne1"}));
        QCOMPARE(QStringList({b->username, b->password}), QStringList({"bartek", "tajne2"}));
        QVERIFY(a->alerts);
        QVERIFY(!b->alerts);
    }

    void nothingCheckedKeepsTheDialogOpen()
    {
        Harness h;
        h.publish(
            {{QStringLiteral("Nauka"), QString()}, {QStringLiteral("A"), h.server.url(QStringLiteral("/a.xml"))}});
        showList(h, 2);
        // The button is on as soon as the list has rows, ticked or not, so the missing choice
        // comes to light here at the click.
        QTest::mouseClick(h.next(), Qt::LeftButton);
        QCOMPARE(MessageBox::shownTexts(), QStringList{QStringLiteral("Zaznacz kanały do dodania na liście.")});
        QCOMPARE(MessageBox::shownCaptions(), QStringList{QStringLiteral("Informacja:")});
        QVERIFY(h.form->isVisible());
        // The root counts as a node, so 1 stands for a tree with nothing in it. Other tests use
        // the same number to show that nothing was added.
        QCOMPARE(h.tree.nodeCount(), 1); // no group for a heading without ticked channels
    }

    void probeOutcomes_data()
    {
        QTest::addColumn<QString>("fixture"); // empty: the server answers 404
        QTest::addColumn<QString>("name");    // of the channel added; empty when none
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("message"); // "%1" stands for the address

        QTest::newRow("rdf-image-beside-the-channel")
            << QStringLiteral("rdf-top-level-image.xml") << QStringLiteral("Nauka i Technika")
            << QStringLiteral("http://nauka.example/logo.png") << QString();
        QTest::newRow("rss-image-inside-the-channel")
            << QStringLiteral("rss-channel-image.xml") << QStringLiteral("Gazeta Codzienna")
            << QStringLiteral("http://gazeta.example/logo.gif") << QString();
        QTest::newRow("feed-without-image-gets-archive-jpg")
            << QStringLiteral("rss-no-image.xml") << QStringLiteral("Kronika Miejska") << QStringLiteral("archive.jpg")
            << QString();
        QTest::newRow("atom-logo-and-alternate-link-resolved-against-xml-base")
            << QStringLiteral("atom-logo.xml") << QStringLiteral("Wydania Projektu")
            << QStringLiteral("http://wydania.example/logo.png") << QString();
        QTest::newRow("json-feed-icon") << QStringLiteral("jsonfeed.json") << QStringLiteral("Dziennik JSON")
                                        << QStringLiteral("http://json.example/ikona.png") << QString();
        // The body does arrive, so this is a format failure and its message names no address; the
        // 404 row below is a failed download, whose message does.
        QTest::newRow("body-that-is-no-xml") << QStringLiteral("not-xml.html") << QString() << QString()
                                             << QStringLiteral("Niepoprawny format kanału RSS");
        QTest::newRow("http-404") << QString() << QString() << QString()
                                  << QStringLiteral("Nie powiodło się pobieranie informacji o kanale %1");
    }

    void probeOutcomes()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        QFETCH(QString, image);
        QFETCH(QString, message);

        Harness h;
        const QString url = h.server.url(QStringLiteral("/feed.xml"));
        // With no endpoint set for the path, the server answers 404, which is what the row without
        // a fixture wants.
        if (!fixture.isEmpty())
            h.server.setEndpoint(QStringLiteral("/feed.xml"), feedFile(fixture));
        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(url);
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QVERIFY(!h.form->isVisible()); // closed whatever the outcome
        QVERIFY(h.control<QFrame>("pnProgress")->isHidden());
        QVERIFY(h.control<QTabWidget>("pgMain")->isEnabled());
        QVERIFY(!QFile::exists(h.temp() + QStringLiteral("channel_info.xml")));
        // One request for each outcome: a failed probe is not tried again, and a good one does not
        // fetch its feed twice.
        QCOMPARE(h.server.hits(QStringLiteral("/feed.xml")), 1);
        if (message.isEmpty()) {
            QCOMPARE(MessageBox::shownTexts(), QStringList());
            QCOMPARE(h.channels(), QStringList{QStringLiteral("Moje kanały/") + name});
            QCOMPARE(h.record(name)->image, image);
            QCOMPARE(h.record(name)->url, url);
        } else {
            // arg() is called just when the marker is there, as Qt prints a warning when a text
            // has no place for the argument.
            QCOMPARE(MessageBox::shownTexts(),
                     QStringList{message.contains(QLatin1String("%1")) ? message.arg(url) : message});
            QCOMPARE(MessageBox::shownCaptions(), QStringList{QStringLiteral("Błąd:")});
            QCOMPARE(h.tree.nodeCount(), 1);
        }
        // A failed download also leaves a line in the report, worded differently from the message
        // box. value(0) gives an empty entry when there are no lines, so the comparison fails
        // cleanly instead of reading past the end.
        if (fixture.isEmpty())
            QCOMPARE(h.report.lines().value(0).text, QStringLiteral("Niepoprawny adres URL (%1)").arg(url));
    }

    // A browser's feed: address, with a password written into it: the request goes to http with
    // the credentials, and the record keeps them in its own fields, the address without them.
    void feedAddressWithPasswordInIt()
    {
        Harness h;
        HttpTestServer::Endpoint guarded = feedFile(QStringLiteral("rss-no-image.xml"));
        guarded.requireUser = QStringLiteral("jan");
        // The colon is also the sign between user and password, so inside an address it has to be
        // written as %3A. The server accepts just the decoded form, which shows that the wizard
        // decodes it before sending.
        guarded.requirePassword = QStringLiteral("taj:ne");
        h.server.setEndpoint(QStringLiteral("/tajny.xml"), guarded);
        const QString url = h.server.url(QStringLiteral("/tajny.xml"));
        QVERIFY(url.startsWith(QLatin1String("http://")));
        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(QStringLiteral("feed://jan:taj%3Ane@") + url.mid(7));
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QCOMPARE(MessageBox::shownTexts(), QStringList());
        const TtvChannel* record = h.record(QStringLiteral("Kronika Miejska"));
        QVERIFY(record);
        QCOMPARE(record->url, url);
        QCOMPARE(record->username, QStringLiteral("jan"));
        QCOMPARE(record->password, QStringLiteral("taj:ne"));
    }

    // A feed: address from a channel list is the http one too.
    void probeOfFeedAddressGoesToHttp()
    {
        Harness h;
        h.server.setEndpoint(QStringLiteral("/feed.xml"), feedFile(QStringLiteral("rss-no-image.xml")));
        const QString url = h.server.url(QStringLiteral("/feed.xml"));
        // ProbeChannel() is called directly here, without showing the form, since the address
        // page's own handling of the text is not the subject. The arguments are address, user,
        // password and the alerts setting.
        QVERIFY(h.form->ProbeChannel(QStringLiteral("feed:") + url, QString(), QString(), true));
        QCOMPARE(h.server.hits(QStringLiteral("/feed.xml")), 1);
        QCOMPARE(h.record(QStringLiteral("Kronika Miejska"))->url, url);
    }

    // Typed, found on a page or reached by a redirect: a feed already in the tree is added
    // again only when the user says so.
    void feedAlreadyInTheTreeIsAskedAbout_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("yes");
        QTest::newRow("typed-no") << QStringLiteral("/feed.xml") << false;
        QTest::newRow("typed-yes") << QStringLiteral("/feed.xml") << true;
        QTest::newRow("by-redirect-no") << QStringLiteral("/stary.xml") << false;
        QTest::newRow("found-on-a-page-no") << QStringLiteral("/strona.html") << false;
        QTest::newRow("found-on-a-page-yes") << QStringLiteral("/strona.html") << true;
    }

    void feedAlreadyInTheTreeIsAskedAbout()
    {
        QFETCH(QString, typed);
        QFETCH(bool, yes);
        Harness h;
        const QString feed = h.server.url(QStringLiteral("/feed.xml"));
        auto known = std::make_unique<TtvChannel>();
        known->url = feed;
        h.tree.addChannel(h.tree.root(), QStringLiteral("Mam go"), std::move(known));
        h.server.setEndpoint(QStringLiteral("/feed.xml"), feedFile(QStringLiteral("rss-no-image.xml")));
        h.server.setEndpoint(QStringLiteral("/stary.xml"), HttpTestServer::redirect(QStringLiteral("/feed.xml")));
        h.server.setEndpoint(QStringLiteral("/strona.html"),
                             HttpTestServer::ok("<!DOCTYPE html>\n<html><head><title>S</title><link rel=\"alternate\" "
                                                "type=\"application/rss+xml\" href=\"/feed.xml\"></head></html>",
                                                "text/html"));

        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(typed));
        // The answer must be set before the click, because the question is asked and answered
        // while the click is being handled.
        MessageBox::setNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QCOMPARE(MessageBox::shownCaptions(), QStringList{QStringLiteral("Pytanie:")});
        const QString question = MessageBox::shownTexts().value(0);
        QVERIFY2(question.contains(QStringLiteral("ten kanał już jest na liście kanałów")), qPrintable(question));
        // The question names the channel as the tree knows it, "Mam go", and the address of the
        // feed itself, not the typed "/stary.xml" or "/strona.html".
        QVERIFY2(question.startsWith(QStringLiteral("Mam go (") + feed), qPrintable(question));
        QCOMPARE(int(h.tree.records().size()), yes ? 2 : 1);
        QVERIFY(!h.form->isVisible());
    }

    // What a feed says of itself is cut to what a record keeps, and the tree file stays loadable:
    // a description of 9,000,000 '>' (72 MB in the tree file) made the next start clear the list.
    void feedTextsAreBoundedAndTheTreeStaysLoadable()
    {
        Harness h;
        // A bare '>' is allowed in XML text, so the body is well formed without escaping, yet each
        // one takes 8 bytes in the tree file. That makes it a cheap way to get a very large
        // record.
        const QByteArray many(9000000, '>');
        h.server.setEndpoint(QStringLiteral("/duzy.xml"),
                             HttpTestServer::ok("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + many +
                                                    "</title><link>http://example.com/</link><description>" + many +
                                                    "</description><copyright>" + many + "</copyright></channel></rss>",
                                                "text/xml"));
        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(QStringLiteral("/duzy.xml")));
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QCOMPARE(MessageBox::shownTexts(), QStringList());
        QCOMPARE(h.tree.records().size(), size_t(1));
        const TtvChannel& record = *h.tree.records().front();
        QCOMPARE(record.description, QString(4000, u'>'));
        QCOMPARE(record.copyright, QString(1000, u'>'));
        QCOMPARE(h.tree.root()->child(0)->name, QString(250, u'>'));

        const QString path = h.data() + QStringLiteral("tvChannels.xml");
        // A round trip through the file: saving must succeed, loading must accept the result, and
        // the description must come back unchanged in spite of its escapes.
        QVERIFY(TreeFile(h.vault).save(path, h.tree));
        ChannelTree loaded;
        QVERIFY(TreeFile(h.vault).load(path, loaded).ok);
        QCOMPARE(loaded.records().front()->description, record.description);
    }

    // The wizard's probe holds a feed to the merge's node budget: a feed that no sync would read is
    // not subscribed, and its tree is never built whole.
    void feedPastTheNodeBudgetIsRefused()
    {
        Harness h;
        QByteArray body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title>";
        // The empty elements alone already pass the budget by one, so the outcome does not hang on
        // how the elements around them are counted.
        body += QByteArray("<x/>").repeated(int(MaxFeedNodes) + 1);
        body += "</channel></rss>";
        h.server.setEndpoint(QStringLiteral("/wezly.xml"), HttpTestServer::ok(body, "text/xml"));
        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(QStringLiteral("/wezly.xml")));
        QTest::mouseClick(h.next(), Qt::LeftButton);

        // The body is well-formed XML, yet the user gets the same message as for something that is
        // no feed.
        QCOMPARE(MessageBox::shownTexts(), QStringList{TfmNewChannelFrm::badFormatText()});
        QCOMPARE(h.tree.records().size(), size_t(0));
    }

    // A channel whose record would take the tree file past what its load accepts is not added.
    void channelThatWouldMakeTheTreeUnloadableIsRefused()
    {
        Harness h;
        const TreeFile treeFile(h.vault);
        for (int i = 0; i < 2; ++i)
            h.tree.addChannel(h.tree.root(), QStringLiteral("Duży"), std::make_unique<TtvChannel>());
        // The size with empty descriptions is taken first, so that the filler can be worked out to
        // leave about 16,000 bytes free. At 8 bytes a character in two channels, each added
        // character costs 16 bytes, hence the division.
        const qint64 empty = treeFile.serializedSize(h.tree);
        const int each = int((TreeFile::MaxFileSize - 16000 - empty) / 16); // 8 bytes a '>', two channels
        // Written straight into the records, past the cut to 4000 characters that a probe makes;
        // going through the wizard could not fill the file like this.
        for (const auto& record : h.tree.records())
            record->description = QString(each, u'>');
        // Confirms the starting point. Without it a refusal could be due to a tree that was too
        // large from the start.
        QVERIFY(treeFile.fits(h.tree));
        // The description of 4000 '>' stays within the limit for a record but takes 32,000 bytes
        // in the file, twice the room left.
        h.server.setEndpoint(QStringLiteral("/feed.xml"),
                             HttpTestServer::ok("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title>"
                                                "<description>" +
                                                    QByteArray(4000, '>') + "</description></channel></rss>",
                                                "text/xml"));
        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(QStringLiteral("/feed.xml")));
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QCOMPARE(MessageBox::shownCaptions(), QStringList{QStringLiteral("Błąd:")});
        QCOMPARE(MessageBox::shownTexts(), QStringList{TfmNewChannelFrm::treeTooLargeText()});
        QCOMPARE(h.tree.records().size(), size_t(2));
        QVERIFY(treeFile.fits(h.tree));
    }

    void findsTheFeedBehindAPage_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("choice");         // the row the user picks; -1 cancels; unused for one feed
        QTest::addColumn<int>("offered");        // feeds offered to choose from; 0 when none was asked
        QTest::addColumn<QString>("feedPath");   // of the channel added; empty when none
        QTest::addColumn<QString>("message");

        // The relative address is resolved against the page: "kanaly/rss.xml" seen from
        // "/site/index.html" gives "/site/kanaly/rss.xml". With one feed announced, nobody is
        // asked.
        QTest::newRow("one relative rss link is taken")
            << QByteArray("<link rel=\"alternate\" type=\"application/rss+xml\" href=\"kanaly/rss.xml\">") << 0
            << 0 << "/site/kanaly/rss.xml" << QString();
        // Here the base element decides. Against the page's own folder "atom.xml" would be
        // "/site/atom.xml", where the server has nothing.
        QTest::newRow("base names the folder of the atom feed")
            << QByteArray("<base href=\"/inne/\"><link rel=\"alternate\" type=\"application/atom+xml\" "
                          "href=\"atom.xml\">")
            << 0 << 0 << "/inne/atom.xml" << QString();
        QTest::newRow("several: the second is chosen")
            << QByteArray("<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Atom\" href=\"/inne/atom.xml\">"
                          "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"RSS\" href=\"kanaly/rss.xml\">")
            << 1 << 2 << "/site/kanaly/rss.xml" << QString();
        // Cancelling is the user's own decision, so no message follows, and nothing is added.
        QTest::newRow("several: the choice is cancelled")
            << QByteArray("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/inne/atom.xml\">"
                          "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"kanaly/rss.xml\">")
            << -1 << 2 << QString() << QString();
        // A link that is not an alternate feed does not count, and the page is then reported like
        // any other body that is no feed.
        QTest::newRow("none announced") << QByteArray("<link rel=\"stylesheet\" href=\"a.css\">") << 0 << 0
                                        << QString() << "Niepoprawny format kanału RSS";
    }

    void findsTheFeedBehindAPage()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, choice);
        QFETCH(int, offered);
        QFETCH(QString, feedPath);
        QFETCH(QString, message);

        Harness h;
        h.server.setEndpoint(QStringLiteral("/site/index.html"),
                             HttpTestServer::ok("<!DOCTYPE html>\n<html><head><title>Strona</title>" + head +
                                                    "</head><body><p>Treść</p></body></html>",
                                                "text/html"));
        h.server.setEndpoint(QStringLiteral("/site/kanaly/rss.xml"), feedFile(QStringLiteral("rss-no-image.xml")));
        h.server.setEndpoint(QStringLiteral("/inne/atom.xml"), feedFile(QStringLiteral("atom-logo.xml")));
        // A choice is prepared just for the rows that expect the dialog.
        if (offered > 0)
            FeedChoiceDialog::setNextChoice(choice);

        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(QStringLiteral("/site/index.html")));
        QTest::mouseClick(h.next(), Qt::LeftButton);

        // offered() holds one list of feeds for each time the dialog came up. The outer size tells
        // whether the user was asked at all, the inner one how many feeds there were to choose
        // from.
        QCOMPARE(FeedChoiceDialog::offered().size(), offered > 0 ? 1 : 0);
        if (offered > 0)
            QCOMPARE(FeedChoiceDialog::offered().at(0).size(), offered);
        QCOMPARE(MessageBox::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(!h.form->isVisible());
        QVERIFY(!QFile::exists(h.temp() + QStringLiteral("channel_info.xml")));
        if (feedPath.isEmpty()) {
            QCOMPARE(h.tree.nodeCount(), 1);
            return;
        }
        QCOMPARE(h.tree.records().size(), size_t(1));
        QCOMPARE(h.tree.records().front()->url, h.server.url(feedPath));
        // Choosing or following a link must lead to one download of the feed, not a second one
        // after the wizard has recognised it.
        QCOMPARE(h.server.hits(feedPath), 1);
    }

    void feedOnAnotherServerGetsNoCredentials()
    {
        Harness h;
        // Two servers listening at the same time need different ports, and the port is enough to
        // make this one another server.
        HttpTestServer other;
        other.setEndpoint(QStringLiteral("/rss.xml"), feedFile(QStringLiteral("rss-no-image.xml")));
        const QString otherUrl = other.url(QStringLiteral("/rss.xml"));
        // The attributes stand without quotes, which HTML allows and XML does not, so the link has
        // to be read as HTML. The page asks for a login, so the credentials are really in use
        // before the wizard moves on to the other server.
        HttpTestServer::Endpoint page = HttpTestServer::ok(
            "<html><head><link rel=alternate type=application/rss+xml href=\"" + otherUrl.toUtf8() + "\"></head></html>",
            "text/html");
        page.requireUser = QStringLiteral("jan");
        page.requirePassword = QStringLiteral("tajne");
        h.server.setEndpoint(QStringLiteral("/strona.html"), page);

        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(QStringLiteral("/strona.html")));
        h.control<QLineEdit>("edUserName")->setText(QStringLiteral("jan"));
        h.control<QLineEdit>("edPassword")->setText(QStringLiteral("tajne"));
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QCOMPARE(h.tree.records().size(), size_t(1));
        QCOMPARE(h.tree.records().front()->url, otherUrl);
        QVERIFY(h.tree.records().front()->username.isEmpty());
        // One recorded request must exist, or the loop after this would pass without having looked
        // at anything.
        QCOMPARE(other.hits(QStringLiteral("/rss.xml")), 1);
        for (const HttpTestServer::Request& request : other.requests())
            QVERIFY(!request.hasHeader("Authorization"));
    }

    void cancelDuringAStalledProbeAddsNothing()
    {
        Harness h;
        HttpTestServer::Endpoint stalled = feedFile(QStringLiteral("rss-no-image.xml"));
        // A minute is far longer than the test should run, so the probe can end in good time just
        // by being cancelled.
        stalled.latencyMs = 60000;
        h.server.setEndpoint(QStringLiteral("/wolny.xml"), stalled);
        h.server.setEndpoint(QStringLiteral("/szybki.xml"), feedFile(QStringLiteral("rss-channel-image.xml")));
        // Cancel is pressed once the request is at the server, while the probe waits for it.
        QPushButton* cancel = h.control<QPushButton>("btCancel");
        // The signal comes while the click on btNext is still waiting in the probe. A queued
        // connection delivers the press from the event loop after the server's handler has
        // returned, much as a real click would arrive. This relies on the probe running an event
        // loop while it waits.
        const QMetaObject::Connection pressCancel =
            connect(&h.server, &HttpTestServer::requestReceived, cancel,
                    [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); }, Qt::QueuedConnection);

        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(QStringLiteral("/wolny.xml")));
        QTest::mouseClick(h.next(), Qt::LeftButton);
        // Without this the request of the second subscription below would press Cancel as well.
        disconnect(pressCancel);

        QCOMPARE(h.server.hits(QStringLiteral("/wolny.xml")), 1);
        QVERIFY(!h.form->isVisible());
        QCOMPARE(h.tree.nodeCount(), 1);
        // The user stopped the probe himself, so it must not be reported as a failed download.
        QCOMPARE(MessageBox::shownTexts(), QStringList());
        QVERIFY(h.control<QFrame>("pnProgress")->isHidden());

        // The next subscription runs at once and adds its one channel.
        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(QStringLiteral("/szybki.xml")));
        QTest::mouseClick(h.next(), Qt::LeftButton);
        QCOMPARE(h.channels(), QStringList{QStringLiteral("Moje kanały/Gazeta Codzienna")});
    }

    void loginAskedKeepsTheAddress()
    {
        Harness h;
        HttpTestServer::Endpoint guarded = feedFile(QStringLiteral("rss-no-image.xml"));
        guarded.requireUser = QStringLiteral("jan");
        guarded.requirePassword = QStringLiteral("tajne");
        h.server.setEndpoint(QStringLiteral("/tajny.xml"), guarded);
        const QString url = h.server.url(QStringLiteral("/tajny.xml"));

        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(url);
        QTest::mouseClick(h.next(), Qt::LeftButton);
        // Unlike the other failures, a missing login keeps the wizard open. The message gives the
        // address and points to the two fields, and the address stays for the next attempt.
        QCOMPARE(MessageBox::shownTexts(),
                 QStringList{TfmNewChannelFrm::probeFailedText() + url +
                             "\n\nSerwer wymaga nazwy użytkownika i hasła. Wpisz je w polach „Użytkownik:” i „Hasło:” "
                             "i spróbuj ponownie."});
        QVERIFY(h.form->isVisible());
        QCOMPARE(h.control<QLineEdit>("edURL")->text(), url);
        QCOMPARE(h.tree.nodeCount(), 1);

        MessageBox::clearShown();
        h.control<QLineEdit>("edUserName")->setText(QStringLiteral("jan"));
        // The server refuses this password, so the advice to fill the fields in gives way to a
        // message that the given ones were not accepted. The earlier texts were cleared, so
        // value(0) is the new message.
        h.control<QLineEdit>("edPassword")->setText(QStringLiteral("złe"));
        QTest::mouseClick(h.next(), Qt::LeftButton);
        QVERIFY(MessageBox::shownTexts().value(0).endsWith("Serwer nie przyjął podanej nazwy użytkownika i hasła."));
        QVERIFY(h.form->isVisible());

        // Just the password is entered again: after a refused login the user name must still be in
        // its field.
        h.control<QLineEdit>("edPassword")->setText(QStringLiteral("tajne"));
        QTest::mouseClick(h.next(), Qt::LeftButton);
        QVERIFY(!h.form->isVisible());
        QCOMPARE(h.record(QStringLiteral("Kronika Miejska"))->username, QStringLiteral("jan"));
    }

    void credentialsNeverGoToTheNextAddress()
    {
        Harness h;
        HttpTestServer::Endpoint guarded = feedFile(QStringLiteral("rss-no-image.xml"));
        guarded.requireUser = QStringLiteral("jan");
        guarded.requirePassword = QStringLiteral("tajne");
        h.server.setEndpoint(QStringLiteral("/first.xml"), guarded);
        h.server.setEndpoint(QStringLiteral("/second.xml"), feedFile(QStringLiteral("rss-channel-image.xml")));

        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(QStringLiteral("/first.xml")));
        h.control<QLineEdit>("edUserName")->setText(QStringLiteral("jan"));
        h.control<QLineEdit>("edPassword")->setText(QStringLiteral("tajne"));
        QTest::mouseClick(h.next(), Qt::LeftButton);
        QCOMPARE(h.record(QStringLiteral("Kronika Miejska"))->username, QStringLiteral("jan"));
        QCOMPARE(h.record(QStringLiteral("Kronika Miejska"))->password, QStringLiteral("tajne"));
        // A successful subscription empties both fields. The wizard is kept and opened again, so
        // anything left here would be sent along with the next address.
        QVERIFY(h.control<QLineEdit>("edUserName")->text().isEmpty());
        QVERIFY(h.control<QLineEdit>("edPassword")->text().isEmpty());

        // Forgets the guarded feed's requests, which rightly carried a login, so the loop below
        // looks just at those made for the second address.
        h.server.clearRequests();
        h.showUrlPage();
        h.control<QLineEdit>("edURL")->setText(h.server.url(QStringLiteral("/second.xml")));
        QTest::mouseClick(h.next(), Qt::LeftButton);

        QCOMPARE(h.server.hits(QStringLiteral("/second.xml")), 1);
        for (const HttpTestServer::Request& request : h.server.requests())
            QVERIFY2(!request.hasHeader("Authorization"), request.path.toUtf8());
        QVERIFY(h.record(QStringLiteral("Gazeta Codzienna"))->username.isEmpty());
        QVERIFY(h.record(QStringLiteral("Gazeta Codzienna"))->password.isEmpty());
    }

    void probeGoesUnderTheSelection_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("parent");
        // With nothing selected the new channel goes under the root. A selected group takes it in,
        // and a selected channel passes it on to the group it stands in.
        QTest::newRow("nothing-selected-the-root") << QString() << QStringLiteral("Moje kanały");
        QTest::newRow("group-selected-the-group") << QStringLiteral("Grupa") << QStringLiteral("Grupa");
        QTest::newRow("channel-selected-its-group") << QStringLiteral("Stary") << QStringLiteral("Grupa");
    }

    void probeGoesUnderTheSelection()
    {
        QFETCH(QString, selected);
        QFETCH(QString, parent);
        Harness h;
        ChannelNode* group = h.tree.addGroup(h.tree.root(), QStringLiteral("Grupa"));
        ChannelNode* old = h.tree.addChannel(group, QStringLiteral("Stary"), std::make_unique<TtvChannel>());
        // The selection is set through the sink, the same object the wizard was given to learn
        // about the tree.
        if (!selected.isEmpty())
            h.sink.selectNode(selected == QLatin1String("Grupa") ? group : old);
        h.server.setEndpoint(QStringLiteral("/feed.xml"), feedFile(QStringLiteral("rss-no-image.xml")));

        QVERIFY(h.form->ProbeChannel(h.server.url(QStringLiteral("/feed.xml")), QStringLiteral("u"),
                                     QStringLiteral("p"), false));
        // In each of the rows the new channel is last in tree order: after "Stary" in the group,
        // or after the group itself under the root.
        QCOMPARE(h.channels().last(), parent + QStringLiteral("/Kronika Miejska"));
        const TtvChannel* record = h.record(QStringLiteral("Kronika Miejska"));
        // The endpoint asks for no login, yet the user and password given to the probe are kept in
        // the record.
        QCOMPARE(QStringList({record->username, record->password}), QStringList({"u", "p"}));
        QVERIFY(!record->alerts);
    }

    void listFailureShowsItsMessage_data()
    {
        // Four ways to end without a list: the server has no such file, the answer is HTML whose
        // unclosed br makes it no valid XML, the setting is empty, or it names a file the data
        // folder does not have. The user sees the same message for each.
        QTest::addColumn<QString>("setting"); // "%1" stands for the server's base address
        QTest::newRow("http-404") << QStringLiteral("%1/brak.xml");
        QTest::newRow("answer-that-is-no-xml") << QStringLiteral("%1/strona.html");
        QTest::newRow("empty-setting") << QString();
        QTest::newRow("file-missing-in-the-data-folder") << QStringLiteral("brak.xml");
    }

    void listFailureShowsItsMessage()
    {
        QFETCH(QString, setting);
        Harness h;
        h.server.setEndpoint(QStringLiteral("/strona.html"),
                             HttpTestServer::ok("<html><body>Konserwacja<br></body></html>", "text/html"));
        // A list from an earlier opening must not pass for this one.
        QVERIFY(TestFolders::writeFile(h.temp() + QStringLiteral("lvChannels.xml"),
                                       listDocument({{QStringLiteral("Stary"), QStringLiteral("http://stary/")}})));
        // Just the rows with a marker get the server's base address filled in; the empty setting
        // and the bare file name are passed on as they are.
        h.form->setChannelsListUrl(setting.contains(QLatin1String("%1")) ? setting.arg(h.server.url(QString()))
                                                                         : setting);
        h.showListPage();
        QTRY_COMPARE(MessageBox::shownTexts(),
                     QStringList{QStringLiteral("Nie powiodło się pobieranie listy kanałów z serwera.")});
        QCOMPARE(MessageBox::shownCaptions(), QStringList{QStringLiteral("Błąd:")});
        // The file left from before holds the channel "Stary", so an empty list shows that the
        // wizard did not fall back on it.
        QCOMPARE(h.list()->topLevelItemCount(), 0);
        QVERIFY(!h.next()->isEnabled());
        // The failure must give the pages back, so that the user can still type an address.
        QTRY_VERIFY(h.control<QTabWidget>("pgMain")->isEnabled());
    }

    void listReadFromDiskWithoutDownload_data()
    {
        QTest::addColumn<bool>("asFileUrl");
        QTest::newRow("shipped-setting-names-a-file-in-the-data-folder") << false;
        QTest::newRow("file-url-of-the-same-list") << true;
    }

    void listReadFromDiskWithoutDownload()
    {
        QFETCH(bool, asFileUrl);
        // Declared before the harness, so the shipped files are still in place for as long as the
        // wizard that reads them exists.
        TestFolders shipped;
        shipped.installShippedData();
        const QString data = shipped.programFolder() + QStringLiteral("data/");
        Harness h(data);
        // The name comes from the shipped config.ini itself, so the test fails if that setting and
        // the file in the data folder stop matching.
        const QString setting =
            settings::readText(IniFile(data + QStringLiteral("config.ini")), settings::key::ChannelsListURL);
        // The same file is named in two ways: bare, to be looked up in the wizard's data folder,
        // and as a complete file URL.
        h.form->setChannelsListUrl(asFileUrl ? QUrl::fromLocalFile(data + setting).toString() : setting);
        h.showListPage();
        // A loose lower bound, so entries can come and go in the shipped list without a change
        // here.
        QTRY_VERIFY(h.list()->topLevelItemCount() > 30);
        QVERIFY(MessageBox::shownTexts().isEmpty());
        QVERIFY(h.server.requests().isEmpty());
        QCOMPARE(h.row(0)->data(0, Qt::UserRole).toInt(), int(TfmNewChannelFrm::headingRow));
        // A list from disk also ends up as lvChannels.xml in the temp folder, byte for byte the
        // same, just where a downloaded one is kept.
        QCOMPARE(TestFolders::readFile(h.temp() + QStringLiteral("lvChannels.xml")),
                 TestFolders::readFile(data + QStringLiteral("channels.xml")));
    }

    void keysActAsTheButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("hits");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("escape-cancels") << int(Qt::Key_Escape) << QStringLiteral("/feed.xml") << 0 << false;
        QTest::newRow("enter-subscribes") << int(Qt::Key_Return) << QStringLiteral("/feed.xml") << 1 << false;
        // Key_Enter is the key on the number pad and Key_Return the main one, so the two rows
        // between them cover both.
        QTest::newRow("enter-does-nothing-while-the-button-is-off") << int(Qt::Key_Enter) << QString() << 0 << true;
    }

    void keysActAsTheButtons()
    {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(int, hits);
        QFETCH(bool, stillOpen);
        Harness h;
        h.server.setEndpoint(QStringLiteral("/feed.xml"), feedFile(QStringLiteral("rss-no-image.xml")));
        h.showUrlPage();
        auto* url = h.control<QLineEdit>("edURL");
        // An empty cell stands for the bare scheme, which keeps the button off.
        url->setText(typed.isEmpty() ? QStringLiteral("http://") : h.server.url(typed));
        // The key goes to the check box, which has no use for Escape or Enter of its own, so it is
        // the dialog that has to act on it.
        QTest::keyClick(h.control<QCheckBox>("cbBalloonAlerts"), Qt::Key(key));
        QCOMPARE(h.server.hits(QStringLiteral("/feed.xml")), hits);
        QCOMPARE(h.form->isVisible(), stillOpen);
        // The root plus one channel for each download: 1 when the key led to no request and 2 when
        // it subscribed.
        QCOMPARE(h.tree.nodeCount(), 1 + hits);
    }
};

// Makes the main function with the application object that widgets need. The moc output is
// included after it because a class with Q_OBJECT defined in a source file has no header of its
// own for moc to work from.
QTEST_MAIN(TstNewChannelFrm)
#include "tst_newchannelfrm.moc"

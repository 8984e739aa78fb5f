/*
 * Checks that a libxml2 document can be freed in small steps and that the calling thread decides
 * when disposal happens. One test drives xml::freeDocumentPiece over documents of different
 * shapes, writing out what remains between calls until a call reports the document gone. The other
 * two hand documents to xml::disposeDocument and watch xml::documentsAwaitingDisposal: those given
 * from the main thread wait for its event loop, one from a worker thread does not. That count is
 * shared, so a test that queues documents must also wait for zero.
 */
#include "DocumentDisposal.h"

#include <QTest>
#include <QThread>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace {

QByteArray channelOf(int items, const QByteArray& item)
{
    QByteArray body = "<rss version=\"2.0\"><channel><title>Kanał</title>\n";
    for (int i = 0; i < items; ++i)
        body += item;
    return body + "</channel></rss>";
}

// Counts node, its following siblings and their descendants, elements only; null gives 0. Other
// nodes are not entered, so an entity reference is not followed into its declaration. An a holding
// b and c gives 1 + 2 = 3.
int elementCount(const xmlNode* node)
{
    int count = 0;
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            count += 1 + elementCount(node->children);
    }
    return count;
}

// Names in the parser's dictionary, entity references kept as nodes, as the stores are read.
xmlDoc* parsed(const QByteArray& bytes)
{
    return xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

} // namespace

class TestDocumentDisposal : public QObject
{
    Q_OBJECT

private slots:
    void freesInPiecesWhateverTheShape_data();
    void freesInPiecesWhateverTheShape();
    void waitsForTheEventLoopOnTheMainThread();
    void freesAtOnceOffTheMainThread();
};

void TestDocumentDisposal::freesInPiecesWhateverTheShape_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("leastPieces"); // calls of a budget of ten, the last freeing the document

    const QByteArray item = "<item GUID=\"{1}\"><title>T &amp; t</title><description><![CDATA[<p>x</p>]]>"
                            "</description><unread>1</unread></item>\n";
    QTest::newRow("a channel of many items") << channelOf(2000, item) << 200;
    QTest::newRow("a small channel, freed whole") << channelOf(10, item) << 1;
    QTest::newRow("containers nested in containers")
        << QByteArray("<a>" + QByteArray("<b>" + QByteArray("<c><d/></c>").repeated(40) + "</b>").repeated(40) + "</a>")
        << 36; // a container of 32 children or fewer goes whole

    QTest::newRow("a root alone") << QByteArray("<rss/>") << 1;
    QTest::newRow("a DTD, entities, ids, comments and instructions")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"tekst\"><!ATTLIST i id ID #IMPLIED>]>"
                      "<?xml-stylesheet href=\"a.xsl\"?><!-- c --><r xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                      "<i id=\"x1\"><dc:creator>&e;</dc:creator><!-- c --><?p i?></i></r>")
        << 1;
    // Both attributes are ids, one through the ATTLIST and one as xml:id, so the x and y prefixes
    // keep the 600 values distinct. The least count is 300 elements / 10 = 30.
    QByteArray ids;
    for (int i = 0; i < 300; ++i)
        ids += "<i id=\"x" + QByteArray::number(i) + "\" xml:id=\"y" + QByteArray::number(i) + "\">&e;</i>";
    QTest::newRow("many elements with ids and entity references")
        << QByteArray("<!DOCTYPE r [<!ENTITY e \"tekst\"><!ATTLIST i id ID #IMPLIED>]><r>" + ids + "</r>") << 30;
}

void TestDocumentDisposal::freesInPiecesWhateverTheShape()
{
    QFETCH(QByteArray, document);
    QFETCH(int, leastPieces);
    xmlDoc* doc = parsed(document);
    QVERIFY(doc);
    int calls = 0;
    int elements = elementCount(xmlDocGetRootElement(doc));
    while (!xml::freeDocumentPiece(doc, 10)) {
        ++calls;
        QVERIFY2(calls < 100000, "the document is never freed");
        // What is left stays a document that can be written out, a little smaller each time.
        const int left = elementCount(xmlDocGetRootElement(doc));
        // A call that returns false must have removed at least one element; taking only text would
        // fail here.
        QVERIFY(left < elements);
        elements = left;
        xmlChar* bytes = nullptr;
        int size = 0;
        // The dump visits the remaining nodes, so a link left to a freed one can show up here. The
        // buffer is the caller's to free.
        xmlDocDumpMemory(doc, &bytes, &size);
        QVERIFY(bytes && size > 0);
        xmlFree(bytes);
    }
    // The final call, which returned true, is not in calls, so one is added: a document freed at
    // once gives 0 + 1 = 1.
    QCOMPARE_GE(calls + 1, leastPieces);
}

void TestDocumentDisposal::waitsForTheEventLoopOnTheMainThread()
{
    xml::disposeDocument(parsed(channelOf(3000, "<item><title>t</title></item>")));
    xml::disposeDocument(parsed("<rss/>"));
    QCOMPARE(xml::documentsAwaitingDisposal(), 2);
    QTRY_COMPARE(xml::documentsAwaitingDisposal(), 0);
    // A second round after the first emptied the queue.
    xml::disposeDocument(parsed(channelOf(3000, "<item><title>t</title></item>")));
    QCOMPARE(xml::documentsAwaitingDisposal(), 1);
    QTRY_COMPARE(xml::documentsAwaitingDisposal(), 0);
}

void TestDocumentDisposal::freesAtOnceOffTheMainThread()
{
    xmlDoc* doc = parsed(channelOf(3000, "<item><title>t</title></item>"));
    QVERIFY(doc);
    std::unique_ptr<QThread> thread(QThread::create([doc] { xml::disposeDocument(doc); }));
    thread->start();
    // wait() blocks the main thread without running its event loop, so a document queued there
    // would still be counted below.
    QVERIFY(thread->wait());
    QCOMPARE(xml::documentsAwaitingDisposal(), 0);
}

QTEST_GUILESS_MAIN(TestDocumentDisposal)
#include "tst_documentdisposal.moc"

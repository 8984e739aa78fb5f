#include "ItemPage.h"
#include "XmlDocument.h"

#include <QTest>

namespace {

// The store as the page builder writes documents: UTF-8, by libxml2.
QByteArray dumped(xmlDoc* doc)
{
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
    QByteArray bytes(reinterpret_cast<const char*>(text), text ? size : 0);
    xmlFree(text);
    return bytes;
}

// The item element whose GUID attribute is guid, anywhere below node.
xmlNode* itemWithGuid(xmlNode* node, const QString& guid)
{
    for (xmlNode* child = node->children; child; child = child->next) {
        if (xml::isElement(child) && xml::attribute(child, "GUID") == guid)
            return child;
        if (xmlNode* found = itemWithGuid(child, guid))
            return found;
    }
    return nullptr;
}

} // namespace

// The page of one item: the store without the item's siblings, and never more than the store.
class TestItemPage : public QObject
{
    Q_OBJECT

private slots:
    void namespacesAreNotDeclaredAgain_data();
    void namespacesAreNotDeclaredAgain();
};

void TestItemPage::namespacesAreNotDeclaredAgain_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QByteArray>("kept"); // a piece of the item as the page must write it

    QTest::newRow("rdf-items-beside-the-channel")
        << QByteArray("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                      "xmlns=\"http://purl.org/rss/1.0/\" xmlns:enc=\"http://purl.oclc.org/net/rss_2.0/enc#\">"
                      "<channel rdf:about=\"c\"><title>R</title></channel>"
                      "<item rdf:about=\"1\" GUID=\"{1}\"><title>1</title>"
                      "<enc:enclosure rdf:resource=\"a.ogg\"/></item>"
                      "<item rdf:about=\"2\" GUID=\"{2}\"><title>2</title></item>"
                      "<textinput rdf:about=\"t\"><title>t</title></textinput></rdf:RDF>")
        << "{2}" << QByteArray("<item rdf:about=\"2\" GUID=\"{2}\"><title>2</title></item>");
    // Each of many small elements would carry the long address again.
    QByteArray many =
        "<rss version=\"2.0\" xmlns:m=\"http://example.com/" + QByteArray(400, 'n') + "\"><channel><title>K</title>";
    for (int n = 0; n < 200; ++n)
        many += "<m:c/>";
    many += "<item GUID=\"{1}\"><m:c>x</m:c></item><item GUID=\"{2}\"/></channel></rss>";
    QTest::newRow("many-namespaced-elements-of-the-channel")
        << many << "{1}" << QByteArray("<item GUID=\"{1}\"><m:c>x</m:c></item>");
    QTest::newRow("the-store-own-declarations-stay")
        << QByteArray(
               "<rss version=\"2.0\"><channel><title>K</title>"
               "<item GUID=\"{1}\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>A</dc:creator></item>"
               "<item GUID=\"{2}\"/></channel></rss>")
        << "{1}"
        << QByteArray(
               "<item xmlns:dc=\"http://purl.org/dc/elements/1.1/\" GUID=\"{1}\"><dc:creator>A</dc:creator></item>");
}

void TestItemPage::namespacesAreNotDeclaredAgain()
{
    QFETCH(QByteArray, store);
    QFETCH(QString, guid);
    QFETCH(QByteArray, kept);

    XmlDocument doc = XmlDocument::fromBuffer(store);
    QVERIFY2(!doc.isNull(), qPrintable(doc.errorString()));
    xmlNode* item = itemWithGuid(doc.root(), guid);
    QVERIFY(item);

    const QByteArray page = itempage::document(doc.get(), item);
    QVERIFY2(page.contains(kept), page.constData());
    QCOMPARE(page.count("xmlns"), dumped(doc.get()).count("xmlns"));
    QVERIFY(page.size() < dumped(doc.get()).size());
    const XmlDocument parsed = XmlDocument::fromBuffer(page);
    QVERIFY2(!parsed.isNull(), page.constData());
}

QTEST_GUILESS_MAIN(TestItemPage)
#include "tst_itempage.moc"

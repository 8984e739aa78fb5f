/*
 * Runs the item commands and hands their results to the clipboard, the desktop, a printer or an
 * export file. The link, mail and export commands start from selectedRow(), and selectedLink()
 * goes on from there to the item's node. Printing instead takes the page last completed in the
 * content view and has two halves: acPrintHeaderExecute() starts it and printDone() ends it, with
 * m_printer set in between. Dialogs let events run, so what was checked before one is checked
 * again after it.
 */
#include "ItemActions.h"

#include "ContentUrls.h"
#include "ContentView.h"
#include "DesktopLinks.h"
#include "FileDialog.h"
#include "HeadersPresenter.h"
#include "ItemAddresses.h"
#include "ItemExport.h"
#include "ItemMail.h"
#include "MessageBox.h"
#include "XmlDocument.h"

#include <QApplication>
#include <QClipboard>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

ItemActions::ItemActions(HeadersPresenter& headers, ContentView& content, const QString& dataFolder,
                         const QString& makerAddress, QWidget* window)
    : QObject(window)
    , m_headers(headers)
    , m_content(content)
    , m_dataFolder(dataFolder)
    , m_makerAddress(makerAddress)
    , m_window(window)
    , m_choosePrinter([this](QPrinter& printer) {
        QPrintDialog dialog(&printer, m_window);
        return dialog.exec() == QDialog::Accepted;
    })
{
    connect(&m_content, &ContentView::printFinished, this, &ItemActions::printDone);
}

ItemActions::~ItemActions() = default;

void ItemActions::setErrorHandler(std::function<void(const QString&)> handler)
{
    m_errorHandler = std::move(handler);
}

void ItemActions::setPrinterChooser(std::function<bool(QPrinter&)> chooser)
{
    m_choosePrinter = std::move(chooser);
}

// Null for a selection of no rows or of several, so a row command called then does nothing,
// whatever the state of its menu entry.
const HeaderRow* ItemActions::selectedRow() const
{
    return rowCommandsEnabled(m_headers.selectedCount()) ? m_headers.firstSelected() : nullptr;
}

QString ItemActions::selectedLink() const
{
    // A missing link element is added empty to the document on view, as the store format has it.
    const HeaderRow* row = selectedRow();
    // A null row gives a null node, so once the check below has passed, row can be dereferenced.
    xmlNode* item = m_headers.GetItemNode(row);
    if (!item || !xml::childElementOrNew(item, "link"))
        return {};
    return itemLink(item, m_headers.source() ? m_headers.source()->feedAddress(*row) : QString());
}

void ItemActions::fail(const QString& message)
{
    if (m_errorHandler)
        m_errorHandler(message);
    else
        qWarning("%s", qPrintable(message));
}

void ItemActions::acCopyLinkExecute()
{
    if (selectedRow())
        QApplication::clipboard()->setText(selectedLink());
}

void ItemActions::acOpenLinkExecute()
{
    if (!selectedRow())
        return;
    // The link comes from the feed's item, so only what isBrowserLink() accepts is passed to the
    // desktop.
    const QString link = selectedLink();
    if (isBrowserLink(link))
        openOnDesktop(QUrl(link)); // a failure to open is not reported
}

void ItemActions::acSendAsMailExecute()
{
    const HeaderRow* row = selectedRow();
    if (!row)
        return;
    openMail(mailtoUrl({row->title, selectedLink()}));
}

void ItemActions::acChannelsSendChannelExecute(const QString& channelName, const QString& feedUrl)
{
    openMail(mailtoUrl(recommendChannelMail(channelName, feedUrl, m_makerAddress)));
}

QString ItemActions::noMailProgramText()
{
    return QStringLiteral("Nie można otworzyć programu pocztowego: w systemie nie ustawiono domyślnego programu "
                          "do obsługi poczty e-mail.");
}

void ItemActions::openMail(const QUrl& mailto)
{
    // The desktop says when no program takes mailto: addresses; without this nothing would happen.
    if (!openOnDesktop(mailto))
        MessageBox::information(m_window, QStringLiteral("Informacja:"), noMailProgramText());
}

void ItemActions::acPrintHeaderExecute()
{
    // m_printer stays set from the start of a print until printDone(), so one print runs at a
    // time.
    if (m_printer) {
        fail(QStringLiteral("poprzedni wydruk jeszcze trwa"));
        return;
    }
    if (m_content.lastCompletedUrl().isEmpty()) {
        fail(QStringLiteral("brak strony do wydrukowania"));
        return;
    }
    // Held locally until the user confirms, so a cancelled dialog leaves m_printer null and
    // isPrinting() false.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!m_choosePrinter(*printer))
        return;
    // The dialog let events run: the state is taken as it is now.
    if (m_printer || m_content.lastCompletedUrl().isEmpty()) {
        fail(QStringLiteral("brak strony do wydrukowania"));
        return;
    }
    // The printer moves into the member before printing starts, because print() returns before the
    // page is done and the printer has to outlive this call.
    m_printer = std::move(printer);
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty()) {
        // Printing to a file keeps the page's text as text; the printer path would render images.
        m_content.browser()->page()->printToPdf(m_printer->outputFileName(), m_printer->pageLayout(),
                                                m_printer->pageRanges());
    } else {
        m_content.browser()->print(m_printer.get());
    }
}

void ItemActions::printDone(bool ok)
{
    if (!m_printer)
        return;
    // Released before the error handler and the signal run, so a slot that starts the next print
    // is not turned away as busy.
    m_printer.reset();
    if (!ok)
        fail(QStringLiteral("drukowanie strony nie powiodło się"));
    emit printFinished(ok);
}

void ItemActions::acSaveToFileExecute()
{
    if (!selectedRow())
        return;
    const QString chosen =
        FileDialog::saveFileName(m_window, QStringLiteral("Eksportuj..."), QStringLiteral("Dokument XML (*.xml)"));
    if (chosen.isEmpty())
        return;
    // The dialog let events run: the row is looked up again.
    const HeaderRow* row = selectedRow();
    if (!row)
        return;
    const ExportNames names = exportNames(chosen);
    QString error;
    const HeaderSource* source = m_headers.source();
    if (!source)
        return;
    // An archive source exports its page file as a whole; from a channel's store the row's guid
    // picks the item to export.
    const bool written =
        source->kind() == OnView::Source::Archive
            ? exportArchivePage(source->pageFile(), names.exportName, names.styleRef, &error)
            : exportChannelItem(source->pageFile(), row->guid, names.exportName, names.styleRef, &error);
    if (!written) {
        fail(error);
        return;
    }
    // Reached only once the export is written, so a failed one copies no style sheet. The folder
    // and the name are joined as they stand, with no separator added.
    copyExportStyleSheet(m_dataFolder + workingStyleSheetName(), names.styleName);
}

#pragma once

#include <QObject>
#include <QString>

#include <libxml/tree.h>

#include <functional>
#include <memory>

class ContentView;
struct HeaderRow;
class HeadersPresenter;
class QPrinter;
class QUrl;
class QWidget;

// The commands on the item of the selected headers row (copy and open its link, mail it, print and
// export its page) and the recommendation of a channel by mail.
class ItemActions : public QObject
{
    Q_OBJECT
public:
    ItemActions(HeadersPresenter& headers, ContentView& content, const QString& dataFolder, const QString& makerAddress,
                QWidget* window);
    ~ItemActions() override;

    // The enable rule of the five row commands.
    static bool rowCommandsEnabled(int selectedRows) { return selectedRows == 1; }

    // Errors of printing and export go here (the application error handler).
    void setErrorHandler(std::function<void(const QString&)> handler);
    // Asks the user for the printer (the print dialog until set); false when cancelled.
    void setPrinterChooser(std::function<bool(QPrinter&)> chooser);

    void acCopyLinkExecute();
    void acOpenLinkExecute();
    void acSendAsMailExecute();
    void acPrintHeaderExecute();
    void acSaveToFileExecute();
    void acChannelsSendChannelExecute(const QString& channelName, const QString& feedUrl);

    bool isPrinting() const { return m_printer != nullptr; }

    // Said when the desktop has no program for mailto: addresses.
    static QString noMailProgramText();

signals:
    void printFinished(bool ok);

private:
    const HeaderRow* selectedRow() const;
    QString selectedLink() const;
    void fail(const QString& message);
    void openMail(const QUrl& mailto);
    void printDone(bool ok);

    HeadersPresenter& m_headers;
    ContentView& m_content;
    QString m_dataFolder;
    QString m_makerAddress;
    QWidget* m_window;
    std::function<void(const QString&)> m_errorHandler;
    std::function<bool(QPrinter&)> m_choosePrinter;
    std::unique_ptr<QPrinter> m_printer; // alive while the engine prints into it
};

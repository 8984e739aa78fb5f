#pragma once

#include <QDialog>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <functional>

class ChannelNode;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RetentionBox;
class UpdateIntervalBox;

// "Właściwości kanału:": one channel's name, address, options, description and credentials, with
// what the feed said about itself. Created once and reused; edit() fills it from a channel node,
// shows it modally and writes back only when it is closed with OK.
// Enter anywhere closes it with OK (Ctrl+Enter or Shift+Enter starts a new line in the
// description), Escape with Cancel.
class TfmEditChannelFrm : public QDialog
{
    Q_OBJECT
public:
    // Hands an address to the user's browser; only http and https addresses ever reach it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    // Gives the node its new name; the main window passes one that also tells its tree model.
    using Renamer = std::function<void(ChannelNode& node, const QString& name)>;

    explicit TfmEditChannelFrm(QWidget* parent = nullptr, const QLocale& locale = QLocale::system());

    // Fills, shows modally and on OK writes back. Returns true when closed with OK. A node that
    // is no channel opens nothing and gives false.
    bool edit(ChannelNode& node);

    // The steps of edit(), for callers that show the dialog themselves.
    void load(const ChannelNode& node);
    // Writes back in this order: name (through the renamer), url, description, enabled,
    // username, password, link, alerts, the update interval. Nothing else of the record is touched.
    void applyTo(ChannelNode& node) const;

    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    void setRenamer(Renamer renamer) { m_rename = std::move(renamer); }

    // The link as it was loaded (the label may show it shortened).
    QString link() const { return m_link; }

    // "b.d.": what the date labels show for a value that cannot be shown.
    static QString noDateText();
    // True for an address the link may open: http or https with a host.
    static bool isWebAddress(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void fitCopyRight();
    void lbLinkClick();

    QLineEdit* edName;
    QLineEdit* edURL;
    QCheckBox* cbEnabled;
    QCheckBox* cbBalloonAlerts;
    UpdateIntervalBox* gbUpdateInterval;
    RetentionBox* gbRetention;
    QPlainTextEdit* mmDescription;
    QLineEdit* edUserName;
    QLineEdit* edPassword;
    QLabel* lbLink;
    QLineEdit* lbCopyRight;
    QLabel* lbLastUpdate;
    QLabel* lbLastBuild;
    QPushButton* btCancel;
    QPushButton* btOK;

    QLocale m_locale;
    QString m_link;
    QString m_description; // as loaded: an untouched description goes back byte for byte
    UrlOpener m_openUrl;
    Renamer m_rename;
};

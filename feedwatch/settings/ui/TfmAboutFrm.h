#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;

// "O programie": the product's name, the licence text and the note on the edition. Created once at
// start-up, when the licence file is read; shown modally from the main menu. Enter and Escape close
// it wherever the focus is.
class TfmAboutFrm : public QDialog
{
    Q_OBJECT
public:
    // firm: the firm this edition is made for, named in the rights notice and the edition note.
    explicit TfmAboutFrm(const QString& firm, QWidget* parent = nullptr);

    // Reads the rich-text licence into the licence box; false with error when the file cannot be
    // read (the box then stays empty). The text is read this once, never again while running.
    bool loadLicense(const QString& path, QString* error = nullptr);

    static QString licenseFileName() { return QStringLiteral("licencja.rtf"); }

    QTextBrowser* licenseBox() const { return reLicense; }
    QPushButton* closeButton() const { return btClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* imLogo = nullptr;
    QLabel* imFiller = nullptr;
    QLabel* lbName = nullptr;
    QLabel* lbRights = nullptr;
    QTextBrowser* reLicense = nullptr;
    QPlainTextEdit* meEdition = nullptr;
    QPushButton* btClose = nullptr;
};

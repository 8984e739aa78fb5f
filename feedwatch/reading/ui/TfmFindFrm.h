#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Wyszukaj:": collects a text, the field to search and whether to search the archive or every
// channel's store. It lives as long as the program, so its entries stay between openings.
class TfmFindFrm : public QDialog
{
    Q_OBJECT
public:
    enum class Field { Description, Author, Title };

    explicit TfmFindFrm(QWidget* parent = nullptr);

    QString text() const;
    Field field() const;
    bool searchArchive() const;
    bool searchAllChannels() const;

private:
    QLineEdit* edWhat;
    QRadioButton* cbDesc;
    QRadioButton* cbAut;
    QRadioButton* cbTit;
    QCheckBox* cbArch;
    QCheckBox* cbAllChannels;
    QPushButton* btOK;
    QPushButton* btCancel;
};

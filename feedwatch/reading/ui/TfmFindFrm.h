#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Wyszukaj:": collects a text, the field to search and whether to search the archive. It lives
// as long as the program, so its entries stay between openings.
class TfmFindFrm : public QDialog
{
    Q_OBJECT
public:
    enum class Field { Description, Author, Title };

    explicit TfmFindFrm(QWidget* parent = nullptr);

    QString text() const;
    Field field() const;
    bool searchArchive() const;

private:
    QLineEdit* edWhat;
    QRadioButton* cbDesc;
    QRadioButton* cbAut;
    QRadioButton* cbTit;
    QCheckBox* cbArch;
    QPushButton* btOK;
    QPushButton* btCancel;
};

/*
 * Builds a search form and reports what was entered: a text, one of three fields and where to
 * look. The accessors read the widgets directly, so they are meant to be asked once exec() has
 * returned Accepted. Nothing here resets the entries, so they are still there when the same object
 * is run again.
 */
#include "TfmFindFrm.h"
#include "PlainText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmFindFrm::TfmFindFrm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmFindFrm"));
    setWindowTitle(QStringLiteral("Wyszukaj:"));
    edWhat = new QLineEdit;
    edWhat->setObjectName(QStringLiteral("edWhat"));
    auto* label = plainLabel(QStringLiteral("&Wyszukaj zawierające:"));
    label->setBuddy(edWhat);
    cbDesc = new QRadioButton(QStringLiteral("w polu \"&Opis\""));
    cbDesc->setObjectName(QStringLiteral("cbDesc"));
    // One field is chosen from the start, so field() has an answer without a click.
    cbDesc->setChecked(true);
    cbAut = new QRadioButton(QStringLiteral("w polu \"&Autor\""));
    cbAut->setObjectName(QStringLiteral("cbAut"));
    cbTit = new QRadioButton(QStringLiteral("w polu \"&Tytuł\""));
    cbTit->setObjectName(QStringLiteral("cbTit"));
    cbArch = new QCheckBox(QStringLiteral("&Przeszukuj archiwum"));
    cbArch->setObjectName(QStringLiteral("cbArch"));
    cbAllChannels = new QCheckBox(QStringLiteral("Przeszukuj wszystkie kanały"));
    cbAllChannels->setObjectName(QStringLiteral("cbAllChannels"));
    // One place is searched at a time: the archive or the channels.
    connect(cbArch, &QCheckBox::toggled, this, [this](bool on) {
        // Only switching on acts. Ticking cbArch while cbAllChannels is ticked unticks the latter,
        // whose own toggled(false) then does nothing, so the two handlers cannot loop. Both may be
        // off.
        if (on)
            cbAllChannels->setChecked(false);
    });
    connect(cbAllChannels, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbArch->setChecked(false);
    });
    btOK = new QPushButton(QStringLiteral("&OK"));
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Anuluj"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    // The widgets were made without a parent; this layout gives them the dialog as theirs. Sharing
    // it also makes the three radio buttons exclude one another.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edWhat);
    layout->addWidget(cbDesc);
    layout->addWidget(cbAut);
    layout->addWidget(cbTit);
    layout->addWidget(cbArch);
    layout->addWidget(cbAllChannels);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TfmFindFrm::text() const
{
    // Returned as typed, spaces included; ReadingPane::find drops a search whose text is empty.
    return edWhat->text();
}

TfmFindFrm::Field TfmFindFrm::field() const
{
    return cbAut->isChecked() ? Field::Author : cbTit->isChecked() ? Field::Title : Field::Description;
}

bool TfmFindFrm::searchArchive() const
{
    // When this or searchAllChannels() holds, ReadingPane::find hands the search to its caller
    // instead of selecting rows in the list.
    return cbArch->isChecked();
}

bool TfmFindFrm::searchAllChannels() const
{
    return cbAllChannels->isChecked();
}

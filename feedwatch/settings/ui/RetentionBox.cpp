#include "RetentionBox.h"

#include "PlainText.h"
#include "TtvChannel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int kDefaultDays = 30;

} // namespace

RetentionBox::RetentionBox(Kind kind, QWidget* parent)
    : QGroupBox(kind == Kind::Settings ? QStringLiteral(" Przechowywanie: ") : QStringLiteral("Przechowywanie: "),
                parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("gbRetention"));
    cbKeepItems = new QComboBox;
    cbKeepItems->setObjectName(QStringLiteral("cbKeepItems"));
    if (kind == Kind::Channel)
        cbKeepItems->addItem(QStringLiteral("jak w ustawieniach"));
    cbKeepItems->addItems(
        {QStringLiteral("przechowuj"), QStringLiteral("przechowuj zawsze"), QStringLiteral("nie przechowuj")});
    cbKeepItems->setAccessibleName(QStringLiteral("Przechowuj wiadomości usunięte z kanału"));

    seKeepDays = new QSpinBox;
    seKeepDays->setObjectName(QStringLiteral("seKeepDays"));
    seKeepDays->setRange(1, TtvChannel::MaxKeepDays);
    seKeepDays->setValue(kDefaultDays);
    seKeepDays->setAccessibleName(QStringLiteral("Przez ile dni przechowywać przeczytane"));
    lbKeepDays = plainLabel(QStringLiteral("dni"));

    seKeepCap = new QSpinBox;
    seKeepCap->setObjectName(QStringLiteral("seKeepCap"));
    // For a channel, the lowest value stands for the settings' cap.
    seKeepCap->setRange(kind == Kind::Channel ? 0 : 1, TtvChannel::MaxKeepCap);
    if (kind == Kind::Channel)
        seKeepCap->setSpecialValueText(QStringLiteral("domyślnie"));
    seKeepCap->setValue(kind == Kind::Channel ? 0 : 1000);
    seKeepCap->setAccessibleName(QStringLiteral("Najwyżej tyle wiadomości usuniętych z kanału"));

    auto* what = plainLabel(QStringLiteral("&Usunięte z kanału:"));
    what->setBuddy(cbKeepItems);
    auto* days = plainLabel(QStringLiteral("&Przeczytane przez:"));
    days->setBuddy(seKeepDays);
    auto* cap = plainLabel(QStringLiteral("N&ajwyżej:"));
    cap->setBuddy(seKeepCap);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setVerticalSpacing(4);
    grid->setHorizontalSpacing(4);
    grid->addWidget(what, 0, 0);
    grid->addWidget(cbKeepItems, 0, 1, 1, 2);
    grid->addWidget(days, 1, 0);
    grid->addWidget(seKeepDays, 1, 1);
    grid->addWidget(lbKeepDays, 1, 2);
    grid->addWidget(cap, 2, 0);
    grid->addWidget(seKeepCap, 2, 1);
    grid->addWidget(plainLabel(QStringLiteral("wiadomości")), 2, 2);
    grid->setColumnStretch(3, 1);

    connect(cbKeepItems, &QComboBox::currentIndexChanged, this, &RetentionBox::followChoice);
    setTabOrder(cbKeepItems, seKeepDays);
    setTabOrder(seKeepDays, seKeepCap);
    followChoice();
}

void RetentionBox::setKeepDays(std::optional<int> days)
{
    // The box is reused from channel to channel: days of their own start from the default.
    seKeepDays->setValue(kDefaultDays);
    if (!days) {
        cbKeepItems->setCurrentIndex(0); // a channel's "jak w ustawieniach"
    } else if (*days == TtvChannel::KeepAlways) {
        cbKeepItems->setCurrentIndex(offset() + Always);
    } else if (*days == TtvChannel::KeepNever) {
        cbKeepItems->setCurrentIndex(offset() + Never);
    } else {
        seKeepDays->setValue(*days);
        cbKeepItems->setCurrentIndex(offset() + ForDays);
    }
    followChoice();
}

std::optional<int> RetentionBox::keepDays() const
{
    const int index = cbKeepItems->currentIndex() - offset();
    if (index < 0)
        return std::nullopt;
    if (index == Always)
        return TtvChannel::KeepAlways;
    if (index == Never)
        return TtvChannel::KeepNever;
    return seKeepDays->value();
}

void RetentionBox::setKeepCap(std::optional<int> cap)
{
    seKeepCap->setValue(cap ? std::max(*cap, 1) : seKeepCap->minimum());
}

std::optional<int> RetentionBox::keepCap() const
{
    if (m_kind == Kind::Channel && seKeepCap->value() == seKeepCap->minimum())
        return std::nullopt;
    return seKeepCap->value();
}

int RetentionBox::choice() const
{
    return std::max(cbKeepItems->currentIndex() - offset(), 0);
}

int RetentionBox::daysValue() const
{
    return seKeepDays->value();
}

int RetentionBox::capValue() const
{
    return seKeepCap->value();
}

void RetentionBox::setSettings(int choice, int days, int cap)
{
    seKeepDays->setValue(days);
    seKeepCap->setValue(cap);
    // A value of no choice keeps for days, as a missing key does: history is never dropped on a guess.
    cbKeepItems->setCurrentIndex(offset() + (choice == Always || choice == Never ? choice : ForDays));
    followChoice();
}

QWidget* RetentionBox::firstControl() const
{
    return cbKeepItems;
}

QWidget* RetentionBox::lastControl() const
{
    return seKeepCap;
}

void RetentionBox::followChoice()
{
    const int index = cbKeepItems->currentIndex() - offset();
    seKeepDays->setEnabled(index == ForDays);
    lbKeepDays->setEnabled(index == ForDays);
    seKeepCap->setEnabled(index != Never);
}

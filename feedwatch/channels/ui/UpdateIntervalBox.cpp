/*
 * Lets the user choose between the general update interval and one of the channel's own, entered
 * as a number and a unit. The outside sees plain minutes, with 0 for the general setting;
 * setMinutes splits them into number and unit, and minutes multiplies them back. Both pass the
 * value through updateinterval::held. The unit decides the range of the number, and the radio
 * buttons decide whether number and unit can be edited.
 */
#include "UpdateIntervalBox.h"

#include "UpdateInterval.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QSpinBox>

#include <array>

namespace {

// The units in the order of the list: minutes, hours, days.
constexpr std::array<int, 3> kUnitMinutes{1, updateinterval::MinutesPerHour, updateinterval::MinutesPerDay};

} // namespace

UpdateIntervalBox::UpdateIntervalBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Aktualizacja: "), parent)
{
    setObjectName(QStringLiteral("gbUpdateInterval"));
    rbIntervalDefault = new QRadioButton(QStringLiteral("&jak w ustawieniach"));
    rbIntervalDefault->setObjectName(QStringLiteral("rbIntervalDefault"));
    rbIntervalOwn = new QRadioButton(QStringLiteral("&co:"));
    rbIntervalOwn->setObjectName(QStringLiteral("rbIntervalOwn"));
    auto* choice = new QButtonGroup(this);
    choice->addButton(rbIntervalDefault);
    choice->addButton(rbIntervalOwn);
    rbIntervalDefault->setChecked(true);

    seChannelInterval = new QSpinBox;
    seChannelInterval->setObjectName(QStringLiteral("seChannelInterval"));
    seChannelInterval->setAccessibleName(QStringLiteral("Co ile aktualizować kanał"));
    cbIntervalUnit = new QComboBox;
    cbIntervalUnit->setObjectName(QStringLiteral("cbIntervalUnit"));
    cbIntervalUnit->addItems({QStringLiteral("minut"), QStringLiteral("godzin"), QStringLiteral("dni")});
    cbIntervalUnit->setAccessibleName(QStringLiteral("Jednostka"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setVerticalSpacing(4);
    grid->addWidget(rbIntervalDefault, 0, 0, 1, 3);
    grid->addWidget(rbIntervalOwn, 1, 0);
    grid->addWidget(seChannelInterval, 1, 1);
    grid->addWidget(cbIntervalUnit, 1, 2);
    grid->setColumnStretch(3, 1);

    connect(cbIntervalUnit, &QComboBox::currentIndexChanged, this, &UpdateIntervalBox::unitChanged);
    connect(rbIntervalOwn, &QRadioButton::toggled, this, &UpdateIntervalBox::followChoice);
    setTabOrder(rbIntervalDefault, rbIntervalOwn);
    setTabOrder(rbIntervalOwn, seChannelInterval);
    setTabOrder(seChannelInterval, cbIntervalUnit);
    setMinutes(0);
}

void UpdateIntervalBox::setMinutes(int minutes)
{
    minutes = updateinterval::held(minutes);
    const bool own = minutes > 0;
    // An interval of its own starts from an hour.
    const int shown = own ? minutes : updateinterval::MinutesPerHour;
    int unit = 0;
    // Tries days, then hours; minutes need no test, as unit 0 is the fallback. So 2880 shows as 2
    // days, 1500 as 25 hours and 90 as 90 minutes.
    for (int i = int(kUnitMinutes.size()) - 1; i > 0; --i) {
        if (shown % kUnitMinutes[size_t(i)] == 0) {
            unit = i;
            break;
        }
    }
    cbIntervalUnit->setCurrentIndex(unit);
    // The range must fit the unit before the value is set, because the spin box clamps to it.
    // Called directly since an unchanged index emits no signal.
    unitChanged();
    seChannelInterval->setValue(shown / kUnitMinutes[size_t(unit)]);
    (own ? rbIntervalOwn : rbIntervalDefault)->setChecked(true);
    // toggled stays silent when the choice does not change, as in the constructor, where the
    // default is already checked.
    followChoice();
}

int UpdateIntervalBox::minutes() const
{
    if (!rbIntervalOwn->isChecked())
        return 0;
    // currentIndex is -1 when nothing is selected; that counts as minutes.
    const int unit = kUnitMinutes[size_t(std::max(cbIntervalUnit->currentIndex(), 0))];
    return updateinterval::held(seChannelInterval->value() * unit);
}

QWidget* UpdateIntervalBox::firstControl() const
{
    return rbIntervalDefault;
}

QWidget* UpdateIntervalBox::lastControl() const
{
    return cbIntervalUnit;
}

// Changing the unit by hand keeps the number, not the duration: 5 hours become 5 days. A number
// outside the new range moves to its nearest end.
void UpdateIntervalBox::unitChanged()
{
    const int unit = kUnitMinutes[size_t(std::max(cbIntervalUnit->currentIndex(), 0))];
    // Minutes start at the shortest interval a channel may ask for; every unit ends at a year.
    seChannelInterval->setRange(unit == 1 ? updateinterval::MinMinutes : 1, updateinterval::MaxMinutes / unit);
}

void UpdateIntervalBox::followChoice()
{
    const bool own = rbIntervalOwn->isChecked();
    seChannelInterval->setEnabled(own);
    cbIntervalUnit->setEnabled(own);
}

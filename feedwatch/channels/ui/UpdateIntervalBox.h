#pragma once

#include <QGroupBox>

class QComboBox;
class QRadioButton;
class QSpinBox;

// "Aktualizacja: " in the channel properties: the channel's own interval between timed
// synchronisations, or "jak w ustawieniach". Holds minutes (0: as the settings say) and shows
// them in the largest unit that divides them.
class UpdateIntervalBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit UpdateIntervalBox(QWidget* parent = nullptr);

    void setMinutes(int minutes);
    int minutes() const;

    QWidget* firstControl() const;
    QWidget* lastControl() const;

private:
    void unitChanged();
    void followChoice();

    QRadioButton* rbIntervalDefault;
    QRadioButton* rbIntervalOwn;
    QSpinBox* seChannelInterval;
    QComboBox* cbIntervalUnit;
};

#pragma once

#include <QGroupBox>

#include <optional>

class QComboBox;
class QLabel;
class QSpinBox;

// "Przechowywanie: ": what a channel's store keeps of the items that left its feed. Read items
// stay for a number of days after they left, always, or not at all; unread ones stay until the
// cap lets them go. In the settings it holds the default of every channel; in a channel's
// properties "jak w ustawieniach" is a choice of its own, for the days and for the cap.
class RetentionBox : public QGroupBox
{
    Q_OBJECT
public:
    enum class Kind { Settings, Channel };

    // The list's choices in the settings, as cbKeepItems stores them.
    enum Choice { ForDays = 0, Always = 1, Never = 2 };

    explicit RetentionBox(Kind kind, QWidget* parent = nullptr);

    // Days as a channel record holds them: a number, TtvChannel::KeepAlways or KeepNever; absent
    // (a channel's "jak w ustawieniach") reads as the default days in the settings.
    void setKeepDays(std::optional<int> days);
    std::optional<int> keepDays() const;
    void setKeepCap(std::optional<int> cap);
    std::optional<int> keepCap() const;

    // The settings' three keys: the choice, the days and the cap as the fields hold them.
    int choice() const;
    int daysValue() const;
    int capValue() const;
    void setSettings(int choice, int days, int cap);

    QWidget* firstControl() const;
    QWidget* lastControl() const;

private:
    void followChoice();
    int offset() const { return m_kind == Kind::Channel ? 1 : 0; }

    const Kind m_kind;
    QComboBox* cbKeepItems;
    QSpinBox* seKeepDays;
    QLabel* lbKeepDays;
    QSpinBox* seKeepCap;
};

#pragma once

#include <QSpinBox>

// The synchronisation interval field (whole minutes). Its value is its text read as an integer,
// text that is no integer counting as the minimum. The limits apply when the user finishes
// editing (the focus leaves, Enter, OK), never on a keystroke, so "30" and "45" can be typed digit
// by digit. value() is always in range. Only digits, signs and the decimal separator can be
// typed; any other character beeps.
class IntervalSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    static constexpr int minimumMinutes = 30;
    static constexpr int maximumMinutes = 2000;

    explicit IntervalSpinBox(QWidget* parent = nullptr);

    // The text read as an integer (the minimum for text that is no integer), not yet in range.
    int textValue() const;

    QValidator::State validate(QString& input, int& pos) const override;

protected:
    int valueFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isTypable(QChar c) const;
};

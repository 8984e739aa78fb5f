#pragma once

#include <QString>

class QLabel;
class QWidget;

// Feed and user text shown exactly as written. Qt takes a label's or a tip's text that looks like
// markup for rich text, and loads what its tags name (an <img> of /dev/zero read the device without
// end): every label is plain text, and a tip carries its text escaped.
QLabel* plainLabel(const QString& text = QString(), QWidget* parent = nullptr);
QLabel* plainLabel(QWidget* parent);
// A tip that shows text as it is, line breaks and spaces kept; empty for empty text (no tip).
QString plainToolTip(const QString& text);

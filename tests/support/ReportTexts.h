#pragma once

#include "SyncReport.h"

#include <QStringList>

// The report's lines as the dialog shows them, for comparing with what a test expects.
inline QStringList reportTexts(const SyncReport& report)
{
    QStringList texts;
    for (const ReportLine& line : report.lines())
        texts << line.text;
    return texts;
}

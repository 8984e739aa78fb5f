#pragma once

#include "AutorunEntry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TfmConfigFrm;

// Carries out the settings dialog's autorun box on the system's autorun entry: a tick registers
// the program at once, an untick removes the entry, whatever OK or Cancel follows. A failed
// registration goes to the error handler and the box stays ticked; a failed removal is ignored.
class AutorunSwitch : public QObject
{
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const QString& message)>;

    // programPath is the program file the entry starts (the running program's own file).
    AutorunSwitch(TfmConfigFrm& dialog, std::unique_ptr<autorun::AutorunEntry> entry, const QString& programPath,
                  QObject* parent = nullptr);
    ~AutorunSwitch() override;

    // The default shows the internal-error message over the dialog.
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

    // What a click leaves: true registers, false removes.
    void apply(bool ticked);

private:
    std::unique_ptr<autorun::AutorunEntry> m_entry;
    QString m_programPath;
    ErrorHandler m_errorHandler;
};

/*
 * Connects the dialog's autorunClicked signal to the autorun entry: apply registers or unregisters
 * the program and hands a registration error to m_errorHandler.
 */
#include "AutorunSwitch.h"

#include "AppInfo.h"
#include "MessageBox.h"
#include "TfmConfigFrm.h"

#include <QFile>

// The default handler refers to the dialog, which must therefore still exist whenever a
// registration can fail.
AutorunSwitch::AutorunSwitch(TfmConfigFrm& dialog, std::unique_ptr<autorun::AutorunEntry> entry,
                             const QString& programPath, QObject* parent)
    : QObject(parent)
    , m_entry(std::move(entry))
    , m_programPath(programPath)
    , m_errorHandler([&dialog](const QString& message) {
        MessageBox::error(&dialog, appinfo::captionInformation(), TfmConfigFrm::internalErrorText(message));
    })
{
    connect(&dialog, &TfmConfigFrm::autorunClicked, this, &AutorunSwitch::apply);
}

AutorunSwitch::~AutorunSwitch() = default;

void AutorunSwitch::apply(bool ticked)
{
    if (!ticked) {
        m_entry->unregisterProgram();
        return;
    }
    std::string error;
#ifdef _WIN32
    const std::filesystem::path program(m_programPath.toStdWString());
#else
    // Paths outside Windows are bytes, so the name goes through the file system's encoding.
    const std::filesystem::path program(QFile::encodeName(m_programPath).toStdString());
#endif
    if (!m_entry->registerProgram(program, error) && m_errorHandler)
        m_errorHandler(QString::fromStdString(error));
}

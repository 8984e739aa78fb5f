#pragma once

#include <QString>
#include <QtGlobal>

// Where a download shows its progress: the caller's status line and progress bar. The download
// core sees only this interface, so it needs no widgets.
class DownloadProgress
{
public:
    virtual ~DownloadProgress() = default;

    virtual void setStatusText(const QString& text) = 0;
    virtual void progressBegin(qint64 total) = 0; // total is 0 when the server announces no length
    virtual void progressAt(qint64 done) = 0;
    virtual void progressEnd() = 0;
};

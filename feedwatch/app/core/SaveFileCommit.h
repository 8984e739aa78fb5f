#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

class QSaveFile;

// Commits a QSaveFile only when every byte reached the disk. QSaveFile::commit() alone renames
// even when the flush of its last buffered chunk or the sync fails (a full disk), which would
// replace a good file with a truncated one. On failure the old file stays and the temporary
// file is removed; `error` gets the reason.
bool CommitSaveFile(QSaveFile& file, QString* error = nullptr);

// Writes bytes to path through a temporary file beside it, committed by CommitSaveFile(): path
// then holds all of bytes, or what it held before. error gets the reason of a failure.
bool SaveBytesToFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);

// The same for a scratch file written again at every use (the working style sheet): replaced
// whole by a rename, but not synced. Syncing would wait for whatever else the disk is writing
// back (a big store just merged), and a crash loses nothing that is not written again.
bool SaveScratchFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);

// CommitSaveFile() on a thread of its own, with idle run every few milliseconds until it is
// done: flushing and syncing a big file (or any file while the disk writes one back) can take a
// tenth of a second and more. Nothing else may touch the file meanwhile.
bool CommitSaveFileAside(QSaveFile& file, const std::function<void()>& idle, QString* error = nullptr);

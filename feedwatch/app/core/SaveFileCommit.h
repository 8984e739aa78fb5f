#pragma once

#include <QString>

class QSaveFile;

// Commits a QSaveFile only when every byte reached the disk. QSaveFile::commit() alone renames
// even when the flush of its last buffered chunk or the sync fails (a full disk), which would
// replace a good file with a truncated one. On failure the old file stays and the temporary
// file is removed; `error` gets the reason.
bool CommitSaveFile(QSaveFile& file, QString* error = nullptr);

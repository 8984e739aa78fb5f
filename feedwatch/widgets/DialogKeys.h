#pragma once

#include <Qt>

// In the program's dialogs Enter means OK, from whichever key of the two it comes.
inline bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

#pragma once

#include <QIcon>
#include <QPixmap>

// ilChannelsImages: the program's image list, indices as the rest of the code uses them.
namespace images {

enum Index {
    Group = 0,
    Channel = 1,
    Unread = 3,
    Read = 4,
    SortDescending = 5,
    SortAscending = 6,
    TabChannels = 7,
    TabArchive = 8,
    Enclosure = 9, // a paper clip: the item comes with a file
};

// The icon of an index; a null icon for an index the list does not have.
QIcon icon(int index);

// The program's feed mark at any size (the channel image, the wizard's and the banner's picture).
QPixmap feedMark(int size);

} // namespace images

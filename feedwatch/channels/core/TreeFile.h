#pragma once

#include "ChannelTree.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <functional>

class PasswordVault;

struct TreeLoadResult
{
    bool ok = true;
    QString errorText; // why the file counts as broken; for logs, never shown as is
    QString limitText; // set when the file is beyond a limit of TreeFile: the reason, in Polish, for the user
};

// Nodes about to be added: children's children become parent's last children, in their order.
struct TreeAddition
{
    const ChannelNode* parent = nullptr;
    const ChannelNode* children = nullptr;
};

// The channel tree file: UTF-16LE with a byte-order mark, CR LF after every line, one block
// of lines per node in tree order. Written line by line, read back with libxml2.
class TreeFile
{
public:
    // A file larger or deeper than this is refused: no channel list comes near, and loading it
    // would take minutes of work and memory out of proportion.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
    static constexpr int MaxDepth = 1000; // levels below the root
    explicit TreeFile(const PasswordVault& vault, const QLocale& locale = QLocale::system());

    QByteArray serialize(const ChannelTree& tree) const;
    // The size of the file serialize would give, with the addition made; nothing is built.
    qint64 serializedSize(const ChannelTree& tree, const TreeAddition& addition = {}) const;
    // The tree, with the addition made, gives a file that load accepts.
    bool fits(const ChannelTree& tree, const TreeAddition& addition = {}) const;
    // The same for one new channel, named name with a copy of record, as parent's last child.
    bool fitsWithChannel(const ChannelTree& tree, const ChannelNode* parent, const QString& name,
                         const TtvChannel& record) const;
    // Writes through a temporary file in the same folder, so a failed save keeps the old file.
    // A tree beyond MaxFileSize is not written at all: false, the old file kept.
    bool save(const QString& path, const ChannelTree& tree) const;

    // Clears the tree and fills it from the file; perNode runs once before each node element.
    // A missing, unreadable, not well-formed or otherwise broken file leaves the tree cleared, as
    // does one beyond MaxFileSize or MaxDepth.
    TreeLoadResult load(const QString& path, ChannelTree& tree, const std::function<void()>& perNode = {}) const;
    TreeLoadResult read(const QByteArray& bytes, ChannelTree& tree, const std::function<void()>& perNode = {}) const;

private:
    const PasswordVault& m_vault;
    QLocale m_locale;
};

struct TreeRecovery
{
    // Moves a broken tree file aside to treePath + ".broken" (replacing an older one), then
    // copies the empty tree file to treePath without overwriting; a failed copy is ignored.
    // Returns true when the empty tree now stands at treePath.
    static bool moveBrokenTreeAside(const QString& treePath, const QString& emptyTreePath);
};

-- The archive of kept items, one record per archived item. The build makes the empty database
-- archive.db from this text; the program opens it and never creates it.
PRAGMA journal_mode = WAL;
CREATE TABLE archive (
    nID INTEGER PRIMARY KEY,
    sTitle TEXT NOT NULL DEFAULT '',
    sDescription TEXT NOT NULL DEFAULT '',
    sAuthor TEXT NOT NULL DEFAULT '',
    sDate TEXT NOT NULL DEFAULT '',
    sLink TEXT NOT NULL DEFAULT '',
    sGUID TEXT NOT NULL DEFAULT '',
    sChGUID TEXT NOT NULL DEFAULT '',
    sChannelName TEXT NOT NULL DEFAULT '',
    sChannelLink TEXT NOT NULL DEFAULT '',
    sChannelImage TEXT NOT NULL DEFAULT '',
    -- An archived item starts read: it was chosen from a list the user was reading.
    bUnread INTEGER NOT NULL DEFAULT 0,
    -- The feed's own guid of the item (an Atom or JSON id); with sChGUID, sLink and sTitle what
    -- tells whether an item is archived already.
    sFeedGUID TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ixArchiveGUID ON archive (sGUID);
CREATE INDEX ixArchiveChannel ON archive (sChGUID);
-- Covers a headers row in the order of archiving: listing the whole archive reads this index, not
-- the table with its long descriptions.
CREATE INDEX ixArchiveRows ON archive (nID, sChGUID, sTitle, sDate, sAuthor, sGUID, sChannelName, bUnread);
CREATE INDEX ixArchiveChannelNames ON archive (sChannelName, sChGUID);
CREATE INDEX ixArchiveIdentity ON archive (sChGUID, sFeedGUID, sLink);

#pragma once

#include <QString>
#include <QTemporaryDir>

// A throw-away base folder for one test: the program folder with the shipped data copied in,
// and a separate per-user application-data folder. QStandardPaths runs in test mode, so the
// user's own config and data folders are never touched.
class TestFolders
{
public:
    TestFolders();

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path() + QLatin1Char('/'); }
    QString programFolder() const { return root() + QStringLiteral("program/"); }
    QString appDataFolder() const { return root() + QStringLiteral("appdata/"); }
    QString configFolder() const { return root() + QStringLiteral("config/"); }

    // Copies the data folder the build ships into programFolder()/data, the licence file into
    // programFolder() and creates programFolder()/temp.
    void installShippedData() const;

    static QByteArray readFile(const QString& path);
    static bool writeFile(const QString& path, const QByteArray& bytes);

private:
    QTemporaryDir m_dir;
};

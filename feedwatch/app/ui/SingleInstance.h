#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

// One running instance per program file: starts from the same path share a key derived from
// that path; a second start asks the first to come forward and ends. Copies installed in other
// folders have other keys and run side by side.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& programPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True for the first instance, which then listens for later starts.
    bool claim();
    // From a second instance: tells the first one to come forward.
    void notifyFirst() const;

    static QString keyFor(const QString& programPath);

signals:
    void anotherStartRequested();

private:
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

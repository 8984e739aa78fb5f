#include "ChannelDocument.h"

#include "FeedRecognition.h"

bool ChannelDocument::open(const QString& path, QString* error)
{
    // The old tree is freed at once, so that the parse reuses its memory instead of faulting in new.
    forget();
    m_doc = XmlDocument();
    m_path = path;
    return adopt(XmlDocument::fromFile(path), error);
}

bool ChannelDocument::openAgain(const IdleCallback& idle)
{
    if (isOpen())
        return false;
    const QString path = m_path;
    XmlDocument doc = XmlDocument::fromFile(path, idle);
    if (isOpen() || m_path != path)
        return false;
    return adopt(std::move(doc), nullptr);
}

bool ChannelDocument::adopt(XmlDocument doc, QString* error)
{
    m_doc = std::move(doc);
    if (m_doc.isNull()) {
        if (error)
            *error = m_doc.errorString();
        return false;
    }
    if (!RecognizeFeed(m_doc, m_path, m_firstItem, m_version, &m_formatError)) {
        // RecognizeFeed may leave a half-found item behind; a store it refused lists nothing.
        m_firstItem = nullptr;
        if (m_formatError.isEmpty())
            m_formatError = QStringLiteral("not a feed");
        if (error)
            *error = m_formatError;
        return false;
    }
    return true;
}

void ChannelDocument::close()
{
    forget();
    m_doc.releaseAside();
}

void ChannelDocument::forget()
{
    m_firstItem = nullptr;
    m_version.clear();
    m_formatError.clear();
}

bool ChannelDocument::save(QString* error) const
{
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("no document open");
        return false;
    }
    return m_doc.saveToFile(m_path, error);
}

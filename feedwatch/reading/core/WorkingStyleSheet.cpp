#include "WorkingStyleSheet.h"

#include "SaveFileCommit.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QString decodeTemplate(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8).decode(bytes.mid(3));
    // The system's 8-bit code page, which is UTF-8 here.
    return QStringDecoder(QStringConverter::System).decode(bytes);
}

} // namespace

QString styleSheetTemplateName(const QString& version)
{
    return version == QLatin1String("1.0") ? QStringLiteral("rss1.xsl") : QStringLiteral("rss2.xsl");
}

bool isGuidString(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}\\z"));
    return pattern.match(text).hasMatch();
}

StyleSheetResult writeWorkingStyleSheet(const QString& templatePath, const QString& guid, const QString& outPath)
{
    if (!isGuidString(guid))
        return StyleSheetResult::GuidRefused;
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly))
        return StyleSheetResult::TemplateUnreadable;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return StyleSheetResult::TemplateUnreadable;

    QString text = decodeTemplate(bytes);
    text.replace(QStringLiteral("{{GUID}}"), guid);

    QByteArray out("\xFF\xFE", 2);
    out += QStringEncoder(QStringConverter::Utf16LE).encode(text);
    if (!SaveScratchFile(outPath, out))
        return StyleSheetResult::WriteFailed;
    return StyleSheetResult::Written;
}

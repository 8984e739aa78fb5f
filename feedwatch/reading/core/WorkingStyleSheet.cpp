/*
 * Makes the working style sheet for one item out of a template. writeWorkingStyleSheet() checks
 * the GUID before it touches a file, then reads and decodes the template, fills in the
 * placeholders and saves the result. Each failure ends the chain with a result of its own, and the
 * output is written only in the last step.
 */
#include "WorkingStyleSheet.h"

#include "SaveFileCommit.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <iterator>
#include <utility>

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

QString fillStyleSheetTemplate(const QString& text, const QString& guid, const ItemAddresses& addresses)
{
    // The GUID goes in unescaped, since writeWorkingStyleSheet() has checked its form; another
    // caller must check it first. The addresses can hold "&" or "<" and are escaped.
    const std::pair<QLatin1StringView, QString> values[] = {
        {QLatin1StringView("{{GUID}}"), guid},
        {QLatin1StringView("{{LINK}}"), addresses.link.toHtmlEscaped()},
        {QLatin1StringView("{{BASE}}"), addresses.base.toHtmlEscaped()},
    };
    QString filled;
    filled.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QLatin1String("{{")); at >= 0; at = text.indexOf(QLatin1String("{{"), from)) {
        const auto placeholder = std::find_if(std::begin(values), std::end(values), [&](const auto& value) {
            return QStringView(text).sliced(at).startsWith(value.first);
        });
        if (placeholder == std::end(values)) {
            // Only one brace is copied, so that the search can start again at the second. In
            // "{{{GUID}}" the match at 0 fails, "{" is copied, and the placeholder is found at 1.
            filled += QStringView(text).sliced(from, at + 1 - from);
            from = at + 1;
            continue;
        }
        filled += QStringView(text).sliced(from, at - from);
        filled += placeholder->second;
        from = at + placeholder->first.size();
    }
    filled += QStringView(text).sliced(from);
    return filled;
}

QString styleSheetTemplateName(const QString& version)
{
    return version == QLatin1String("1.0") ? QStringLiteral("rss1.xsl") : QStringLiteral("rss2.xsl");
}

bool isGuidString(const QString& text)
{
    // \A and \z tie the pattern to the whole text; "$" would also let a line break at the end
    // through.
    static const QRegularExpression pattern(
        QStringLiteral("\\A\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}\\z"));
    return pattern.match(text).hasMatch();
}

StyleSheetResult writeWorkingStyleSheet(const QString& templatePath, const QString& guid, const QString& outPath,
                                        const ItemAddresses& addresses)
{
    if (!isGuidString(guid))
        return StyleSheetResult::GuidRefused;
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly))
        return StyleSheetResult::TemplateUnreadable;
    const QByteArray bytes = in.readAll();
    // readAll() returns what it got before an error, so without this check a cut-off template
    // could be written out.
    if (in.error() != QFileDevice::NoError)
        return StyleSheetResult::TemplateUnreadable;

    const QString text = fillStyleSheetTemplate(decodeTemplate(bytes), guid, addresses);

    // The encoder adds no byte-order mark by default, so the mark is put in front here.
    QByteArray out("\xFF\xFE", 2);
    out += QStringEncoder(QStringConverter::Utf16LE).encode(text);
    if (!SaveScratchFile(outPath, out))
        return StyleSheetResult::WriteFailed;
    return StyleSheetResult::Written;
}

// The settings file: any file reads without harm, and a value written reads back.
#include "FuzzSupport.h"
#include "IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(QStringLiteral("config.ini"), data, size);
    IniFile ini(path);
    ini.readString(QStringLiteral("Options"), QStringLiteral("Interval"), QString());
    ini.readInteger(QStringLiteral("Proxy"), QStringLiteral("Port"), 0);

    // The first line of the input as a value: it must read back as written, or be refused.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString value = QString::fromUtf8(bytes.left(bytes.indexOf('\n'))).left(IniFile::maxValueLength);
    if (!ini.writeString(QStringLiteral("Fuzz"), QStringLiteral("Value"), value))
        return 0;
    if (ini.readString(QStringLiteral("Fuzz"), QStringLiteral("Value"), QStringLiteral("<missing>")) !=
            value.trimmed() &&
        ini.readString(QStringLiteral("Fuzz"), QStringLiteral("Value"), QStringLiteral("<missing>")) != value)
        fuzz::broken("a value written does not read back");
    return 0;
}

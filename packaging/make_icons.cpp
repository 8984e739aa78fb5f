// Writes the program's feed mark as PNG files for the icon theme: <folder>/<size>.png for every
// size on the command line. Runs at build time on the offscreen platform.
#include "ImageList.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: make_icons <folder> <size>...\n", stderr);
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!QDir().mkpath(folder.path()))
        return 1;
    for (const QString& argument : arguments.mid(2)) {
        bool ok = false;
        const int size = argument.toInt(&ok);
        if (!ok || size <= 0 || !images::feedMark(size).save(folder.filePath(argument + QStringLiteral(".png"))))
            return 1;
    }
    return 0;
}

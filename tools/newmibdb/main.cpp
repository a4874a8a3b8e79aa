// tavrel-newmibdb [--force] <path>: writes an empty "TavrelMib.mdb" as it ships at <path>.
// An existing file is kept unless --force is given.

#include "common/error.h"
#include "common/mibdb/mibdb.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: tavrel-newmibdb [--force] <path>\n");
        return 2;
    }
    const QString path = args.first();
    try {
        tavrel::mibdb::createMibDatabase(path, force ? tavrel::db::Overwrite::Yes
                                                     : tavrel::db::Overwrite::No);
    } catch (const tavrel::Error &e) {
        std::fprintf(stderr, "tavrel-newmibdb: %s\n", e.what());
        return 1;
    }
    std::printf("Created %s\n", qPrintable(path));
    return 0;
}

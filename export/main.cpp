// Kelvo: writes the network manager's map objects into a node-list file (see kelvo.h).

#include "export/kelvo.h"
#include "platform/mapdb/filemapdb.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    tavrel::mapdb::FileMapDatabase db;
    QFile usageOutput;
    usageOutput.open(stderr, QIODevice::WriteOnly);
    return tavrel::kelvo::runKelvo(app.arguments().mid(1), db, usageOutput);
}

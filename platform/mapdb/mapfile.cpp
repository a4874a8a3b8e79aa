/*
 * Derives the hash that a map password is checked against and hands out connection names.
 */
#include "platform/mapdb/mapfile.h"

#include <QAtomicInteger>
#include <QPasswordDigestor>

namespace tavrel::mapdb {

QByteArray passwordHash(const QString &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              PasswordIterations, 32);
}

QString nextMapConnectionName()
{
    // Each call takes the next number atomically, so threads get different names:
    // "tavrel-mapfile-0", then "tavrel-mapfile-1".
    static QAtomicInteger<quint32> counter;
    return QStringLiteral("tavrel-mapfile-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace tavrel::mapdb

/*
 * Makes and checks the stored form of login passwords. make draws a 16-byte salt, derives a
 * 32-byte PBKDF2-SHA256 key from it, and joins prefix, iteration count, salt hex and key hex with
 * '$'. verify splits that text back into its four fields and rejects any malformed field. It then
 * derives again with the stored salt and count and compares the result byte by byte. isHash only
 * looks at the prefix.
 */
#include "foundation/PasswordHash.h"
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QLatin1String kPrefix("PBKDF2");
constexpr int kHashBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, kHashBytes);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Every byte is visited and differences are ORed together, so the loop runs the same length
    // however early the inputs differ.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString PasswordHash::make(const QString &password, int iterations)
{
    QByteArray salt(16, Qt::Uninitialized);
    // fillRange writes 16 / 4 = 4 quint32 words, which covers all 16 salt bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPrefix)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(password, salt, iterations).toHex()));
}

bool PasswordHash::isHash(const QString &stored)
{
    return stored.startsWith(kPrefix + QLatin1Char('$'));
}

bool PasswordHash::verify(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kPrefix)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A damaged count must not stall the login for minutes.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray hash = QByteArray::fromHex(parts[3].toLatin1());
    // A key of any length other than 32 bytes cannot have come from make.
    if (salt.isEmpty() || hash.size() != kHashBytes)
        return false;
    return sameBytes(derive(password, salt, iterations), hash);
}

/*
 * Looks up and records server keys in a known_hosts file. A check builds the name the file uses
 * for the host and port, reads the type out of the key itself, then weighs each line whose
 * patterns match that name. Adding a key writes its line with the same two helpers, so that a
 * later check finds it. Nothing is cached: each check reads the file again.
 */
#include "history/knownhosts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace {

// Whether a host pattern of the file names the host: a hashed name (|1|salt|hash), or a name
// with the wildcards * and ?.
bool patternNames(const QByteArray &pattern, const QString &name)
{
    if (pattern.startsWith("|1|")) {
        // Without the leading "|1|", exactly the salt and the hash must remain. The salt is the
        // HMAC key and the name the message, so a hashed entry can be tested against a name but
        // not read back.
        const QList<QByteArray> parts = pattern.mid(3).split('|');
        if (parts.size() != 2)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts.at(0));
        const QByteArray hash =
            QMessageAuthenticationCode::hash(name.toUtf8(), salt, QCryptographicHash::Sha1);
        return hash == QByteArray::fromBase64(parts.at(1));
    }
    const QString text = QString::fromUtf8(pattern);
    // Names without wildcards are compared as plain text: in a wildcard expression, the brackets
    // of "[example.org]:2222" would be read as a set of characters.
    if (!text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char('?')))
        return text.compare(name, Qt::CaseInsensitive) == 0;
    const QRegularExpression wildcard(
        QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(text)),
        QRegularExpression::CaseInsensitiveOption);
    return wildcard.match(name).hasMatch();
}

// Whether the comma-separated patterns name the host (a negated pattern that matches wins).
bool patternsName(const QByteArray &patterns, const QString &name)
{
    // A match is only noted, because a negated pattern further on can still refuse the name:
    // "*.example.org,!old.example.org" names new.example.org but not old.example.org.
    bool named = false;
    for (const QByteArray &pattern : patterns.split(',')) {
        if (pattern.startsWith('!')) {
            if (patternNames(pattern.mid(1), name))
                return false;
        } else if (patternNames(pattern, name)) {
            named = true;
        }
    }
    return named;
}

} // namespace

QString KnownHosts::defaultFile()
{
    return QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
}

QString KnownHosts::hostName(const QString &host, int port)
{
    // The default port, or none given, leaves the bare name; port 2222 gives "[example.org]:2222",
    // which is a separate entry from the bare one.
    if (port <= 0 || port == 22)
        return host;
    return QStringLiteral("[%1]:%2").arg(host).arg(port);
}

KnownHosts::Result KnownHosts::check(const QString &file, const QString &host, int port,
                                     const QByteArray &key)
{
    QFile known(file);
    if (!known.open(QIODevice::ReadOnly))
        return Result::Unknown;
    const QString name = hostName(host, port);
    const QByteArray type = keyType(key);
    // Lines are weighed together: a matching key gives Known even if another line for the host
    // lists a different key of that type. Only a revoked line settles the answer at once, whatever
    // came before it.
    Result result = Result::Unknown;
    while (!known.atEnd()) {
        const QByteArray line = known.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QList<QByteArray> fields = line.simplified().split(' ');
        bool revoked = false;
        if (fields.first().startsWith('@')) {
            revoked = fields.first() == "@revoked";
            if (!revoked) // a certificate authority says nothing of a plain key
                continue;
            // With the marker gone, the fields stand as on a plain line: patterns, type, key. The
            // size test below also covers a marker that stood alone.
            fields.removeFirst();
        }
        if (fields.size() < 3 || !patternsName(fields.at(0), name))
            continue;
        const QByteArray listed = QByteArray::fromBase64(fields.at(2));
        if (revoked) {
            if (listed == key)
                return Result::Changed;
            continue;
        }
        // A key of another type is no contradiction: a host listed only with other types stays
        // Unknown, not Changed.
        if (fields.at(1) != type)
            continue;
        if (listed == key)
            result = Result::Known;
        else if (result != Result::Known)
            result = Result::Changed;
    }
    return result;
}

bool KnownHosts::add(const QString &file, const QString &host, int port, const QByteArray &key,
                     QString *error)
{
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("création du dossier « ") + info.absolutePath() +
                     QStringLiteral(" » impossible");
        return false;
    }
    // Only the user's own .ssh folder is narrowed to its owner; the folder of a file kept
    // elsewhere keeps its permissions.
    if (info.absolutePath() == QDir::homePath() + QStringLiteral("/.ssh"))
        QFile::setPermissions(info.absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The present content is read only to see whether its last line is ended; without the newline
    // added below, the new entry would run into that line.
    QFile known(file);
    QByteArray before;
    if (known.open(QIODevice::ReadOnly)) {
        before = known.readAll();
        known.close();
    }
    // Appending leaves the earlier lines as they are, including another key for the same host.
    // check() then answers Known for the added key, unless a line revokes it.
    if (!known.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = known.errorString();
        return false;
    }
    QByteArray line;
    if (!before.isEmpty() && !before.endsWith('\n'))
        line += '\n';
    line += hostName(host, port).toUtf8() + ' ' + keyType(key) + ' ' + key.toBase64() + '\n';
    if (known.write(line) != line.size()) {
        if (error)
            *error = known.errorString();
        return false;
    }
    return true;
}

QString KnownHosts::fingerprint(const QByteArray &key)
{
    QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toBase64();
    // The 32 bytes of the hash give 44 base64 characters, the last one a "=" of padding; OpenSSH
    // shows fingerprints without it.
    while (hash.endsWith('='))
        hash.chop(1);
    return QStringLiteral("SHA256:") + QString::fromLatin1(hash);
}

QByteArray KnownHosts::keyType(const QByteArray &key)
{
    if (key.size() < 4)
        return QByteArray();
    const auto *bytes = reinterpret_cast<const uchar *>(key.constData());
    // The key blob opens with the length of its type name, four bytes with the highest first: 0,
    // 0, 0, 11 announces the 11 characters of "ssh-ed25519".
    const quint32 length = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 |
                           quint32(bytes[2]) << 8 | quint32(bytes[3]);
    // The size test above keeps this subtraction from going below zero. A length running past the
    // end gives an empty type, which matches no line in check().
    if (length > quint32(key.size() - 4))
        return QByteArray();
    return key.mid(4, int(length));
}

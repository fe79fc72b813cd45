#pragma once

#include <QByteArray>
#include <QString>

// The SSH host keys the user trusts, in OpenSSH's file ~/.ssh/known_hosts: plain and hashed
// host names, "[host]:port" for another port than 22, @revoked keys.
class KnownHosts
{
public:
    enum class Result
    {
        Known,   // the host is listed with this key
        Unknown, // the host is not listed with a key of this type
        Changed  // the host is listed with another key of this type, or this key is revoked
    };

    // ~/.ssh/known_hosts.
    static QString defaultFile();
    // How a host is named in the file: "host", or "[host]:port" for another port than 22.
    static QString hostName(const QString &host, int port);
    // What the file says of the key (the key's blob, as the server sends it) for the host.
    static Result check(const QString &file, const QString &host, int port, const QByteArray &key);
    // Adds the host with its key to the file (and creates ~/.ssh if need be).
    static bool add(const QString &file, const QString &host, int port, const QByteArray &key,
                    QString *error);
    // "SHA256:..." as ssh shows it.
    static QString fingerprint(const QByteArray &key);
    // The key's type ("ssh-ed25519"...), read from its blob.
    static QByteArray keyType(const QByteArray &key);
};

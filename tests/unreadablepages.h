#pragma once

#include "core/pagelimits.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QString>
#include <QtTest>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

// Pages that a rename has to read and cannot read whole, made so that root (who reads
// anything) cannot read them either:
// - "too large": a sparse file of one byte more than maxPageReadSize, its link at its start;
// - "read error": a link to /proc/self/mem, a plain file of size 0 whose read fails (EIO) in
//   whichever process reads it;
// - "fifo", "folder": what the index of the wiki named as a page is now a FIFO, a folder.
inline void makeUnreadablePage(const QString &path, const QString &kind)
{
    const QByteArray file = QFile::encodeName(path);
    ::unlink(file.constData());
    if (kind == QLatin1String("too large")) {
        writeFile(path, "[[Ancien]]\n");
        makeSparse(path, maxPageReadSize + 1);
    } else if (kind == QLatin1String("read error")) {
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(file.constData(), 0644), 0);
    } else if (kind == QLatin1String("folder")) {
        QCOMPARE(::mkdir(file.constData(), 0755), 0);
    } else {
        QFAIL(qPrintable("unknown kind " + kind));
    }
}

// Every entry of the folder, hidden ones included, as it is on the disk: a plain file by its
// size and the hash of its bytes, a link by where it points, "<fifo>", "<folder>". Nothing in
// it is opened but plain files.
inline QMap<QString, QByteArray> folderOnDisk(const QString &dir)
{
    QMap<QString, QByteArray> state;
    for (const QString &name : entries(dir)) {
        const QString path = dir + QLatin1Char('/') + name;
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            state.insert(name, "<gone>");
        } else if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length =
                ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            state.insert(name, "-> " + QByteArray(target, int(std::max<ssize_t>(length, 0))));
        } else if (S_ISFIFO(info.st_mode)) {
            state.insert(name, "<fifo>");
        } else if (S_ISDIR(info.st_mode)) {
            state.insert(name, "<folder>");
        } else {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha1);
            if (file.open(QIODevice::ReadOnly))
                hash.addData(&file);
            state.insert(name,
                         QByteArray::number(qint64(info.st_size)) + ' ' + hash.result().toHex());
        }
    }
    return state;
}

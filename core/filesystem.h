#pragma once

#include <QByteArray>
#include <QVector>

#include <sys/types.h>

// System-level file operations shared by the page store, the rename journal and the trash.
// Each returns false with errno set when it fails.

// Writes every byte (at the offset when one is given), whatever the number of system calls it
// takes; a write that makes no progress fails with ENOSPC.
bool writeAll(int fd, const QByteArray &bytes, off_t offset = -1);

// Renames the file from to the path to, unless something already is at to (EEXIST).
bool renameNoReplace(const QByteArray &from, const QByteArray &to);

// Makes the entries of the folder (files created, renamed or removed in it) reach the disk.
bool syncFolder(const QByteArray &dir);

// Waits until the data of each file is on the disk, then the entries of each folder (files
// created, renamed or removed in it). The files are synced several at a time.
bool syncFiles(const QVector<QByteArray> &files, const QVector<QByteArray> &folders);

// Creates a new file for writing named prefix followed by six random letters or digits, in the
// folder open as folderFd (or, with AT_FDCWD, where prefix leads): the file descriptor, with
// its name in name; -1 with errno set when none can be made.
int createTemporaryFile(int folderFd, const QByteArray &prefix, QByteArray *name);

#pragma once

#include <QString>

// The lock of one wiki folder, shared by every Pluvo program and thread of the user that changes
// its pages: an advisory lock on a file of the user's runtime folder named after the wiki
// folder's device and inode (sharedFile()), so that the wiki folder itself holds nothing but
// its pages and the files of its user. Each WikiLock opens the file anew, so that two threads
// of one process exclude each other as two processes do. Where no such file can be had, the
// lock is taken without one.
class WikiLock
{
public:
    // The lock of the wiki whose lock file is file (fileOf()).
    explicit WikiLock(const QString &file);
    ~WikiLock();
    WikiLock(const WikiLock &) = delete;
    WikiLock &operator=(const WikiLock &) = delete;

    // Takes the lock; with wait false, returns false at once while another holds it.
    bool acquire(bool wait);
    void release();
    bool isHeld() const { return held; }

    // The file of the user's runtime folder ($XDG_RUNTIME_DIR/pluvo, else /tmp/pluvo-<uid>, a
    // folder of the user's alone) that stands for the wiki folder dir, with that extension
    // ("lock", "news"); empty when there is none.
    static QString sharedFile(const QString &dir, const QString &extension);
    // The lock file of the wiki folder dir.
    static QString fileOf(const QString &dir);

private:
    QString path;
    int fd = -1;
    bool held = false;
};

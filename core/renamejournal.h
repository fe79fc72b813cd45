#pragma once

#include "core/pagestore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// A page that a rename rewrites: its title before the rename, its bytes before and after.
struct PageRewrite
{
    QString title;
    QByteArray oldBytes;
    QByteArray newBytes;
    int links = 0;
    // The file as it was when its bytes were read (not kept in the journal).
    PageStamp stamp;
};

// A rename as it is done: the page file oldTitle becomes newTitle, then the pages are rewritten.
struct RenamePlan
{
    QString oldTitle;
    QString newTitle;
    QVector<PageRewrite> pages;

    // The title of a page once the page file has its new title.
    QString titleAfter(const QString &title) const { return title == oldTitle ? newTitle : title; }
    QStringList titlesAfter() const;
    int linkCount() const;
};

// The journal of a rename: a hidden file of the wiki folder, written and on the disk before any
// page changes, removed once every page is written and on the disk. It holds the plan (every
// page's bytes before and after) and the way the rename is going: forward, or back after a
// failure. The program that renames keeps it locked; a journal that no program holds is the
// trace of one that stopped in the middle.
class RenameJournal
{
public:
    enum class Direction
    {
        Forward,
        Back
    };
    enum class Found
    {
        None,    // no journal
        Busy,    // a running program holds it
        Damaged, // cut short while it was written: no page had changed yet
        Read
    };

    explicit RenameJournal(const QString &dir);
    ~RenameJournal();
    RenameJournal(const RenameJournal &) = delete;
    RenameJournal &operator=(const RenameJournal &) = delete;

    static QString fileName();
    QString path() const;

    // Writes the plan, going forward, under the journal's name and on the disk, and holds it.
    // Fails when there is a journal already.
    bool create(const RenamePlan &plan, QString *error);
    // Holds the journal that a stopped program left, and reads it.
    Found open(RenamePlan *plan, Direction *direction, QString *error);
    // Notes on the disk the way the rename goes now.
    bool setDirection(Direction direction, QString *error);
    // Removes the journal from the disk (the rename is over, one way or the other) and lets it go.
    bool remove(QString *error);
    // Lets the journal go, leaving it in place for the next start.
    void release();

private:
    QString folder;
    int fd = -1;
};

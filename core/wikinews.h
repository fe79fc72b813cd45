#pragma once

#include "core/wikimodel.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// One change of a page file of the wiki.
struct PageChange
{
    enum class Kind
    {
        Written, // the file was written (a new page too)
        Removed, // the file left the folder
        Moved,   // the file oldTitle now has the title title
    };
    Kind kind = Kind::Written;
    QString title;
    QString oldTitle; // Moved only

    bool operator==(const PageChange &other) const
    {
        return kind == other.kind && title == other.title && oldTitle == other.oldTitle;
    }
};

// What changed in the wiki folder, as every view of the wiki hears of it (Wiki::pagesChanged):
// the writes of this process, of other Pluvo programs and windows, and what other programs did.
struct WikiNews
{
    enum class Origin
    {
        Here,  // a write of this process through its Wiki
        Pluvo, // another Pluvo program or window, through its own Wiki
        Other, // other programs, as the folder shows it
    };
    Origin origin = Origin::Here;
    // The changes in the order they were made.
    QVector<PageChange> changes;
    // What the model did for each change, in the same order (empty when reloaded is set, or
    // without a model).
    QVector<WikiChange> modelChanges;
    // So many changes came at once that the model was read anew: show it whole.
    bool reloaded = false;
    // The folder may hold changes beyond these (other programs replaced or changed files): what
    // follows every page, as the search index does, looks at the pages' stamps.
    bool folderTouched = false;

    // The titles changed: each written, removed or moved page under its title now, and the old
    // title of a moved page.
    QStringList titles() const
    {
        QStringList all;
        for (const PageChange &change : changes) {
            if (change.kind == PageChange::Kind::Moved)
                all << change.oldTitle;
            all << change.title;
        }
        return all;
    }
};

Q_DECLARE_METATYPE(PageChange)
Q_DECLARE_METATYPE(WikiNews)

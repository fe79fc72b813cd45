/*
 * Gives the wiki menu its journal entries, opens the page of a day and keeps the journal's
 * category page listing the days that exist. A day without a page opens as an unsaved text made
 * from the template, and startTexts remembers that text so that step() can tell an untouched day
 * from one with typing in it. Separately, follow() sorts the days written or removed into toList
 * and toUnlist, and a single-shot timer has updateList() apply both in one write. Opening a wiki
 * empties these three containers, since their titles belong to the wiki before.
 */
#include "app/journalflow.h"

#include "app/pagetabs.h"
#include "app/templateflow.h"
#include "app/welcomewidget.h"
#include "core/journal.h"
#include "core/pagetemplate.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"
#include "editor/pagedocument.h"
#include "editor/wtextzone.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

namespace {

// An update of the list that finds the wiki busy is tried again this often.
const int listRetryMs = 200;

// The entry starts disabled, and its shortcut with it, until a wiki is opened. The window is its
// parent and deletes it.
QAction *addEntry(QWidget *window, const char *name, const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, window);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setEnabled(false);
    return action;
}

} // namespace

JournalFlow::JournalFlow(const Window &window, QObject *parent) : QObject(parent), w(window)
{
    todayAction = addEntry(w.window, "actionJournal_du_jour", QStringLiteral("&Journal du jour"),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    previousAction = addEntry(w.window, "actionJour_precedent", QStringLiteral("Jour &précédent"),
                              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_PageUp));
    nextAction = addEntry(w.window, "actionJour_suivant", QStringLiteral("Jour s&uivant"),
                          QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_PageDown));
    connect(todayAction, &QAction::triggered, this, &JournalFlow::openToday);
    connect(previousAction, &QAction::triggered, this, &JournalFlow::previousDay);
    connect(nextAction, &QAction::triggered, this, &JournalFlow::nextDay);

    const QList<QAction *> entries = w.wikiMenu->actions();
    const int at = entries.indexOf(w.after);
    // insertAction() puts an entry before another, so the one following w.after is looked up. When
    // w.after is last or not in the menu, before is null and the entries go to the end. Inserting
    // all three before the same entry keeps their order.
    QAction *before = at >= 0 && at + 1 < entries.size() ? entries.at(at + 1) : nullptr;
    for (QAction *action : {todayAction, previousAction, nextAction})
        w.wikiMenu->insertAction(before, action);

    connect(w.welcome, &WelcomeWidget::journalRequested, this, &JournalFlow::openToday);
    connect(w.wiki, &Wiki::wikiOpened, this, [this] {
        for (QAction *action : {todayAction, previousAction, nextAction})
            action->setEnabled(true);
        w.welcome->setWikiOpen(true);
        toList.clear();
        toUnlist.clear();
        startTexts.clear();
    });
    connect(w.wiki, &Wiki::pagesChanged, this, &JournalFlow::follow);

    listing = new QTimer(this);
    listing->setSingleShot(true);
    connect(listing, &QTimer::timeout, this, &JournalFlow::updateList);
}

void JournalFlow::openToday()
{
    openDay(QDate::currentDate());
}

void JournalFlow::openDay(const QDate &day)
{
    if (!w.wiki->isOpen() || !day.isValid())
        return;
    const QString title = journalTitle(day);
    const PageStore &store = w.wiki->store();
    // A day that has a tab, a file or a symbolic link is opened as it is; the template serves only
    // for a day with none of these.
    if (w.tabs->indexOf(title) >= 0 || store.stampOf(title).exists ||
        !store.symbolicLinkTarget(title).isNull()) {
        w.tabs->open(title);
        return;
    }
    QString start;
    QString model;
    // Without a readable template the day starts empty.
    if (store.readText(journalTemplateTitle(), &model))
        start = fillTemplate(model, {title, day, QTime::currentTime()});
    openStartedPage(w.tabs, title, start);
    // The text is taken back from the document, not from start, so that step() later compares two
    // texts of the same document.
    if (WTextZone *editor = w.tabs->editor(w.tabs->indexOf(title)))
        startTexts.insert(title, editor->document()->text());
}

void JournalFlow::previousDay()
{
    step(-1);
}

void JournalFlow::nextDay()
{
    step(1);
}

// From the day shown (else from today) to the day before or after. The journal goes from day
// to day in one tab: the day left closes when nothing was typed in it.
void JournalFlow::step(int days)
{
    // Kept before openDay(), which changes the current tab.
    const QString left = w.tabs->currentTitle();
    openDay(journalDayFrom(left, days, QDate::currentDate()));
    // Nothing closes when the page left is not a journal day, or when the tab did not change.
    if (!journalDay(left).isValid() || w.tabs->currentTitle() == left)
        return;
    // Looked up only now, because opening the other day can have moved the tabs.
    const int index = w.tabs->indexOf(left);
    WTextZone *editor = w.tabs->editor(index);
    if (!editor)
        return;
    PageDocument *page = editor->document();
    const auto started = startTexts.constFind(left);
    // All the conditions are needed: the text is unsaved, the page has no file, and it still
    // equals the recorded start. One typed character makes the comparison fail, and the tab stays
    // open with its text.
    if (editor->hasUnsavedText() && !page->stamp().exists && started != startTexts.cend() &&
        page->text() == *started)
        page->setDiscarded(true); // only the template's text, never saved: nothing is lost
    if (!editor->hasUnsavedText()) {
        // The record goes with the tab; opening the day again makes a new one.
        startTexts.remove(left);
        w.tabs->close(index);
    }
}

// The days that this window writes or removes are listed, or taken off the list, once the
// views have heard of them.
void JournalFlow::follow(const WikiNews &news)
{
    if (news.origin != WikiNews::Origin::Here)
        return;
    bool any = false;
    for (const PageChange &change : news.changes) {
        if (!journalDay(change.title).isValid())
            continue;
        if (change.kind == PageChange::Kind::Removed) {
            // The latest change wins: a title leaves one list when it enters the other. A day
            // removed and then written again before the timer fires is in toList only.
            toList.removeAll(change.title);
            toUnlist << change.title;
        } else {
            toUnlist.removeAll(change.title);
            toList << change.title;
            // Once written, the day is no longer an unsaved start text.
            startTexts.remove(change.title);
        }
        any = true;
    }
    // A delay of 0 runs updateList() from the event loop, after the current signal has been
    // handled. If the timer is already running, for a retry too, the new titles simply join that
    // run.
    if (any && !listing->isActive())
        listing->start(0);
}

// Reads the category page, applies both lists to its text and writes it back within one
// Wiki::change(), which is asked not to wait.
void JournalFlow::updateList()
{
    const QString category = journalCategoryTitle();
    QString error;
    bool failed = false;
    const bool ran = w.wiki->change(
        [&](WikiWrite &write) {
            const PageStore &store = write.store();
            QString text;
            PageEncoding encoding;
            PageStamp stamp;
            const PageRead read = store.read(category, &text, &encoding, &stamp, &error);
            // A missing page is accepted and built from an empty text. Any other failed read stops
            // here, so that a page whose content is unknown is not overwritten.
            if (read != PageRead::Read && read != PageRead::Missing) {
                failed = true;
                return;
            }
            QString updated = text;
            for (const QString &day : qAsConst(toList)) {
                // The file is checked again because the lists can be older than the disk, notably
                // after retries: only a day that exists now is added, and below only one that is
                // gone is taken off.
                if (store.stampOf(day).exists)
                    updated = listedInJournal(updated, day);
            }
            for (const QString &day : qAsConst(toUnlist)) {
                if (!store.stampOf(day).exists)
                    updated = unlistedFromJournal(updated, day);
            }
            // Days already listed correctly cause no write.
            if (updated == text)
                return;
            // An existing page is written with the encoding and stamp its read gave; a new one has
            // neither.
            failed = read == PageRead::Missing
                         ? !write.writeText(category, updated, &error)
                         : !write.write(category, updated, &encoding, &stamp, &error);
        },
        Wiki::Wait::No);
    // The wiki was busy and the change did not run: both lists are kept for the next try.
    if (!ran) {
        listing->start(listRetryMs);
        return;
    }
    // Reached once the change ran, even if it failed: a failure is reported in the status bar and
    // not tried again by the timer.
    toList.clear();
    toUnlist.clear();
    if (failed) {
        w.statusBar->showMessage(QStringLiteral("La page « ") + category +
                                 QStringLiteral(" » n'a pas été mise à jour : ") + error +
                                 QStringLiteral("."));
    }
}

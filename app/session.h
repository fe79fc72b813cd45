#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QSettings;
QT_END_NAMESPACE

// What Pluvo keeps between runs in the settings store of organization "Halvek", application
// "Pluvo": every key it reads or writes is here.
class Session
{
public:
    // The folder of the wiki opened last (written when a wiki is opened).
    static inline const QString lastWikiLocation = QStringLiteral("lastWikiLocation");
    // The folders of the wikis opened last, most recent first (app/recentwikis).
    static inline const QString recentWikis = QStringLiteral("recentWikis");
    // The titles of the pages that had a tab at exit, in the order they were opened.
    static inline const QString lastOpenedPages = QStringLiteral("lastOpenedPages");
    // Whether the tips and the page tree are shown.
    static inline const QString showTips = QStringLiteral("showTips");
    static inline const QString showPagesList = QStringLiteral("showPagesList");
    // Whether the search panel is shown.
    static inline const QString showSearch = QStringLiteral("showSearch");
    // The zoom of the pages' text, in steps of one point (PageZoom).
    static inline const QString pageZoom = QStringLiteral("pageZoom");
    // Whether the page editor checks the spelling and uses a fixed-width font (« Affichage »).
    static inline const QString spellCheck = QStringLiteral("spellCheck");
    static inline const QString fixedFont = QStringLiteral("fixedFont");
    // Where the line between the page tree and the tabs is (QSplitter::saveState).
    static inline const QString panelsSplitter = QStringLiteral("panelsSplitter");
    // The window's size and place (QWidget::saveGeometry).
    static inline const QString windowGeometry = QStringLiteral("windowGeometry");
    // Which step of reopening the last session a start is in, so that a start that stopped in
    // the middle (a crash) does not repeat that step the next time: "wiki" or "pages".
    static inline const QString restoringStep = QStringLiteral("restoringStep");

    // What Pluvo keeps for each wiki, in the group wikiGroup(folder):
    // whether the history of its versions is on (Wiki > Historique des versions),
    static inline const QString historyEnabled = QStringLiteral("history");
    // the address of the repository it is synchronised with,
    static inline const QString syncRemote = QStringLiteral("syncRemote");
    // and the author of its commits (empty: git's own configuration, else the user's names).
    // Passwords are never kept.
    static inline const QString authorName = QStringLiteral("authorName");
    static inline const QString authorEmail = QStringLiteral("authorEmail");
    // "wikis/<the folder's absolute path, percent-encoded>".
    static QString wikiGroup(const QString &wikiDir);
    // The key of a wiki's setting: wikiGroup(wikiDir) + "/" + key.
    static QString wikiKey(const QString &wikiDir, const QString &key);

    enum class RestoreStep
    {
        None,
        Wiki,
        Pages
    };
    // The step a previous start stopped in, None when it went to its end.
    static RestoreStep interruptedRestore(const QSettings &settings);
    // Notes the step a start is in (written at once), or that it is over (None).
    static void markRestore(QSettings &settings, RestoreStep step);
};

/*
 * Puts a command in the wiki's menu that asks for files and hands their paths to the editor of the
 * current tab. The free functions work on the wiki's folder of files: they find and open the file
 * that a link names, list the files that one page alone uses, and move files to the trash. Those
 * that look for a file take a negative PageStore::regularFileSize() to mean that there is none.
 */
#include "app/attachflow.h"

#include "app/pagetabs.h"
#include "core/attachments.h"
#include "core/pagestore.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"
#include "editor/wtextzone.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QTabWidget>

AttachFlow::AttachFlow(const Window &window, QObject *parent) : QObject(parent), w(window)
{
    action = new QAction(QStringLiteral("&Insérer une image / un fichier…"), w.window);
    action->setObjectName(QStringLiteral("actionInserer_une_image_un_fichier"));
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, &AttachFlow::insertFiles);
    const QList<QAction *> entries = w.wikiMenu->actions();
    const int at = entries.indexOf(w.after);
    // Inserting before a null action appends. With w.after at index 2 of 5 entries the command
    // goes before entry 3; with w.after last, or not in the menu (index -1), it goes to the end.
    w.wikiMenu->insertAction(at >= 0 && at + 1 < entries.size() ? entries.at(at + 1) : nullptr,
                             action);
    // Only a page open in a tab can receive files.
    connect(w.tabWidget, &QTabWidget::currentChanged, action,
            [this] { action->setEnabled(w.tabs->currentEditor() != nullptr); });
}

void AttachFlow::insertFiles()
{
    WTextZone *editor = w.tabs->currentEditor();
    if (!editor)
        return;
    const QStringList paths = QFileDialog::getOpenFileNames(
        w.window, QStringLiteral("Insérer une image / un fichier"), QString());
    // The tab may have gone while the dialog was open.
    editor = w.tabs->currentEditor();
    if (paths.isEmpty() || !editor)
        return;
    editor->insertFiles(paths);
}

QString linkedWikiFile(const QString &wikiDir, const QUrl &url)
{
    // A URL without a scheme counts as relative even when it names a host, as //host/a.pdf does,
    // hence the separate test of the authority.
    if (wikiDir.isEmpty() || !url.isRelative() || !url.authority().isEmpty() || url.hasQuery())
        return QString();
    const QString name =
        attachmentNameOfSource(QString::fromUtf8(url.toEncoded(QUrl::RemoveFragment)));
    if (name.isNull())
        return QString();
    const QString path = attachmentsFolder(wikiDir) + QLatin1Char('/') + name;
    return PageStore::regularFileSize(path) >= 0 ? path : QString();
}

bool openLinkedWikiFile(const QString &wikiDir, const QUrl &url)
{
    const QString path = linkedWikiFile(wikiDir, url);
    if (path.isNull())
        return false;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

QStringList filesOnlyUsedBy(const Wiki &wiki, const QString &title)
{
    const PageStore &store = wiki.store();
    QString text;
    if (!store.readText(title, &text))
        return QStringList();
    QStringList files;
    for (const QString &name : attachmentsOfText(text)) {
        const QString path = attachmentPath(wiki.dir(), name);
        if (!path.isNull() && PageStore::regularFileSize(path) >= 0)
            files << name;
    }
    // Each other page strikes out the files it uses too: with a.png and b.png here and b.png in
    // another page, a.png alone is left. Once the list is empty no further page is read.
    for (const QString &other : store.titles()) {
        if (files.isEmpty())
            break;
        if (other == title)
            continue;
        QString otherText;
        if (!store.readText(other, &otherText))
            return QStringList();
        // Only a page that names the folder can use its files.
        if (!otherText.contains(attachmentsFolderName()))
            continue;
        for (const QString &used : attachmentsOfText(otherText))
            files.removeAll(used);
    }
    return files;
}

QStringList trashWikiFiles(Wiki *wiki, const QStringList &names)
{
    QStringList failures;
    // The lambda fills failures by reference and the list is read as soon as change() returns. A
    // file that fails does not stop the loop: the names after it are still tried.
    const bool ran = wiki->change(
        [&](WikiWrite &write) {
            for (const QString &name : names) {
                QString error;
                if (!write.trashFile(name, &error))
                    failures << QStringLiteral("« ") + name + QStringLiteral(" » : ") + error;
            }
        },
        Wiki::Wait::No);
    if (!ran)
        failures << Wiki::busyReason();
    return failures;
}

#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

QT_BEGIN_NAMESPACE
namespace Ui {
class WTextZone;
}
QT_END_NAMESPACE

class MarkupHighlighter;
class QTimer;
class Wiki;
class PageDocument;
class PageView;

// The editor of one page: shows its document rendered (view mode) or as plain text (edit
// mode), and asks the user whatever saving or closing needs to know.
class WTextZone : public QWidget
{
    Q_OBJECT

public:
    explicit WTextZone(QWidget *parent = nullptr);
    ~WTextZone() override;

    PageDocument *document() const { return page; }
    const QString &title() const;

    // Whether the text is known to be in the page file.
    bool isSaved() const;
    // Whether closing the tab now would lose text: an edit that is not in the page file.
    bool hasUnsavedText() const;
    // Asks the closing question when the text is unsaved and saves if the user wishes so. True
    // when closing loses nothing the user wants: the text is saved or was discarded.
    bool confirmClose();
    // Follows a page file changed by another program when the editor holds no unsaved edit.
    void reloadIfChangedOnDisk();
    // Puts a text kept from an earlier session in the editor, unsaved, in edit mode, each line
    // break as that text holds it. False when the page cannot be edited (too large).
    bool restoreText(const QString &text);
    // The page's file was given the title newTitle (a rename, here or by another program): the
    // editor follows it, and unsaved text stays, to be saved under the new title.
    void followRename(const QString &newTitle);
    // The view of the page, showing its text as it is now (in edit mode, unsaved edits
    // included), for printing.
    PageView *renderedPage();
    // Copies the files into the wiki and inserts their markup at the cursor, in edit mode
    // (editor/attachmentinsert.h).
    void insertFiles(const QStringList &paths);

signals:
    void linkClicked(QUrl url);
    void pageSaved(QString);
    // A save waits for another program or thread that is changing the wiki; it is tried again
    // until it is done.
    void saveWaiting(QString title);

public slots:
    void saveText();
    void editMode();
    void viewMode();
    void textChanged();
    void linkClick(QUrl url);
    void setTitle(QString title);
    void setDir(QString dir);
    // The open wiki, through which the page is written.
    void setWiki(Wiki *wiki);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showLoadedPage();
    void showReadOnly(const QString &start);
    void becameWhole();
    bool confirmOverwrite();
    void followSpellCheck(bool on);

    Ui::WTextZone *ui;
    PageDocument *page;
    MarkupHighlighter *highlighter = nullptr;
    // Tries again a save that waits for the wiki's lock.
    QTimer *saveRetry = nullptr;
};

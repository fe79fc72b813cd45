#pragma once

#include <QFile>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "editor/pagefile.h"

QT_BEGIN_NAMESPACE
class QTimer;

namespace Ui {
class WTextZone;
}
QT_END_NAMESPACE

// The editor of one page: shown rendered (view mode) or as plain text (edit mode).
class WTextZone : public QWidget
{
    Q_OBJECT

public:
    explicit WTextZone(QWidget *parent = nullptr);
    ~WTextZone() override;

    // Whether closing the tab now would lose text: an edit that is not in the page file.
    bool hasUnsavedText() const;
    // Asks the closing question when the text is unsaved and saves if the user wishes so. True
    // when closing loses nothing the user wants: the text is saved or was discarded.
    bool confirmClose();
    // Follows a page file changed by another program when the editor holds no unsaved edit.
    void reloadIfChangedOnDisk();

signals:
    void linkClicked(QUrl url);
    void pageSaved(QString);

public slots:
    void saveText();
    void editMode();
    void viewMode();
    void textChanged();
    void linkClick(QUrl url);
    void setTitle(QString title);
    void setDir(QString dir);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString editorText() const;
    bool textIsOnDisk(const QString &text) const;
    bool confirmOverwrite();

    Ui::WTextZone *ui;
    bool saved = true; // nothing to lose before a page is loaded
    QString pageTitle;
    QFile pageFile;
    QString pageDir;
    // The page file as last read or written: its text, encoding and stamp.
    QString diskText;
    PageEncoding diskEncoding;
    PageFileStamp diskStamp;
    // The file exists but could not be read: it is replaced only by a typed text, on request.
    bool unreadable = false;
    QString readError;
    bool discarded = false; // the user chose to lose the unsaved text
    // False while the editor does not hold the whole page: a page too large for the editor,
    // shown read-only and never written back, or a large page still being put into the editor.
    bool wholePageInEditor = true;
    // The text of a large page that goes into the editor in steps, and how far it went.
    QString pendingText;
    int pendingFrom = 0;
    QTimer *fillTimer = nullptr;

    void showRendered(const QString &text);
    bool openReadOnlyIfTooLarge();
    void showReadOnly(const QString &start);
    void fillEditor(const QString &text);
    void fillEditorStep();

    friend class WTextZoneInspector;
};

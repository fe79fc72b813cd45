#pragma once

#include <QFile>
#include <QString>
#include <QUrl>
#include <QWidget>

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

private:
    Ui::WTextZone *ui;
    bool saved = true; // nothing to lose before a page is loaded
    QString pageTitle;
    QFile pageFile;
    QString pageDir;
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

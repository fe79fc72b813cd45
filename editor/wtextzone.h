#pragma once

#include <QFile>
#include <QString>
#include <QUrl>
#include <QWidget>

QT_BEGIN_NAMESPACE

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
    // A page too large for the editor is shown read-only and never written back.
    bool readOnlyPage = false;

    void showRendered(const QString &text);
    bool openReadOnlyIfTooLarge();
    void showReadOnly(const QString &start);

    friend class WTextZoneInspector;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

QT_BEGIN_NAMESPACE
class QMessageBox;
class QStatusBar;
class QWidget;
QT_END_NAMESPACE

class PageTabs;
class Recovery;
struct RecoveryCopy;
class Wiki;

// The recovery copies as the window shows them: at start, the offer to restore each copy that
// a stopped Pluvo left; a copy that cannot be written, in the status bar; the end of a session
// that would lose a text, in a box, the window staying open.
class RecoveryFlow : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        QWidget *window;
        Wiki *wiki;
        PageTabs *tabs;
        QStatusBar *statusBar;
        Recovery *recovery;
    };

    explicit RecoveryFlow(const Window &window, QObject *parent = nullptr);

    // Offers to restore each recovery copy left by a Pluvo that stopped before its text was
    // saved (a crash, a kill, a power cut): restored, kept for later, or deleted. A text is
    // restored over its page only while the page file is the one it was typed over, and while
    // the page's tab holds no other unsaved text; else it goes into a new page of its own, so
    // that neither text is lost.
    void offerCopies();

signals:
    // The copy's wiki is not the open one: the window opens it before the signal returns.
    void wikiRequested(QString dir);

private:
    void restore(const RecoveryCopy &copy);
    bool isOpenWiki(const QString &dir) const;
    // Why the copy cannot go over its page, empty when it can.
    QString reasonForAnotherPage(const RecoveryCopy &copy) const;
    bool isTaken(const QString &title) const;
    void refuseTermination(const QString &message);

    Window w;
    QPointer<QMessageBox> refusal;
};

#pragma once

#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVector>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QAbstractScrollArea;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QToolButton;
QT_END_NAMESPACE

// The places of text in the document, ignoring case, left to right without overlap; at most
// limit of them.
QVector<QTextCursor> findMatches(const QTextDocument *document, const QString &text, int limit);

// The find bar of a page, under its text: finds in whichever of the plain text (edit mode) or
// the rendered view is shown, with every match highlighted, and replaces in the plain text.
// Ctrl+F opens it, Ctrl+H opens it with the replace row, F3 and Maj+F3 go to the next and the
// previous match (round the page), Échap closes it.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    // The most matches highlighted at once, which keeps a big page quick.
    static constexpr int maxHighlights = 1000;

    FindBar(QPlainTextEdit *edit, QTextEdit *view, QWidget *parent = nullptr);

    // Adds the keys to owner, for it and its children.
    void addShortcuts(QWidget *owner);

    // What the status bar says when Ctrl+H comes in view mode.
    static QString replaceInViewMode();

    // Shows the bar, the replace row too when replace is true, with the selected text (or the
    // text searched last) to find, selected.
    void open(bool replace);
    // Selects the next or the previous match after the cursor of the shown text, round the
    // page. False when there is none.
    bool findNext();
    bool findPrevious();
    // Replaces the selected match by the replacement and selects the next one (edit mode only).
    void replaceOne();
    // Replaces every match of the page in one step that one undo takes back; the count.
    int replaceAll();
    // Hides the bar and its highlights, and gives the focus back to the text.
    void close();

    // The matches highlighted in the shown text.
    int highlighted() const { return highlightCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractScrollArea *shownArea() const;
    bool editing() const;
    QTextDocument *shownDocument() const;
    QTextCursor shownCursor() const;
    void setShownCursor(const QTextCursor &cursor);
    bool find(bool backward);
    void highlight();
    void clearHighlights();

    QPointer<QPlainTextEdit> edit;
    QPointer<QTextEdit> view;
    QLineEdit *findEdit;
    QLineEdit *replaceEdit;
    QWidget *replaceRow;
    QLabel *countLabel;
    QTimer refresh;
    int highlightCount = 0;
};

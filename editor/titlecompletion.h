#pragma once

#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QCompleter;
class QStringListModel;
QT_END_NAMESPACE

class PageEdit;

// Completes the title of a link after "[[" in the page editor: the titles of the wiki that match
// what is typed since, ignoring accents and case, best first (TitleFinder). Enter or Tab puts the
// chosen title and "]]" in place of what was typed.
class TitleCompletion : public QObject
{
    Q_OBJECT

public:
    explicit TitleCompletion(PageEdit *edit);

    QCompleter *completer() const { return popup; }
    bool isShown() const;
    // Follows the text before the cursor: shows, updates or hides the titles.
    void update();
    void hide();

    // How many titles are offered at most.
    static constexpr int maxTitles = 50;

private:
    void insert(const QString &title);
    // The typed part of a link that the cursor ends, and where it starts; false outside a link.
    bool typedPart(QString *typed, int *start) const;

    PageEdit *edit;
    QCompleter *popup;
    QStringListModel *model;
};

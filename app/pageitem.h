#pragma once

#include <QString>
#include <QTreeWidgetItem>

// An item of the page tree showing a title, whole in its tooltip. It holds the title itself rather
// than the per-column data of a plain item, which keeps a tree of 100,000 pages quick to fill.
class PageItem : public QTreeWidgetItem
{
public:
    explicit PageItem(const QString &title);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

private:
    QString title;
};

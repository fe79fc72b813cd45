#include "export/indexpage.h"

#include "wiki/links.h"

QString indexPageText(const QStringList &categoryNames, const QStringList &uncategorizedPages,
                      const QStringList &pageFiles)
{
    QString text;
    text += QStringLiteral("<h3>Categories</h3>\n");
    for (const QString &name : categoryNames) {
        text += QStringLiteral("[[") + categoryFileName(name) + QStringLiteral("]]((") + name +
                QStringLiteral("))\n");
    }
    text += QStringLiteral("<h3>Uncategorized pages</h3>\n");
    for (const QString &title : uncategorizedPages)
        text += QStringLiteral("[[") + title + QStringLiteral("]]\n");
    text += QStringLiteral("<h3>All pages</h3>\n");
    for (const QString &title : pageFiles)
        text += QStringLiteral("[[") + title + QStringLiteral("]]\n");
    return text;
}

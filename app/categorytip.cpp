/*
 * Builds the label that explains category pages and adds it at the end of the tips box's layout.
 */
#include "app/categorytip.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>

QString categoryTipText()
{
    return QStringLiteral("Catégorie : une page dont le titre commence par « category_ » "
                          "(category_Légumes) range sous elle, dans la liste des pages, les "
                          "pages vers lesquelles elle a un lien.");
}

QLabel *addCategoryTip(QGroupBox *tipsBox)
{
    auto *label = new QLabel(categoryTipText(), tipsBox);
    label->setObjectName(QStringLiteral("categoryTipLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The box is the label's parent and so owns it; the layout, when there is one, gives it its
    // place.
    if (QLayout *layout = tipsBox->layout())
        layout->addWidget(label);
    return label;
}

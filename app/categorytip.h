#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QGroupBox;
class QLabel;
QT_END_NAMESPACE

// What a category page is, in one sentence.
QString categoryTipText();

// Adds that sentence to the tips panel, under the markup's cheat sheet; it shows and hides with
// the panel. Returns its label.
QLabel *addCategoryTip(QGroupBox *tipsBox);

#pragma once

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

class Wiki;

enum class IndexWrite
{
    Declined, // the user chose to keep a page "index" that was not generated
    Written,
    Failed // the user was told why
};

// Writes the page "index" of the wiki from its model, asking first when it would replace a
// page "index" that Pluvo did not generate. Messages are parented to `parent`.
IndexWrite writeIndexPage(QWidget *parent, Wiki &wiki);

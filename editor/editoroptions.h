#pragma once

#include <QObject>

// The choices of the « Affichage » menu that every page editor follows: the spelling check and
// the fixed-width font. The window reads and writes them in its settings.
class EditorOptions : public QObject
{
    Q_OBJECT

public:
    static EditorOptions *instance();

    bool spellCheck() const { return spelling; }
    void setSpellCheck(bool on);
    bool fixedFont() const { return fixed; }
    void setFixedFont(bool on);

signals:
    void spellCheckChanged(bool on);
    void fixedFontChanged(bool on);

private:
    bool spelling = true;
    bool fixed = false;
};

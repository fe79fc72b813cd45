/*
 * Holds one set of editor choices shared by the whole process and signals a change only when a
 * value differs.
 */
#include "editor/editoroptions.h"

EditorOptions *EditorOptions::instance()
{
    static EditorOptions options;
    return &options;
}

void EditorOptions::setSpellCheck(bool on)
{
    if (on == spelling)
        return;
    spelling = on;
    emit spellCheckChanged(on);
}

void EditorOptions::setFixedFont(bool on)
{
    if (on == fixed)
        return;
    fixed = on;
    emit fixedFontChanged(on);
}

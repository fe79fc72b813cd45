/*
 * Applies one shared zoom step to the fonts of the widgets that follow it. The key actions call
 * setStep on the single instance, which emits changed, and each following widget then recomputes
 * its font from the normal size stored on it as a property. A widget must still have its normal
 * font when follow is called, because that size becomes its base.
 */
#include "editor/pagezoom.h"

#include <QAction>
#include <QFont>
#include <QWidget>

#include <algorithm>

namespace {

const char normalSizeProperty[] = "pluvoNormalPointSize";

// Starts from the stored size, not the current font, so steps do not add up: 11 points at step 2
// gives 13, and step 0 gives 11 again. The floor of 1 keeps the size positive, as for 5 points at
// step -6.
void applyStep(QWidget *widget, int step)
{
    const qreal normal = widget->property(normalSizeProperty).toReal();
    QFont font = widget->font();
    font.setPointSizeF(std::max<qreal>(1, normal + step));
    widget->setFont(font);
}

QAction *addKey(QWidget *owner, const char *name, const QString &text,
                const QList<QKeySequence> &keys)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    // With the default window-wide context, two owners in one window would make these keys
    // ambiguous.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(action);
    return action;
}

} // namespace

PageZoom *PageZoom::instance()
{
    static PageZoom zoom;
    return &zoom;
}

void PageZoom::setStep(int step)
{
    step = std::clamp(step, int(minStep), int(maxStep));
    // Also reached when a request beyond a limit is clamped back to the current step.
    if (step == current)
        return;
    current = step;
    emit changed(current);
}

void PageZoom::follow(QWidget *widget)
{
    widget->setProperty(normalSizeProperty, widget->font().pointSizeF());
    applyStep(widget, instance()->step());
    // The widget is the context object, so the connection ends with it and the lambda never sees a
    // deleted widget.
    connect(instance(), &PageZoom::changed, widget,
            [widget](int step) { applyStep(widget, step); });
}

void PageZoom::addKeys(QWidget *owner)
{
    PageZoom *zoom = instance();
    QAction *larger =
        addKey(owner, "actionAgrandir", QStringLiteral("Agrandir le texte"),
               {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(larger, &QAction::triggered, zoom, [zoom] { zoom->setStep(zoom->step() + 1); });
    QAction *smaller = addKey(owner, "actionReduire", QStringLiteral("Réduire le texte"),
                              {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    connect(smaller, &QAction::triggered, zoom, [zoom] { zoom->setStep(zoom->step() - 1); });
    QAction *normal = addKey(owner, "actionTaille_normale", QStringLiteral("Taille normale"),
                             {QKeySequence(Qt::CTRL | Qt::Key_0)});
    connect(normal, &QAction::triggered, zoom, [zoom] { zoom->setStep(0); });
}

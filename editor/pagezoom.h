#pragma once

#include <QObject>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// The zoom of the text of the pages, the same in every tab and both modes: a number of steps
// of one point above (or below) the normal size of the text.
class PageZoom : public QObject
{
    Q_OBJECT

public:
    static constexpr int minStep = -6;
    static constexpr int maxStep = 24;

    static PageZoom *instance();

    int step() const { return current; }
    // Kept within minStep..maxStep; changed is emitted when the step changes.
    void setStep(int step);

    // Keeps the font of the widget at its normal size plus the step, now and on each change.
    static void follow(QWidget *widget);
    // Ctrl++ (or Ctrl+=), Ctrl+- and Ctrl+0 in owner and its children: larger, smaller, normal.
    static void addKeys(QWidget *owner);

signals:
    void changed(int step);

private:
    int current = 0;
};

#pragma once

#include <QList>
#include <QObject>

class QWidget;

// Shrinks a window laid out for a 1920-pixel-wide screen to fit a narrower one:
// the window's size and every childless widget's place, size, font and picture.
class FitWindow : public QObject
{
    Q_OBJECT

public:
    static void resetUI(QWidget *widget);
    static void resize(float scale, const QList<QObject *> &objects);
    static float getScale();

    // The same for a given available screen width.
    static void resetUI(QWidget *widget, int availableWidth);
    static float scaleFor(int availableWidth);
};

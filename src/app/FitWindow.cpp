#include "app/FitWindow.h"

#include <QFont>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

constexpr int kDesignWidth = 1920;

int availableWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : kDesignWidth;
}

int scaled(int value, float scale)
{
    return static_cast<int>(float(value) * scale);
}

} // namespace

float FitWindow::scaleFor(int width)
{
    return static_cast<float>(double(width) / double(kDesignWidth));
}

float FitWindow::getScale()
{
    return scaleFor(availableWidth());
}

void FitWindow::resetUI(QWidget *widget)
{
    resetUI(widget, availableWidth());
}

void FitWindow::resetUI(QWidget *widget, int width)
{
    if (!widget || width >= kDesignWidth)
        return;
    const float scale = scaleFor(width);
    resize(scale, widget->children());
    widget->resize(scaled(widget->width(), scale), scaled(widget->height(), scale));
}

void FitWindow::resize(float scale, const QList<QObject *> &objects)
{
    for (QObject *object : objects) {
        if (!object->children().isEmpty()) {
            resize(scale, object->children());
            continue;
        }
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget)
            continue;
        widget->move(scaled(widget->x(), scale), scaled(widget->y(), scale));
        widget->resize(scaled(widget->width(), scale), scaled(widget->height(), scale));

        const QMetaObject *meta = widget->metaObject();
        const int fontIndex = meta->indexOfProperty("font");
        if (fontIndex >= 0) {
            const QMetaProperty property = meta->property(fontIndex);
            const QVariant value = property.read(widget);
            if (value.canConvert<QFont>()) {
                QFont font = value.value<QFont>();
                // A font sized in pixels has no point size; it keeps its size.
                const double points = font.pointSizeF() * double(scale);
                if (points > 0) {
                    font.setPointSizeF(points);
                    property.write(widget, font);
                }
            }
        }
        const int pixmapIndex = meta->indexOfProperty("pixmap");
        if (pixmapIndex >= 0) {
            const QMetaProperty property = meta->property(pixmapIndex);
            const QVariant value = property.read(widget);
            if (value.canConvert<QPixmap>()) {
                const QPixmap pixmap = value.value<QPixmap>();
                if (!pixmap.isNull()) {
                    property.write(widget, pixmap.scaled(scaled(pixmap.width(), scale), scaled(pixmap.height(), scale),
                                                         Qt::IgnoreAspectRatio, Qt::FastTransformation));
                }
            }
        }
    }
}

/*
 * Looks into the program's widgets from inside its process and reports what it finds as
 * MouseEvents lines. probe may be called from any thread: its work is queued onto the application
 * object, so findWidget and place read the widget tree on the GUI thread. An event filter on the
 * application object sees every object's Show and Hide events and reports only those of top-level
 * windows. Without an application object, probes are dropped and no watch is installed.
 */
#include "WidgetProbe.h"

#include "MouseEvents.h"

#include <QApplication>
#include <QEvent>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace {

// mapToGlobal of the widget's own origin makes x and y screen coordinates, even for a child deep
// inside a window.
QJsonObject place(const QWidget *widget)
{
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    return {{"class", widget->metaObject()->className()},
            {"name", widget->objectName()},
            {"visible", widget->isVisible()},
            {"hidden", widget->isHidden()},
            {"x", topLeft.x()},
            {"y", topLeft.y()},
            {"w", widget->width()},
            {"h", widget->height()},
            // What it paints with, and its window in the X server.
            {"ratio", widget->devicePixelRatioF()},
            {"xid", QString::number(widget->window()->internalWinId())}};
}

QWidget *findWidget(const QString &name)
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    // Visible windows first, so a hidden twin of a shown window (an earlier
    // toast) is not picked; windows before their children.
    for (int pass = 0; pass < 2; ++pass) {
        for (QWidget *top : tops) {
            // (pass == 0) == isVisible() takes the visible windows on pass 0 and the hidden ones
            // on pass 1; a window with the name beats a child with the same name in any window of
            // that pass.
            if ((pass == 0) == top->isVisible() && top->objectName() == name)
                return top;
        }
        for (QWidget *top : tops) {
            if ((pass == 0) != top->isVisible())
                continue;
            if (auto *child = top->findChild<QWidget *>(name))
                return child;
        }
    }
    return nullptr;
}

void onGuiThread(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The work runs later, on the application object's thread, never inside this call.
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

class WindowWatch : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow())
                MouseEvents::emitEvent(type == QEvent::Show ? QStringLiteral("shown") : QStringLiteral("hidden"),
                                       place(widget));
        }
        // Returning false lets every event reach its target; the filter only observes.
        return false;
    }
};

} // namespace

namespace WidgetProbe {

void probe(const QString &id, const QString &objectName, const QStringList &properties)
{
    onGuiThread([id, objectName, properties] {
        QJsonObject answer{{"id", id}, {"name", objectName}};
        QWidget *widget = findWidget(objectName);
        answer.insert(QStringLiteral("found"), widget != nullptr);
        if (widget) {
            const QJsonObject where = place(widget);
            for (auto it = where.begin(); it != where.end(); ++it)
                answer.insert(it.key(), it.value());
            answer.insert(QStringLiteral("window"), widget->window()->objectName());
            QJsonObject props;
            for (const QString &property : properties)
                props.insert(property, QJsonValue::fromVariant(widget->property(property.toUtf8().constData())));
            answer.insert(QStringLiteral("props"), props);
        }
        MouseEvents::emitEvent(QStringLiteral("probe"), answer);
    });
}

void installWindowWatch()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app)
        app->installEventFilter(new WindowWatch(app));
}

} // namespace WidgetProbe

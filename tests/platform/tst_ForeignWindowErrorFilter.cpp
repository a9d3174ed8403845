#include "VelmoraTest.h"

#include "platform/ForeignWindowErrorFilter.h"

#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace {
constexpr quint32 kOwnWindow = 0x1200007;
constexpr quint32 kFrameOfTheWindowManager = 0x4002AE;

xcb_generic_error_t xError(quint8 code, quint8 request, quint32 window)
{
    xcb_generic_error_t error = {};
    error.response_type = 0;
    error.error_code = code;
    error.major_code = request;
    error.resource_id = window;
    return error;
}
} // namespace

// Only X's answer that a window of another client went away while Qt looked
// for the window under the pointer is dropped; the rest reaches Qt's report.
class tst_ForeignWindowErrorFilter : public QObject
{
    Q_OBJECT

private slots:
    void dropsOnlyTheLookUpAboutAForeignWindow_data()
    {
        QTest::addColumn<QByteArray>("eventType");
        QTest::addColumn<quint8>("responseType");
        QTest::addColumn<quint8>("code");
        QTest::addColumn<quint8>("request");
        QTest::addColumn<quint32>("window");
        QTest::addColumn<bool>("dropped");

        const quint8 badWindow = XCB_WINDOW;
        const quint8 translate = XCB_TRANSLATE_COORDINATES;
        const QByteArray xcb("xcb_generic_event_t");
        QTest::newRow("pointer look-up, frame the window manager destroyed")
            << xcb << quint8(0) << badWindow << translate << kFrameOfTheWindowManager << true;
        QTest::newRow("pointer look-up, a window of this program")
            << xcb << quint8(0) << badWindow << translate << kOwnWindow << false;
        QTest::newRow("another request about a foreign window")
            << xcb << quint8(0) << badWindow << quint8(XCB_QUERY_TREE) << kFrameOfTheWindowManager << false;
        QTest::newRow("another error of the look-up")
            << xcb << quint8(0) << quint8(XCB_MATCH) << translate << kFrameOfTheWindowManager << false;
        QTest::newRow("an event, not an error")
            << xcb << quint8(XCB_MOTION_NOTIFY) << badWindow << translate << kFrameOfTheWindowManager << false;
        QTest::newRow("not from X")
            << QByteArray("windows_generic_MSG") << quint8(0) << badWindow << translate << kFrameOfTheWindowManager
            << false;
    }

    void dropsOnlyTheLookUpAboutAForeignWindow()
    {
        QFETCH(QByteArray, eventType);
        QFETCH(quint8, responseType);
        QFETCH(quint8, code);
        QFETCH(quint8, request);
        QFETCH(quint32, window);
        QFETCH(bool, dropped);
        ForeignWindowErrorFilter filter([](quint32 id) { return id == kOwnWindow; });
        xcb_generic_error_t error = xError(code, request, window);
        error.response_type = responseType;
        long result = 0;
        QCOMPARE(filter.nativeEventFilter(eventType, &error, &result), dropped);
    }

    // By default a window is the program's when one of its windows has it as native window.
    void ownWindowsAreTheProgramsNativeWindows()
    {
        QWidget window;
        window.show();
        const auto own = quint32(window.winId());
        ForeignWindowErrorFilter filter;
        long result = 0;
        xcb_generic_error_t aboutOwn = xError(XCB_WINDOW, XCB_TRANSLATE_COORDINATES, own);
        QVERIFY(!filter.nativeEventFilter("xcb_generic_event_t", &aboutOwn, &result));
        xcb_generic_error_t aboutForeign = xError(XCB_WINDOW, XCB_TRANSLATE_COORDINATES, own + 1000);
        QVERIFY(filter.nativeEventFilter("xcb_generic_event_t", &aboutForeign, &result));
    }
};

VELMORA_TEST(tst_ForeignWindowErrorFilter)
#include "tst_ForeignWindowErrorFilter.moc"

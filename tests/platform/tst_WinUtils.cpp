#include "VelmoraTest.h"

#include "LogCapture.h"

#include "platform/RecordingInputBackend.h"
#include "platform/WinUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {

QString describe(const InputKeyEvent &e)
{
    QString text;
    for (const QChar unit : e.text)
        text += QString::asprintf("U+%04X", unit.unicode());
    return QString::asprintf("%u %s flags=0x%llx tap%d ", unsigned(e.keyCode), e.keyDown ? "down" : "up",
                             static_cast<unsigned long long>(e.flags), e.tap)
        + text;
}

QStringList describe(const QVector<InputKeyEvent> &events)
{
    QStringList lines;
    for (const InputKeyEvent &e : events)
        lines << describe(e);
    return lines;
}

InputKeyEvent ev(quint16 code, bool down, quint64 flags = 0, int tap = 0, const QString &text = QString())
{
    InputKeyEvent e;
    e.keyCode = code;
    e.keyDown = down;
    e.flags = flags;
    e.tap = tap;
    e.text = text;
    return e;
}

// The typed character carried by the session-level carrier key.
QVector<InputKeyEvent> typed(const QString &text)
{
    QVector<InputKeyEvent> events;
    for (const QChar unit : text) {
        events << ev(1, true, 0, 1, QString(unit)) << ev(1, false, 0, 1, QString(unit));
    }
    return events;
}

} // namespace

class tst_WinUtils : public QObject
{
    Q_OBJECT

private:
    RecordingInputBackend *mRecorder = nullptr;
    std::unique_ptr<InputBackend> mPrevious;

private slots:
    void init()
    {
        auto recorder = std::make_unique<RecordingInputBackend>();
        mRecorder = recorder.get();
        mPrevious = WinUtils::getInstance()->setInputBackend(std::move(recorder));
    }

    void cleanup()
    {
        WinUtils::getInstance()->setInputBackend(std::move(mPrevious));
        mRecorder = nullptr;
    }

    void singleInstance()
    {
        QCOMPARE(WinUtils::getInstance(), WinUtils::getInstance());
        QVERIFY(WinUtils::getInstance() != nullptr);
    }

    void logicalEvents_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<InputKeyEvent>>("expected");
        QTest::addColumn<QStringList>("backendCalls");

        const quint64 cmd = InputKeyEvent::CommandFlag;
        QTest::newRow("empty text") << "sendInput" << QString() << QVector<InputKeyEvent>() << QStringList();
        QTest::newRow("two characters") << "sendInput" << "a中" << typed("a中") << QStringList{"text"};
        // U+1F600 goes out as its two surrogate code units, one down-up pair each.
        QTest::newRow("beyond U+FFFF")
            << "sendInput" << QString::fromUtf8("😀")
            << QVector<InputKeyEvent>{ev(1, true, 0, 1, QString(QChar(0xD83D))),
                                      ev(1, false, 0, 1, QString(QChar(0xD83D))),
                                      ev(1, true, 0, 1, QString(QChar(0xDE00))),
                                      ev(1, false, 0, 1, QString(QChar(0xDE00)))}
            << QStringList{"text"};
        QTest::newRow("backspace") << "backspace" << QString()
                                   << QVector<InputKeyEvent>{ev(51, true), ev(51, false)}
                                   << QStringList{"keys", "keys"};
        QTest::newRow("backDesktop") << "backDesktop" << QString()
                                     << QVector<InputKeyEvent>{ev(103, true), ev(103, false)}
                                     << QStringList{"showDesktop"};
        // The four shortcuts are a key-down with the command flag and nothing else.
        QTest::newRow("selectAll") << "selectAll" << QString() << QVector<InputKeyEvent>{ev(0, true, cmd)}
                                   << QStringList{"shortcut"};
        QTest::newRow("copyContent") << "copyContent" << QString() << QVector<InputKeyEvent>{ev(8, true, cmd)}
                                     << QStringList{"shortcut"};
        QTest::newRow("cutContent") << "cutContent" << QString() << QVector<InputKeyEvent>{ev(7, true, cmd)}
                                    << QStringList{"shortcut"};
        QTest::newRow("deleteFile") << "deleteFile" << QString() << QVector<InputKeyEvent>{ev(51, true, cmd)}
                                    << QStringList{"deleteFile"};
        // A user shortcut: downs in order, ups in reverse, each passed through as given.
        QTest::newRow("user shortcut") << "shortcut 55+56+0" << QString()
                                       << QVector<InputKeyEvent>{ev(55, true), ev(56, true), ev(0, true),
                                                                 ev(0, false), ev(56, false), ev(55, false)}
                                       << QStringList{"keys", "keys", "keys", "keys", "keys", "keys"};
        QTest::newRow("clipboard cache is inert") << "clipboard" << QString() << QVector<InputKeyEvent>()
                                                  << QStringList();
    }

    void logicalEvents()
    {
        QFETCH(QString, operation);
        QFETCH(QString, text);
        QFETCH(QVector<InputKeyEvent>, expected);
        QFETCH(QStringList, backendCalls);

        WinUtils *w = WinUtils::getInstance();
        if (operation == "sendInput") {
            w->sendInput(text);
        } else if (operation == "backspace") {
            w->backspace();
        } else if (operation == "backDesktop") {
            w->backDesktop();
        } else if (operation == "selectAll") {
            w->selectAll();
        } else if (operation == "copyContent") {
            w->copyContent();
        } else if (operation == "cutContent") {
            w->cutContent();
        } else if (operation == "deleteFile") {
            w->deleteFile();
        } else if (operation == "clipboard") {
            w->cacheClipboard();
            w->revertClipboard();
        } else if (operation.startsWith("shortcut ")) {
            const QStringList codes = operation.mid(9).split('+');
            for (const QString &code : codes)
                w->sendKeyboard(quint16(code.toUInt()), true);
            for (auto it = codes.crbegin(); it != codes.crend(); ++it)
                w->sendKeyboard(quint16(it->toUInt()), false);
        } else {
            QFAIL("unknown operation in the table");
        }

        QCOMPARE(describe(mRecorder->events()), describe(expected));
        QCOMPARE(mRecorder->operations(), backendCalls);
    }

    void screenIsThePrimaryAvailableArea()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(WinUtils::getInstance()->getScreen(), screen->availableGeometry());
        QVERIFY(!WinUtils::getInstance()->getScreen().isEmpty());
    }

    void fixedAnswers()
    {
        WinUtils *w = WinUtils::getInstance();
        QCOMPARE(w->getPosition1(), QPoint(0, 0));
        QCOMPARE(w->getPosition2(), QPoint(0, 0));
        QCOMPARE(w->getPosition(), QPoint(0, 0));
        const QString name = w->getForegroundWindowName();
        QVERIFY(name.isEmpty());
        QVERIFY(!name.isNull());
        QCOMPARE(w->SimplifiedToTraditional(QStringLiteral("简体")), QStringLiteral("简体"));
        QVERIFY(mRecorder->events().isEmpty());
    }

    void waylandLine_data()
    {
        QTest::addColumn<QByteArray>("session"); // XDG_SESSION_TYPE; null: unset
        QTest::addColumn<int>("lines");
        QTest::newRow("wayland") << QByteArray("wayland") << 1;
        QTest::newRow("upper case") << QByteArray("Wayland") << 1;
        QTest::newRow("x11") << QByteArray("x11") << 0;
        QTest::newRow("tty") << QByteArray("tty") << 0;
        QTest::newRow("unset") << QByteArray() << 0;
    }

    void waylandLine()
    {
        QFETCH(QByteArray, session);
        QFETCH(int, lines);
        const QByteArray before = qgetenv("XDG_SESSION_TYPE");
        if (session.isNull())
            qunsetenv("XDG_SESSION_TYPE");
        else
            qputenv("XDG_SESSION_TYPE", session);
        LogCapture log;
        WinUtils::logWaylandLimit();
        if (before.isNull())
            qunsetenv("XDG_SESSION_TYPE");
        else
            qputenv("XDG_SESSION_TYPE", before);
        QCOMPARE(log.lines(), lines ? QStringList{"Wayland session: typing reaches X11 (XWayland) applications only"}
                                    : QStringList());
    }

    // Under the offscreen platform there is no display to type into: the default
    // backend takes every operation without effect and without crashing.
    void noDisplayIsANoOp()
    {
        WinUtils *w = WinUtils::getInstance();
        w->setInputBackend(nullptr);
        InputBackend *backend = w->inputBackend();
        QVERIFY(backend);
        QVERIFY(!backend->isAvailable());
        w->sendInput(QStringLiteral("ab中文😀"));
        w->backspace();
        w->backDesktop();
        w->selectAll();
        w->copyContent();
        w->cutContent();
        w->deleteFile();
        w->sendKeyboard(55, true);
        w->sendKeyboard(55, false);
    }
};

VELMORA_TEST(tst_WinUtils)
#include "tst_WinUtils.moc"

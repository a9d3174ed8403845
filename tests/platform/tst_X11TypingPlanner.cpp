#include "VelmoraTest.h"

#include "platform/X11TypingPlanner.h"

#include <QtTest>

namespace {

// Symbols are written as the characters themselves. The keyboard's own keys:
// a..z on keycodes 10.., their capitals on the same keys with Shift.
// Spare keycodes are 250, 251, ...
QHash<quint32, X11TypingPlanner::Stroke> ownLetters()
{
    QHash<quint32, X11TypingPlanner::Stroke> keys;
    for (int i = 0; i < 26; ++i) {
        keys.insert(quint32('a' + i), {10 + i, false});
        keys.insert(quint32('A' + i), {10 + i, true});
    }
    return keys;
}

QVector<int> spareKeycodes(int count)
{
    QVector<int> codes;
    for (int i = 0; i < count; ++i)
        codes << 250 + i;
    return codes;
}

QVector<quint32> symbols(const QString &text)
{
    QVector<quint32> result;
    for (const uint point : text.toUcs4())
        result << point;
    return result;
}

QString symbolText(quint32 symbol)
{
    return symbol == 0 ? QStringLiteral("-") : QString::fromUcs4(reinterpret_cast<const uint *>(&symbol), 1);
}

// "{250=中/文} 250 250+ | ..." : each segment's keymap change (keycode =
// plain/Shift symbol), then its strokes (keycode, "+" with Shift).
QString describe(const QVector<X11TypingPlanner::Segment> &segments)
{
    QStringList parts;
    for (const X11TypingPlanner::Segment &segment : segments) {
        QStringList words;
        for (const X11TypingPlanner::SpareChange &change : segment.changes) {
            words << QStringLiteral("{%1=%2/%3}")
                         .arg(change.keycode)
                         .arg(symbolText(change.symbols[0]), symbolText(change.symbols[1]));
        }
        for (const X11TypingPlanner::Stroke &stroke : segment.strokes)
            words << QString::number(stroke.keycode) + (stroke.shift ? "+" : "");
        parts << words.join(' ');
    }
    return parts.join(QStringLiteral(" | "));
}

QString describeChanges(const QVector<X11TypingPlanner::SpareChange> &changes)
{
    X11TypingPlanner::Segment segment;
    segment.changes = changes;
    return describe({segment});
}

} // namespace

class tst_X11TypingPlanner : public QObject
{
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<int>("spares");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<QVector<int>>("kept");

        QTest::newRow("own keys, Shift for capitals, no change")
            << 2 << true << "" << "aB" << "10 11+" << 0 << QVector<int>();
        QTest::newRow("borrowed on both levels of a spare")
            << 2 << true << "" << "中文中" << "{250=中/文} 250 250+ 250" << 0 << QVector<int>();
        QTest::newRow("own and borrowed in one segment")
            << 2 << true << "" << "a中b" << "{250=中/-} 10 250 11" << 0 << QVector<int>();
        QTest::newRow("cut where the levels run out; the one not needed again goes")
            << 1 << true << "" << "一二三一" << "{250=一/二} 250 250+ | {250=一/三} 250+ 250" << 0 << QVector<int>();
        QTest::newRow("symbols in place from before cost nothing")
            << 2 << true << "中文" << "文中a" << "250+ 250 10" << 0 << QVector<int>();
        QTest::newRow("the level needed last is given up, not the one needed next")
            << 2 << true << "一二三四" << "一五二" << "{251=五/四} 250 251 250+" << 0 << QVector<int>();
        QTest::newRow("without Shift only the plain level")
            << 1 << false << "" << "一二" << "{250=一/-} 250 | {250=二/-} 250" << 0 << QVector<int>();
        QTest::newRow("no spare keycode: only own keys go out")
            << 0 << true << "" << "a中b" << "10 11" << 1 << QVector<int>();
        QTest::newRow("nothing to type") << 2 << true << "" << "" << "" << 0 << QVector<int>();
        QTest::newRow("a kept keycode is not lent while another is free, even for a new segment")
            << 2 << true << "一二" << "三四五" << "{251=三/四} 251 251+ | {251=五/四} 251" << 0 << QVector<int>{250};
        QTest::newRow("a kept keycode is lent when none is free, the level not needed first")
            << 1 << true << "一二" << "三一四" << "{250=一/三} 250+ 250 | {250=四/三} 250" << 0 << QVector<int>{250};
    }

    void plan()
    {
        QFETCH(int, spares);
        QFETCH(bool, shift);
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(int, dropped);
        QFETCH(QVector<int>, kept);

        X11TypingPlanner planner(spareKeycodes(spares));
        planner.setOwnKeys(ownLetters());
        planner.setShiftAvailable(shift);
        planner.plan(symbols(before));
        planner.setKept(kept);
        int lost = -1;
        QCOMPARE(describe(planner.plan(symbols(text), &lost)), expected);
        QCOMPARE(lost, dropped);
    }

    // Long text over few spare keycodes: replaying the plan on a model of
    // the keymap types exactly the text, and no segment changes a level that
    // it also uses before the change would be seen.
    void planReplaysToTheText()
    {
        const QString text = QString::fromUtf8("语音输入鼠标识别翻译设置快捷键命令文字 Voice 电池蓝牙接收器麦克风桌面选择复制剪切删除"
                                               "语音 test 识别翻译 设置快捷键 OK 命令文字电池");
        X11TypingPlanner planner(spareKeycodes(3));
        QHash<quint32, X11TypingPlanner::Stroke> own = ownLetters();
        own.insert(' ', {5, false});
        planner.setOwnKeys(own);
        const QVector<X11TypingPlanner::Segment> segments = planner.plan(symbols(text));
        QVERIFY(segments.size() > 5);

        QHash<int, QPair<quint32, quint32>> keymap;
        QHash<QPair<int, bool>, quint32> ownByKey;
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            ownByKey.insert({it->keycode, it->shift}, it.key());
        QString typed;
        for (const X11TypingPlanner::Segment &segment : segments) {
            for (const X11TypingPlanner::SpareChange &change : segment.changes)
                keymap[change.keycode] = {change.symbols[0], change.symbols[1]};
            for (const X11TypingPlanner::Stroke &stroke : segment.strokes) {
                quint32 symbol = ownByKey.value({stroke.keycode, stroke.shift});
                if (keymap.contains(stroke.keycode))
                    symbol = stroke.shift ? keymap[stroke.keycode].second : keymap[stroke.keycode].first;
                typed += symbolText(symbol);
            }
        }
        QCOMPARE(typed, text);
        QCOMPARE(planner.borrowed(), 3);
    }

    // A key pressed by code on a spare keycode carries its symbol on both
    // levels, and keeps it while held: neither text nor give-back takes it.
    void heldKeyKeepsItsSpareKeycode()
    {
        X11TypingPlanner planner(spareKeycodes(2));
        X11TypingPlanner::SpareChange change;
        const int keycode = planner.keycodeForKey(0xffc6, &change);
        QCOMPARE(keycode, 250);
        QCOMPARE(change.keycode, 250);
        QCOMPARE(change.symbols[0], 0xffc6u);
        QCOMPARE(change.symbols[1], 0xffc6u);
        QCOMPARE(planner.keycodeForKey(0xffc6, &change), 250);
        QCOMPARE(change.keycode, 0);
        planner.press(250, true);

        QCOMPARE(describe(planner.plan(symbols("一二三"))), QStringLiteral("{251=一/二} 251 251+ | {251=三/二} 251"));
        QCOMPARE(planner.giveBack().size(), 1);
        QCOMPARE(planner.borrowed(), 1);

        planner.press(250, false);
        const QVector<X11TypingPlanner::SpareChange> back = planner.giveBack();
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().keycode, 250);
        QCOMPARE(planner.borrowed(), 0);
    }

    // Keys a window has not read yet keep their keycode's symbols: a text may
    // type what such a keycode carries but gives it no other symbol while
    // another keycode is free, and the give-back leaves it. After a text that
    // did not go out whole, the planner is told what the map really holds.
    void keptKeycodeKeepsItsSymbols()
    {
        X11TypingPlanner planner(spareKeycodes(2));
        planner.plan(symbols("一二三四"));
        planner.setKept({250});
        QCOMPARE(describe(planner.plan(symbols("一五六"))), QStringLiteral("{251=五/六} 250 251 251+"));
        X11TypingPlanner::Segment back;
        back.changes = planner.giveBack();
        QCOMPARE(describe({back}), QStringLiteral("{251=-/-}"));
        QCOMPARE(planner.borrowed(), 1);

        // The map holds less than the plan went for: 250 carries 七 alone.
        X11TypingPlanner::SpareChange carried;
        carried.keycode = 250;
        carried.symbols[0] = U'七';
        planner.setCarried({carried});
        QCOMPARE(describe(planner.plan(symbols("七一"))), QStringLiteral("{251=一/-} 250 251"));
        planner.setKept({});
        QCOMPARE(planner.giveBack().size(), 2);
        QCOMPARE(planner.borrowed(), 0);
    }

    // A kept keycode lent to another text gets back the symbols it was kept
    // with, not none: on its own (the other borrowed keycodes stay) or with
    // the give-back. Once no longer kept, the give-back puts none.
    void lentKeycodeGetsItsKeptSymbolsBack()
    {
        X11TypingPlanner planner(spareKeycodes(2));
        planner.plan(symbols("一二三四"));
        planner.setKept({250, 251});
        QVERIFY(!planner.lent());
        QCOMPARE(describe(planner.plan(symbols("五"))), QStringLiteral("{250=五/二} 250"));
        QVERIFY(planner.lent());
        // The window that kept 251 answered: 251 stays borrowed as it is.
        planner.setKept({250});
        QCOMPARE(describeChanges(planner.giveBackLent()), QStringLiteral("{250=一/二}"));
        QVERIFY(!planner.lent());
        QCOMPARE(planner.borrowed(), 2);

        planner.setKept({250, 251});
        QCOMPARE(describe(planner.plan(symbols("五"))), QStringLiteral("{250=五/二} 250"));
        QCOMPARE(describeChanges(planner.giveBack()), QStringLiteral("{250=一/二}"));
        QCOMPARE(planner.borrowed(), 2);

        planner.plan(symbols("五"));
        planner.setKept({});
        QCOMPARE(describeChanges(planner.giveBack()), QStringLiteral("{250=-/-} {251=-/-}"));
        QCOMPARE(planner.borrowed(), 0);
    }
};

VELMORA_TEST(tst_X11TypingPlanner)
#include "tst_X11TypingPlanner.moc"

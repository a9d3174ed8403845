#include "VelmoraTest.h"

#include "speech/BaiduSpeech.h"

#include <QtTest>

namespace {
constexpr int kChunkBytes = 4096;

QByteArray samples(const QVector<int> &values)
{
    QByteArray data(values.size() * 2, '\0');
    for (int i = 0; i < values.size(); ++i) {
        const quint16 v = quint16(qint16(values.at(i)));
        data[2 * i] = char(v & 0xFF);
        data[2 * i + 1] = char(v >> 8);
    }
    return data;
}

// A 4096-byte chunk holding groups of (count, value) samples, each followed by
// its negative, the rest zero.
QByteArray chunk(const QList<QPair<int, int>> &groups)
{
    QVector<int> values;
    for (const auto &group : groups) {
        for (int i = 0; i < group.first; ++i)
            values << group.second << -group.second;
    }
    values.resize(kChunkBytes / 2);
    return samples(values);
}

// The quiet end of an utterance, whose positive samples set the noise level to 200.
QByteArray quiet()
{
    return chunk({{100, 200}});
}

QList<QByteArray> utterance(const QList<QByteArray> &spoken)
{
    return spoken + QList<QByteArray>{quiet(), quiet(), quiet()};
}
} // namespace

class tst_BaiduSpeechAudio : public QObject
{
    Q_OBJECT

private slots:
    void level_data();
    void level();
    void gainVerdict_data();
    void gainVerdict();
    void gainAdvice_data();
    void gainAdvice();
};

void tst_BaiduSpeechAudio::level_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("level");
    QVector<int> pm1000(128);
    for (int i = 0; i < pm1000.size(); ++i)
        pm1000[i] = i % 2 ? -1000 : 1000;
    QTest::newRow("256 bytes of +-1000") << samples(pm1000) << 500;
    QTest::newRow("silence") << QByteArray(256, '\0') << 0;
    QTest::newRow("full scale negative") << samples({-32768, -32768}) << 16384;
    QTest::newRow("mean rounds toward zero") << samples({1, 2}) << 0;
    QTest::newRow("mixed signs") << samples({100, -300, 0, 400}) << 100;
    QTest::newRow("odd trailing byte ignored") << samples({1000}) + QByteArray(1, '\x7f') << 500;
    QTest::newRow("one byte, no whole sample") << QByteArray(1, '\x7f') << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void tst_BaiduSpeechAudio::level()
{
    QFETCH(QByteArray, data);
    QFETCH(int, level);
    QCOMPARE(calcAvg(data), level);
    QCOMPARE(BaiduSpeech::getInstance()->getVolume(data), level);
}

void tst_BaiduSpeechAudio::gainVerdict_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("windows");
    QTest::addColumn<double>("maxHigh");
    QTest::addColumn<double>("maxLow");

    const int loud = BaiduSpeech::GainTooLoud, fine = BaiduSpeech::GainFine, quietV = BaiduSpeech::GainTooQuiet;
    QTest::newRow("too loud") << utterance({chunk({{200, 30000}}), quiet(), quiet()}) << loud << 1 << 100.0 << 100.0;
    QTest::newRow("fine") << utterance({chunk({{200, 15000}}), quiet(), quiet()}) << fine << 1 << 0.0 << 100.0;
    QTest::newRow("too quiet") << utterance({chunk({{200, 5000}}), quiet(), quiet()}) << quietV << 1 << 0.0 << 0.0;
    QTest::newRow("2% at 29000 is too loud")
        << utterance({chunk({{4, 29000}, {196, 5000}}), quiet(), quiet()}) << loud << 1 << 2.0 << 2.0;
    QTest::newRow("1.5% is neither too loud nor too quiet")
        << utterance({chunk({{3, 29000}, {197, 5000}}), quiet(), quiet()}) << fine << 1 << 1.5 << 1.5;
    QTest::newRow("1% loud and strong is too quiet")
        << utterance({chunk({{2, 30000}, {198, 5000}}), quiet(), quiet()}) << quietV << 1 << 1.0 << 1.0;
    QTest::newRow("2% at 11000 is fine")
        << utterance({chunk({{4, 11000}, {196, 5000}}), quiet(), quiet()}) << fine << 1 << 0.0 << 2.0;
    QTest::newRow("99 samples above the noise are not stored")
        << utterance({chunk({{99, 30000}}), quiet(), quiet()}) << quietV << 0 << 0.0 << 0.0;
    QTest::newRow("100 samples above the noise are stored")
        << utterance({chunk({{100, 30000}}), quiet(), quiet()}) << loud << 1 << 100.0 << 100.0;
    QTest::newRow("three chunks judge no window")
        << QList<QByteArray>{chunk({{200, 30000}}), quiet(), quiet()} << quietV << 0 << 0.0 << 0.0;
    QTest::newRow("eight chunks judge two windows")
        << QList<QByteArray>{chunk({{200, 15000}}), quiet(), quiet(), quiet(), chunk({{200, 30000}}), quiet(),
                             quiet(), quiet()}
        << loud << 2 << 100.0 << 100.0;
    QTest::newRow("the chunk after a window is not judged")
        << QList<QByteArray>{chunk({{200, 15000}}), quiet(), quiet(), chunk({{200, 30000}}), quiet(), quiet(),
                             quiet()}
        << fine << 1 << 0.0 << 100.0;
    // The last three chunks hold 70 positive samples: the 10 highest are left
    // out, the 60 below them set the noise level to 1000.
    QTest::newRow("noise from the 11th to 70th highest samples")
        << QList<QByteArray>{chunk({{100, 2000}, {4, 12000}}), chunk({}), chunk({}), chunk({}),
                             chunk({{10, 20000}, {60, 1000}}), chunk({}), chunk({})}
        << fine << 1 << 0.0 << 4.0 / 104 * 100;
    QTest::newRow("69 positive samples: no verdict")
        << QList<QByteArray>{chunk({{23, 200}}), chunk({{23, 200}}), chunk({{23, 200}})}
        << int(BaiduSpeech::GainNotJudged) << 0 << 0.0 << 0.0;
    QTest::newRow("70 positive samples are enough")
        << QList<QByteArray>{chunk({{23, 200}}), chunk({{23, 200}}), chunk({{24, 200}})} << quietV << 0 << 0.0
        << 0.0;
    QTest::newRow("fewer than three chunks: no verdict")
        << QList<QByteArray>{chunk({{200, 30000}}), quiet()} << int(BaiduSpeech::GainNotJudged) << 0 << 0.0 << 0.0;
}

void tst_BaiduSpeechAudio::gainVerdict()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, verdict);
    QFETCH(int, windows);
    QFETCH(double, maxHigh);
    QFETCH(double, maxLow);
    const BaiduSpeech::GainJudgement judgement = BaiduSpeech::judgeGain(chunks);
    QCOMPARE(judgement.verdict, verdict);
    QCOMPARE(judgement.ratios.size(), windows);
    QCOMPARE(qRound(judgement.maxHigh * 100), qRound(maxHigh * 100));
    QCOMPARE(qRound(judgement.maxLow * 100), qRound(maxLow * 100));
}

void tst_BaiduSpeechAudio::gainAdvice_data()
{
    QTest::addColumn<QList<int>>("verdicts");
    QTest::addColumn<QList<int>>("advice");
    const int L = BaiduSpeech::GainTooLoud, F = BaiduSpeech::GainFine, Q = BaiduSpeech::GainTooQuiet;
    QTest::newRow("three too quiet raise") << QList<int>{Q, Q, Q} << QList<int>{0, 0, 1};
    QTest::newRow("a fine one starts again") << QList<int>{Q, Q, F, Q} << QList<int>{0, 0, 0, 0};
    QTest::newRow("two too loud lower") << QList<int>{L, Q, L, L} << QList<int>{0, 0, 0, -1};
    QTest::newRow("the count starts again after advice")
        << QList<int>{Q, Q, Q, Q, Q, Q, L, L, L} << QList<int>{0, 0, 1, 0, 0, 1, 0, -1, 0};
    QTest::newRow("the other kind starts again") << QList<int>{Q, Q, L, Q, Q, Q} << QList<int>{0, 0, 0, 0, 0, 1};
}

void tst_BaiduSpeechAudio::gainAdvice()
{
    QFETCH(QList<int>, verdicts);
    QFETCH(QList<int>, advice);
    BaiduSpeech::VolumeAdjust adjust;
    QList<int> given;
    for (int v : verdicts)
        given << adjust.apply(v);
    QCOMPARE(given, advice);
}

VELMORA_TEST(tst_BaiduSpeechAudio)
#include "tst_BaiduSpeechAudio.moc"

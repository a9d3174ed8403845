#include "VelmoraTest.h"

#include "audio/FakeAudioSystem.h"
#include "device/RecordManager.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

QByteArray pcmRamp(int bytes)
{
    QByteArray data(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        data[i] = char(i * 7 + i / 256);
    return data;
}

} // namespace

class tst_RecordManager : public QObject
{
    Q_OBJECT

private:
    FakeAudioSystem *mSystem = nullptr;
    std::unique_ptr<RecordManager> mManager;
    std::unique_ptr<QSignalSpy> mChunks;

    QByteArray received() const
    {
        QByteArray all;
        for (const QList<QVariant> &args : *mChunks)
            all += args.first().toByteArray();
        return all;
    }

private slots:
    void init()
    {
        mSystem = new FakeAudioSystem();
        mSystem->devices = QStringList{QStringLiteral("Built-in Microphone"), QStringLiteral("USB Sorvane Receiver")};
        mManager = std::make_unique<RecordManager>(mSystem);
        mChunks = std::make_unique<QSignalSpy>(mManager.get(), &RecordManager::signalAudioData);
    }

    void cleanup()
    {
        mChunks.reset();
        mManager.reset();
    }

    void nameRule_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("taken"); // empty: none
        QTest::newRow("first match wins, either name")
            << QStringList{"Webcam", "Pralune Receiver", "Sorvane Receiver"} << "Pralune Receiver";
        QTest::newRow("Pralune alone") << QStringList{"Webcam", "USB Pralune"} << "USB Pralune";
        QTest::newRow("other letter case") << QStringList{"SORVANE Receiver", "pralune"} << QString();
        QTest::newRow("no receiver") << QStringList{"Webcam"} << QString();
    }

    void nameRule()
    {
        QFETCH(QStringList, devices);
        QFETCH(QString, taken);
        mSystem->devices = devices;
        QCOMPARE(mManager->startRecorder(), !taken.isEmpty());
        if (taken.isEmpty()) {
            QVERIFY(mSystem->inputs.isEmpty());
            return;
        }
        QCOMPARE(mSystem->inputs.size(), 1);
        QCOMPARE(mSystem->lastInput()->device, taken);
        const QAudioFormat format = mSystem->lastInput()->format();
        QCOMPARE(format.sampleRate(), 16000);
        QCOMPARE(format.channelCount(), 1);
        QCOMPARE(format.sampleSize(), 16);
        QCOMPARE(format.sampleType(), QAudioFormat::SignedInt);
        QCOMPARE(format.byteOrder(), QAudioFormat::LittleEndian);
    }

    void chunksOfAtMost8192Bytes_data()
    {
        QTest::addColumn<int>("fed");
        QTest::addColumn<QList<int>>("chunks");
        QTest::newRow("20000 bytes") << 20000 << QList<int>{8192, 8192, 3616};
        QTest::newRow("exactly 8192") << 8192 << QList<int>{8192};
        QTest::newRow("small") << 640 << QList<int>{640};
        QTest::newRow("nothing") << 0 << QList<int>{};
    }

    void chunksOfAtMost8192Bytes()
    {
        QFETCH(int, fed);
        QFETCH(QList<int>, chunks);
        QVERIFY(mManager->startRecorder());
        FakeAudioInput *input = mSystem->lastInput();
        const QByteArray pcm = pcmRamp(fed);
        input->feed(pcm);
        // Whatever stays in the device is read on the next readyRead.
        while (input->bytesReady() > 0)
            input->feed(QByteArray());
        QList<int> sizes;
        for (const QList<QVariant> &args : *mChunks)
            sizes.append(args.first().toByteArray().size());
        QCOMPARE(sizes, chunks);
        QCOMPARE(received(), pcm);
    }

    void shortReadEmitsOnlyWhatWasRead()
    {
        QVERIFY(mManager->startRecorder());
        FakeAudioInput *input = mSystem->lastInput();
        input->announcedBytes = 1000;
        const QByteArray pcm = pcmRamp(600);
        input->feed(pcm);
        QCOMPARE(mChunks->count(), 1);
        QCOMPARE(received(), pcm);
    }

    void repeatedStartKeepsOneStreamAndOneConnection()
    {
        QVERIFY(mManager->startRecorder());
        QVERIFY(mManager->startRecorder());
        FakeAudioInput *input = mSystem->lastInput();
        QCOMPARE(mSystem->inputs.size(), 1);
        QCOMPARE(input->starts, 1);
        input->feed(pcmRamp(100));
        QCOMPARE(mChunks->count(), 1);

        // Idle counts as running: stop leaves it alone.
        input->setState(QAudio::IdleState);
        mManager->stopRecorder();
        QCOMPARE(input->stops, 0);

        input->setState(QAudio::ActiveState);
        mManager->stopRecorder();
        QCOMPARE(input->stops, 1);
        QVERIFY(mManager->startRecorder());
        QCOMPARE(mSystem->inputs.size(), 1);
        QCOMPARE(input->starts, 2);
        input->feed(pcmRamp(100));
        QCOMPARE(mChunks->count(), 2);
    }

    void destroyLooksForTheMicrophoneAgain()
    {
        QVERIFY(mManager->startRecorder());
        QPointer<FakeAudioInput> first = mSystem->lastInput();
        mManager->destroyRecorder();
        QVERIFY(first.isNull());
        mManager->destroyRecorder(); // nothing held: nothing happens

        mSystem->devices = QStringList{QStringLiteral("Pralune Receiver")};
        QVERIFY(mManager->startRecorder());
        QCOMPARE(mSystem->inputs.size(), 2);
        QCOMPARE(mSystem->lastInput()->device, QStringLiteral("Pralune Receiver"));
    }

    void inputInErrorIsRecreatedOnce()
    {
        QVERIFY(mManager->startRecorder());
        mManager->stopRecorder();
        mSystem->lastInput()->setError(QAudio::IOError);
        QVERIFY(mManager->startRecorder());
        QCOMPARE(mSystem->inputs.size(), 2);
        QCOMPARE(mSystem->lastInput()->starts, 1);

        mManager->stopRecorder();
        mSystem->lastInput()->setError(QAudio::IOError);
        mSystem->newInputError = QAudio::OpenError;
        QVERIFY(!mManager->startRecorder());

        mSystem->devices.clear();
        QVERIFY(!mManager->startRecorder());
    }

    void callsWhileAnInputIsTornDown_data()
    {
        QTest::addColumn<bool>("destroy"); // else: replaced after an error
        QTest::newRow("replaced after an error") << false;
        QTest::newRow("destroyed") << true;
    }

    // Destroying an audio input may run the event loop (PulseAudio's does); a
    // call that arrives then must find the new input or none, never the old one.
    void callsWhileAnInputIsTornDown()
    {
        QFETCH(bool, destroy);
        QVERIFY(mManager->startRecorder());
        mManager->stopRecorder();
        FakeAudioInput *old = mSystem->lastInput();
        int callsDuringTeardown = 0;
        connect(old, &QObject::destroyed, this, [this, &callsDuringTeardown] {
            ++callsDuringTeardown;
            mManager->stopRecorder();
        });
        if (destroy) {
            mManager->destroyRecorder();
        } else {
            old->setError(QAudio::IOError);
            QVERIFY(mManager->startRecorder());
            QCOMPARE(mSystem->inputs.size(), 2);
            QCOMPARE(mSystem->lastInput()->starts, 1);
        }
        QCOMPARE(callsDuringTeardown, 1);
    }

    void captureFormatIsRequired_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("started");
        QTest::newRow("nearest is the capture format") << 16000 << 1 << true;
        QTest::newRow("nearest is 48 kHz") << 48000 << 1 << false;
        QTest::newRow("nearest is stereo") << 16000 << 2 << false;
    }

    void captureFormatIsRequired()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, started);
        QAudioFormat nearest = RecordManager::captureFormat();
        nearest.setSampleRate(rate);
        nearest.setChannelCount(channels);
        mSystem->supportsRequestedFormat = false;
        mSystem->nearest = nearest;
        QTest::ignoreMessage(QtWarningMsg, "Default format not supported - trying to use nearest");
        if (!started) {
            QTest::ignoreMessage(QtWarningMsg,
                                 "RecordManager: the receiver microphone cannot capture 16 kHz mono 16-bit audio");
        }
        QCOMPARE(mManager->startRecorder(), started);
        QCOMPARE(mSystem->inputs.size(), started ? 1 : 0);
    }

    void buildAudioFormatIsTheUnsignedVariant()
    {
        const QAudioFormat format = mManager->buildAudioFormat();
        QCOMPARE(format.sampleRate(), 16000);
        QCOMPARE(format.sampleType(), QAudioFormat::UnSignedInt);
    }
};

VELMORA_TEST(tst_RecordManager)
#include "tst_RecordManager.moc"

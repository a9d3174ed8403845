#include "VelmoraTest.h"

#include "audio/FakeAudioSystem.h"
#include "device/AudioRecorder.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class tst_AudioRecorder : public QObject
{
    Q_OBJECT

private slots:
    void chooseInput_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("used");
        QTest::addColumn<int>("status");
        QTest::newRow("last of two Sorvane inputs")
            << QStringList{"Sorvane A", "Webcam", "Sorvane B"} << "Sorvane B" << 1;
        QTest::newRow("Pralune is not looked for") << QStringList{"Pralune Receiver"} << "Default Mic" << 1;
        QTest::newRow("no input at all") << QStringList{} << QString() << 0;
    }

    void chooseInput()
    {
        QFETCH(QStringList, devices);
        QFETCH(QString, used);
        QFETCH(int, status);
        auto *system = new FakeAudioSystem();
        system->devices = devices;
        system->defaultDevice = devices.isEmpty() ? QString() : QStringLiteral("Default Mic");
        AudioRecorder recorder(system);
        QSignalSpy opened(&recorder, &AudioRecorder::openStatus);
        QVERIFY(!recorder.isEnable());
        recorder.open();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toInt(), status);
        QCOMPARE(recorder.isEnable(), status == 1);
        if (status == 1) {
            QCOMPARE(system->lastInput()->device, used);
            QCOMPARE(system->lastInput()->format().sampleType(), QAudioFormat::UnSignedInt);
        }
    }

    void defaultInputIsLookedUpWhenOpened()
    {
        // The lookup loads the system's audio plugin: not at construction.
        auto *system = new FakeAudioSystem();
        AudioRecorder recorder(system);
        system->defaultDevice = QStringLiteral("Headset");
        recorder.open();
        QVERIFY(recorder.isEnable());
        QCOMPARE(system->lastInput()->device, QStringLiteral("Headset"));
    }

    void startBeforeOpenDoesNothing()
    {
        auto *system = new FakeAudioSystem();
        system->devices = QStringList{QStringLiteral("Sorvane")};
        AudioRecorder recorder(system);
        recorder.start();
        QVERIFY(system->inputs.isEmpty());
        QVERIFY(!recorder.isRecording());
    }

    void capturesChunksUntilClosed()
    {
        auto *system = new FakeAudioSystem();
        system->devices = QStringList{QStringLiteral("Sorvane")};
        AudioRecorder recorder(system);
        QSignalSpy chunks(&recorder, &AudioRecorder::signalReadyRead);
        recorder.open();
        recorder.start();
        QVERIFY(recorder.isRecording());
        FakeAudioInput *input = system->lastInput();
        input->feed(QByteArray(5000, '\x11'));
        input->feed(QByteArray(1, '\x22')); // 904 + 1 bytes left
        input->feed(QByteArray());
        QCOMPARE(chunks.count(), 2);
        QCOMPARE(chunks.at(0).first().toByteArray().size(), 4096);
        QCOMPARE(chunks.at(1).first().toByteArray().size(), 905);
        input->feed(QByteArray(1, '\x33')); // a single byte is not passed on
        QCOMPARE(chunks.count(), 2);

        recorder.stop();
        QVERIFY(!recorder.isRecording());
        recorder.start();
        QVERIFY(recorder.isRecording());
        // Destroying the input may run the event loop; what runs then finds none.
        bool recordingDuringTeardown = true;
        connect(input, &QObject::destroyed, this,
                [&] { recordingDuringTeardown = recorder.isRecording(); });
        recorder.close();
        QVERIFY(!recordingDuringTeardown);
        QVERIFY(!recorder.isEnable());
        QVERIFY(system->inputs.last().isNull());
    }
};

VELMORA_TEST(tst_AudioRecorder)
#include "tst_AudioRecorder.moc"

#include "VelmoraTest.h"

#include "DebugLinesOn.h"
#include "LogCapture.h"
#include "app/ServiceConfig.h"
#include "audio/FakeAudioSystem.h"
#include "device/DeviceManager.h"
#include "device/RecordManager.h"
#include "dialogs/NotificationDialog.h"
#include "relay/FakeRelay.h"
#include "speech/BaiduSpeech.h"
#include "speech/SocketMessage.h"
#include "speech/ZunkUtil.h"

#include <QApplication>
#include <QLabel>
#include <QTcpServer>
#include <QTimer>
#include <QUuid>
#include <QtTest>

using Server = FakeRecognitionServer;
using Ports = QList<QPair<int, int>>;

namespace {
constexpr int kLanguage = 15362;
constexpr int kWait = 10000;

// Alternating +a/-a samples: a chunk whose level is a / 2.
QList<int> repeated(int n, int value)
{
    return QVector<int>(n, value).toList();
}

QByteArray pcm(int bytes, int amplitude)
{
    QByteArray data(bytes, '\0');
    for (int i = 0; i + 1 < bytes; i += 2) {
        const qint16 v = qint16((i / 2) % 2 ? -amplitude : amplitude);
        data[i] = char(v & 0xFF);
        data[i + 1] = char((v >> 8) & 0xFF);
    }
    return data;
}

// A chunk of distinct bytes, so the relay's audio can be matched to what was fed.
QByteArray marked(int bytes, char seed)
{
    QByteArray data(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        data[i] = char(seed + i % 97);
    return data;
}

QTimer *timer(const char *name)
{
    return BaiduSpeech::getInstance()->findChild<QTimer *>(name);
}

QList<NotificationDialog *> visibleNotifications()
{
    QList<NotificationDialog *> shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<NotificationDialog *>(w);
        if (dialog && dialog->isVisible())
            shown << dialog;
    }
    return shown;
}

QString notificationText(NotificationDialog *dialog)
{
    QLabel *label = dialog->findChild<QLabel *>("label");
    return label ? label->text() : QString();
}

QString flush(const QStringList &texts)
{
    return Server::results(texts);
}
} // namespace

class tst_BaiduSpeech : public QObject
{
    Q_OBJECT

private:
    BaiduSpeech *speech = nullptr;
    FakeAudioSystem *audio = nullptr;

    // The receiver's microphone, once a session has started capture.
    FakeAudioInput *mic() const { return audio->lastInput(); }
    bool capturing() const { return mic() && mic()->state() == QAudio::ActiveState; }

    // Audio from the receiver's microphone, the transport in use here.
    void feed(const QByteArray &chunk) { emit RecordManager::getInstance()->signalAudioData(chunk); }
    // Starts a session on a relay listing only this server, and waits for its acknowledgement.
    bool startAcked(FakeRelay &relay, Server *server)
    {
        relay.setAnswers({FakeRelay::portList({{server->port(), 0}})});
        relay.configure();
        speech->start(kLanguage);
        if (!QTest::qWaitFor([&] { return server->params().size() == 1; }, kWait))
            return false;
        return QTest::qWaitFor([] { return !timer("mTimerStart")->isActive(); }, kWait);
    }

private slots:
    void initTestCase()
    {
        audio = new FakeAudioSystem;
        audio->devices = QStringList{"Built-in Audio", "Sorvane USB Receiver"};
        RecordManager::setDefaultAudioSystem(audio);
        speech = BaiduSpeech::getInstance();
    }
    void cleanup();
    void portChoice_data();
    void portChoice();
    void failoverKeepsTheSession_data();
    void failoverKeepsTheSession();
    void runningOutOfPorts_data();
    void runningOutOfPorts();
    void relayFailureEndsTheSession_data();
    void relayFailureEndsTheSession();
    void portsOutOfRangeAreSkipped_data();
    void portsOutOfRangeAreSkipped();
    void silentControlPortFailsTheSession_data();
    void silentControlPortFailsTheSession();
    void droppedConnectionEndsTheSession_data();
    void droppedConnectionEndsTheSession();
    void controlAnswerWritesNoLineOfItsOwn();
    void floodOfLineFeeds();
    void overlongEventIsDropped();
    void audioGoesOutInWholeFrames();
    void onlyTheTransportInUseIsHeard();
    void eventsReachTheSignals();
    void errorEvents_data();
    void errorEvents();
    void silenceAfterFlush_data();
    void silenceAfterFlush();
    void silenceOncePerSentence();
    void stopAndDrain();
    void endTimerWhenTheRelayStaysSilent();
    void oneEndWhenTheRelayEndsDuringTheDrain();
    void stopThenStartKeepsTheNewSession();
    void lateEventsOfTheEarlierSessionStayThere();
    void earlierSessionsEndAfterTheNextOneBegan();
    void endAcknowledgementStopsTheEndTimer();
    void gainAdviceAfterThreeQuietSentences();
    void skippedSessionStaysMuted();
};

void tst_BaiduSpeech::cleanup()
{
    if (speech->isRunning())
        speech->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerDrain")->isActive(), kWait);
    // Let sockets of the relay that just went away report their end.
    QTest::qWait(50);
    timer("mTimerEnd")->stop();
    speech->setListWaitInterval(BaiduSpeech::kListWaitMs);
    for (NotificationDialog *dialog : visibleNotifications())
        dialog->close();
    ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, QString());
}

void tst_BaiduSpeech::portChoice_data()
{
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("splitAnswer");
    QTest::newRow("lowest load wins, earliest of equals") << QList<int>{3, 1, 1} << 1 << false;
    QTest::newRow("a later idle port beats an idle first") << QList<int>{0, 0} << 1 << false;
    QTest::newRow("an idle first port beats a loaded later one") << QList<int>{0, 5} << 0 << false;
    QTest::newRow("equal loads keep the first") << QList<int>{2, 2, 2} << 0 << false;
    QTest::newRow("an idle port ends the walk") << QList<int>{4, 0, 0} << 1 << false;
    QTest::newRow("answer split across two reads") << QList<int>{3, 1, 1} << 1 << true;
}

void tst_BaiduSpeech::portChoice()
{
    QFETCH(QList<int>, counts);
    QFETCH(int, chosen);
    QFETCH(bool, splitAnswer);
    FakeRelay relay;
    relay.setSplitAnswers(splitAnswer);
    QList<Server *> servers;
    Ports ports;
    for (int count : counts) {
        servers << relay.addServer();
        ports << qMakePair(int(servers.last()->port()), count);
    }
    relay.setAnswers({FakeRelay::portList(ports)});
    relay.configure();

    speech->start(kLanguage);
    QVERIFY(capturing());
    QTRY_COMPARE_WITH_TIMEOUT(servers.at(chosen)->params().size(), 1, kWait);
    for (int i = 0; i < servers.size(); ++i)
        QCOMPARE(servers.at(i)->connections(), i == chosen ? 1 : 0);
    QCOMPARE(relay.listRequests(), 1);
    QCOMPARE(relay.badRequests(), 0);
    QVERIFY(servers.at(chosen)->problems().isEmpty());

    // A second start while running changes nothing.
    speech->start(kLanguage);
    QTest::qWait(100);
    QCOMPARE(relay.listRequests(), 1);
    QCOMPARE(servers.at(chosen)->connections(), 1);
}

void tst_BaiduSpeech::failoverKeepsTheSession_data()
{
    QTest::addColumn<int>("firstAck");
    QTest::newRow("parameters refused") << int(Server::AckRefused);
    QTest::newRow("no acknowledgement") << int(Server::NoAck);
}

void tst_BaiduSpeech::failoverKeepsTheSession()
{
    QFETCH(int, firstAck);
    FakeRelay relay;
    Server *first = relay.addServer(firstAck);
    Server *second = relay.addServer(Server::AckAccepted);
    relay.setAnswers({FakeRelay::portList({{first->port(), 0}, {second->port(), 4}})});
    relay.configure();

    speech->start(kLanguage);
    QTRY_COMPARE_WITH_TIMEOUT(second->params().size(), 1, kWait);
    QCOMPARE(first->params().size(), 1);
    QCOMPARE(second->params().first(), first->params().first());
    QCOMPARE(second->params().first().value("language").toString(), QString::number(kLanguage));

    const QString uid = second->params().first().value("uid").toString();
    QCOMPARE(uid.size(), 64);
    QVERIFY(!QUuid::fromString(uid.left(36)).isNull());
    QCOMPARE(uid.mid(36), uid.left(28));
    // The relay reads the parameters as indented JSON with the language as a text.
    const QByteArray paramsText = "{\n    \"language\": \"15362\",\n    \"uid\": \"" + uid.toLatin1() + "\"\n}\n";
    QCOMPARE(first->frames().first().payload, paramsText);
    QCOMPARE(second->frames().first().payload, paramsText);

    // The accepting port takes the audio; the dropped one gets nothing more.
    QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerStart")->isActive(), kWait);
    feed(pcm(4096, 2000));
    QTRY_COMPARE_WITH_TIMEOUT(second->audioFrameSizes(), QList<int>{4096}, kWait);
    QCOMPARE(first->frames().size(), 1);
    QCOMPARE(relay.listRequests(), 1);
    QVERIFY(first->problems().isEmpty() && second->problems().isEmpty());
}

void tst_BaiduSpeech::runningOutOfPorts_data()
{
    QTest::addColumn<bool>("secondListServes");
    QTest::newRow("the fresh list serves") << true;
    QTest::newRow("the fresh list is refused too") << false;
}

void tst_BaiduSpeech::runningOutOfPorts()
{
    QFETCH(bool, secondListServes);
    FakeRelay relay;
    Server *refusing = relay.addServer(Server::AckRefused);
    Server *accepting = relay.addServer(secondListServes ? Server::AckAccepted : Server::AckRefused);
    relay.setAnswers({FakeRelay::portList({{refusing->port(), 0}}),
                      FakeRelay::portList({{accepting->port(), 0}})});
    relay.configure();
    QSignalSpy errors(speech, &BaiduSpeech::signalError);

    speech->start(kLanguage);
    QTRY_COMPARE_WITH_TIMEOUT(accepting->params().size(), 1, kWait);
    QCOMPARE(accepting->params().first(), refusing->params().first());
    if (secondListServes) {
        QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerStart")->isActive(), kWait);
        QVERIFY(speech->isRunning());
        QCOMPARE(errors.size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWait);
        QVERIFY(!speech->isRunning());
        QVERIFY(!capturing());
        QCOMPARE(visibleNotifications().size(), 1);
    }
    // The list is asked for once more, not again and again.
    QTest::qWait(100);
    QCOMPARE(relay.listRequests(), 2);
}

void tst_BaiduSpeech::relayFailureEndsTheSession_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("control port closed") << "control";
    QTest::newRow("recognition port closed") << "recognition";
    QTest::newRow("empty port lists") << "empty";
    QTest::newRow("relay not configured") << "unconfigured";
}

void tst_BaiduSpeech::relayFailureEndsTheSession()
{
    QFETCH(QString, failure);
    FakeRelay relay;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    relay.setAnswers({failure == "recognition" ? FakeRelay::portList({{closedPort, 0}}) : QByteArray("[]")});
    relay.configure();
    if (failure == "control")
        ServiceConfig::getInstance().setValue(ServiceConfig::RelayControlPort, QString::number(closedPort));
    if (failure == "unconfigured") {
        ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("speech relay is not configured"));
    }
    QSignalSpy errors(speech, &BaiduSpeech::signalError);

    speech->start(kLanguage);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWait);
    QCOMPARE(errors.first().at(0).toInt(), 404);
    QCOMPARE(errors.first().at(1).toString(), QString::fromUtf8("识别错误"));
    QVERIFY(!speech->isRunning());
    QVERIFY(mic() && !capturing());
    const QList<NotificationDialog *> shown = visibleNotifications();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(notificationText(shown.first()), QString::fromUtf8("无法连接到服务!"));

    // Shown once: nothing retries behind the user's back.
    QTest::qWait(200);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(visibleNotifications().size(), 1);
    QCOMPARE(relay.listRequests(), failure == "empty" ? 2 : failure == "recognition" ? 1 : 0);
}

void tst_BaiduSpeech::portsOutOfRangeAreSkipped_data()
{
    // Ports as listed: kRefusing and kAccepting stand for the two servers' ports.
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<bool>("served");
    const int refusingWrapped = -1; // the refusing port less 65536: the same port in 16 bits
    const int accepting = -2;
    QTest::newRow("negative port") << QList<int>{refusingWrapped, accepting} << QList<int>{0, 3} << true;
    QTest::newRow("zero and too large") << QList<int>{0, 70000, accepting} << QList<int>{0, 0, 5} << true;
    QTest::newRow("nothing in range") << QList<int>{refusingWrapped, -7} << QList<int>{0, 0} << false;
}

void tst_BaiduSpeech::portsOutOfRangeAreSkipped()
{
    QFETCH(QList<int>, ports);
    QFETCH(QList<int>, counts);
    QFETCH(bool, served);
    FakeRelay relay;
    Server *refusing = relay.addServer(Server::AckRefused);
    Server *accepting = relay.addServer(Server::AckAccepted);
    Ports list;
    for (int i = 0; i < ports.size(); ++i) {
        int port = ports.at(i);
        if (port == -1)
            port = int(refusing->port()) - 65536;
        else if (port == -2)
            port = accepting->port();
        list << qMakePair(port, counts.at(i));
    }
    relay.setAnswers({FakeRelay::portList(list)});
    relay.configure();
    QSignalSpy errors(speech, &BaiduSpeech::signalError);

    speech->start(kLanguage);
    if (served) {
        QTRY_COMPARE_WITH_TIMEOUT(accepting->params().size(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerStart")->isActive(), kWait);
        QVERIFY(speech->isRunning());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWait);
        QVERIFY(!speech->isRunning());
    }
    speech->stop();
    QTest::qWait(200);
    QCOMPARE(refusing->connections(), 0);
    QCOMPARE(accepting->connections(), served ? 1 : 0);
    QCOMPARE(errors.size(), served ? 0 : 1);
    QCOMPARE(relay.listRequests(), served ? 1 : 2);
}

void tst_BaiduSpeech::silentControlPortFailsTheSession_data()
{
    QTest::addColumn<int>("audioMs"); // spoken before the key is released; -1: held past the deadline
    QTest::newRow("held past the deadline") << -1;
    QTest::newRow("2 s utterance released before the deadline") << 2000;
}

void tst_BaiduSpeech::silentControlPortFailsTheSession()
{
    QFETCH(int, audioMs);
    FakeRelay relay;
    Server *server = relay.addServer();
    relay.setAnswers({FakeRelay::portList({{server->port(), 0}})});
    relay.configure();
    relay.setHoldAnswers(true);
    speech->setListWaitInterval(300);
    QSignalSpy errors(speech, &BaiduSpeech::signalError);
    QSignalSpy ends(speech, &BaiduSpeech::signalEnd);

    speech->start(kLanguage);
    if (audioMs >= 0) {
        // Released before the event loop runs again, so before the deadline.
        for (int ms = 0; ms < audioMs; ms += 128)
            feed(pcm(4096, 3000));
        speech->stop();
        QVERIFY(!speech->isRunning());
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWait);
    QCOMPARE(errors.first().at(0).toInt(), 404);
    QVERIFY(!speech->isRunning());
    QVERIFY(!capturing());
    QCOMPARE(visibleNotifications().size(), 1);
    QCOMPARE(relay.listRequests(), 1);
    // The error ends the session: no end follows it.
    QVERIFY(!timer("mTimerEnd")->isActive());
    QVERIFY(!timer("mTimerDrain")->isActive());
    QCOMPARE(ends.size(), 0);

    // The next session asks again on a new control connection, and is served.
    relay.setHoldAnswers(false);
    speech->start(kLanguage);
    QTRY_COMPARE_WITH_TIMEOUT(server->params().size(), 1, kWait);
    QCOMPARE(relay.listRequests(), 2);
    QCOMPARE(errors.size(), 1);
}

void tst_BaiduSpeech::droppedConnectionEndsTheSession_data()
{
    QTest::addColumn<QByteArray>("lastWords"); // events the relay writes before it closes
    QTest::addColumn<QStringList>("expected");
    const QString error = QString::fromUtf8("error 404 识别错误");
    QTest::newRow("closed while streaming") << QByteArray() << QStringList{error, "end"};
    QTest::newRow("closed after a partial result")
        << Server::event(SocketMessage::ON_FLUSH, 0, flush({"ab"})) << QStringList{"flush ab", error, "end"};
    QTest::newRow("closed after the relay's own end") << Server::event(SocketMessage::ON_LONG_SPEECH_END)
                                                      << QStringList{"end"};
}

void tst_BaiduSpeech::droppedConnectionEndsTheSession()
{
    QFETCH(QByteArray, lastWords);
    QFETCH(QStringList, expected);
    FakeRelay relay;
    Server *server = relay.addServer();
    QVERIFY(startAcked(relay, server));
    feed(pcm(4096, 1000));
    QTRY_COMPARE_WITH_TIMEOUT(server->audioFrameSizes().size(), 1, kWait);

    QStringList order;
    auto c1 = connect(speech, &BaiduSpeech::signalError, this, [&](int code, QString msg) {
        order << QString("error %1 %2").arg(code).arg(msg);
        speech->stop(); // as the voice input presenter does
    });
    auto c2 = connect(speech, &BaiduSpeech::signalEnd, this, [&] {
        order << "end";
        speech->stop();
    });
    auto c3 = connect(speech, &BaiduSpeech::signalFlushResult, this, [&](QString r) { order << "flush " + r; });
    if (!lastWords.isEmpty())
        server->sendWrites({lastWords});
    server->closeLatest();
    QTRY_VERIFY_WITH_TIMEOUT(order.contains("end"), kWait);
    QTest::qWait(200);
    disconnect(c1);
    disconnect(c2);
    disconnect(c3);

    QCOMPARE(order, expected);
    QVERIFY(!speech->isRunning());
    QVERIFY(!capturing());
    QVERIFY(!timer("mTimerEnd")->isActive());
    QVERIFY(visibleNotifications().isEmpty());
}

// The relay's answer to the control connection is logged escaped: a line
// break in it starts no line of the relay's choosing, and an escape sequence
// never reaches the terminal raw.
void tst_BaiduSpeech::controlAnswerWritesNoLineOfItsOwn()
{
    FakeRelay relay;
    relay.setAnswers({"[{\"port\":1,\"x\":\"\nvelmora.speech: FORGED \x1b[2J\"}]"});
    relay.configure();
    QSignalSpy errors(speech, &BaiduSpeech::signalError);
    DebugLinesOn debugOn;
    LogCapture log;
    speech->start(kLanguage);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWait);
    QVERIFY2(log.count("velmora.speech: FORGED") > 0, qPrintable(log.all()));
    QVERIFY2(!log.all().contains("\nvelmora.speech: FORGED"), qPrintable(log.all()));
    QVERIFY2(!log.all().contains(QChar(0x1b)), qPrintable(log.all()));
}

void tst_BaiduSpeech::floodOfLineFeeds()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy begins(speech, &BaiduSpeech::signalBegin);
    QVERIFY(startAcked(relay, server));
    // Megabytes of empty lines are read in time linear in their length.
    server->sendWrites({QByteArray(4 * 1024 * 1024, '\n') + Server::event(SocketMessage::ON_START_WORKING)});
    QVERIFY(begins.wait(kWait));
}

void tst_BaiduSpeech::overlongEventIsDropped()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy begins(speech, &BaiduSpeech::signalBegin);
    QSignalSpy partials(speech, &BaiduSpeech::signalFlushResult);
    QVERIFY(startAcked(relay, server));
    // An event longer than the reader keeps without its line feed is dropped;
    // the events after it still count.
    QByteArray overlong = Server::event(SocketMessage::ON_START_WORKING, 0, QString(100 * 1024, 'x'));
    server->sendWrites({overlong.left(overlong.size() - 10),
                        overlong.right(10) + Server::event(SocketMessage::ON_FLUSH, 0, flush({"ab"}))});
    QVERIFY(partials.wait(kWait));
    QCOMPARE(begins.size(), 0);
}

void tst_BaiduSpeech::audioGoesOutInWholeFrames()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    relay.setAnswers({FakeRelay::portList({{server->port(), 0}})});
    relay.configure();

    feed(marked(3000, 'x')); // no session: dropped
    speech->start(kLanguage);
    QVERIFY(capturing());
    const QByteArray early = marked(3000, 'a'); // before the acknowledgement: buffered
    mic()->feed(early);
    QTRY_VERIFY_WITH_TIMEOUT(server->params().size() == 1 && !timer("mTimerStart")->isActive(), kWait);

    const QByteArray big = marked(8192, 'b');
    const QByteArray small = marked(256, 'c');
    mic()->feed(big);
    mic()->feed(big);
    mic()->feed(small);
    // Every complete frame goes out at once; the rest waits for the end of audio.
    QTRY_COMPARE_WITH_TIMEOUT(server->audioFrameSizes(), (QList<int>{4096, 4096, 4096, 4096}), kWait);
    speech->stop();
    QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeDataFinish), 2, kWait);
    QCOMPARE(server->audioFrameSizes(), (QList<int>{4096, 4096, 4096, 4096, 3000 + 256}));
    QCOMPARE(server->audio(), early + big + big + small);
}

void tst_BaiduSpeech::onlyTheTransportInUseIsHeard()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QVERIFY(startAcked(relay, server));
    QCOMPARE(DeviceManager::getInstance()->getDeviceType(), 0);

    const QByteArray receiver = marked(4096, 'r');
    emit DeviceManager::getInstance()->signalAudioData(marked(256, 'b'));
    feed(receiver);
    emit DeviceManager::getInstance()->signalAudioData(marked(256, 'b'));
    speech->stop();
    QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeDataFinish), 2, kWait);
    QCOMPARE(server->audio(), receiver);
}

void tst_BaiduSpeech::eventsReachTheSignals()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy begins(speech, &BaiduSpeech::signalBegin);
    QSignalSpy partials(speech, &BaiduSpeech::signalFlushResult);
    QSignalSpy finals(speech, &BaiduSpeech::signalResult);
    QVERIFY(startAcked(relay, server));

    const QByteArray finish = Server::event(SocketMessage::ON_FINISH, 0, flush({QString::fromUtf8("你好世界")}));
    QByteArray lastFlush = Server::event(SocketMessage::ON_FLUSH, 0, flush({}));
    lastFlush.chop(1); // the last event of a read has no line feed
    server->sendWrites({
        // several events in one write, an event split across two writes
        Server::event(SocketMessage::ON_START_WORKING) + Server::event(SocketMessage::ON_FLUSH, 0, flush({"ab", "cd"}))
            + finish.left(finish.size() / 2),
        finish.mid(finish.size() / 2) + Server::event(99) + "not json\n" + "[1]\n",
        lastFlush,
    });
    QTRY_COMPARE_WITH_TIMEOUT(partials.size(), 2, kWait);
    QCOMPARE(begins.size(), 1);
    QCOMPARE(partials.at(0).at(0).toString(), QString("ab"));
    QCOMPARE(partials.at(1).at(0).toString(), QString());
    QCOMPARE(finals.size(), 1);
    QCOMPARE(finals.at(0).at(0).toString(), QString::fromUtf8("你好世界"));
}

void tst_BaiduSpeech::errorEvents_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("stoppedFirst");
    QTest::addColumn<int>("errorsExpected");
    QTest::newRow("error while running") << 7 << false << 1;
    QTest::newRow("error after stop") << 7 << true << 1;
    QTest::newRow("-3001 while running") << -3001 << false << 0;
    QTest::newRow("-3001 while idle starts nothing") << -3001 << true << 0;
}

void tst_BaiduSpeech::errorEvents()
{
    QFETCH(int, code);
    QFETCH(bool, stoppedFirst);
    QFETCH(int, errorsExpected);
    FakeRelay relay;
    Server *server = relay.addServer();
    QVERIFY(startAcked(relay, server));
    if (stoppedFirst) {
        speech->stop();
        QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeDataFinish), 2, kWait);
    }
    QSignalSpy errors(speech, &BaiduSpeech::signalError);
    QSignalSpy begins(speech, &BaiduSpeech::signalBegin);
    server->sendWrites({Server::event(SocketMessage::ON_ERROR, code) + Server::event(SocketMessage::ON_START_WORKING)});
    QTRY_COMPARE_WITH_TIMEOUT(begins.size(), 1, kWait);
    QCOMPARE(errors.size(), errorsExpected);
    if (errorsExpected) {
        QCOMPARE(errors.first().at(0).toInt(), 404);
        QCOMPARE(errors.first().at(1).toString(), QString::fromUtf8("识别错误"));
    }
    QCOMPARE(speech->isRunning(), !stoppedFirst);
    QCOMPARE(relay.listRequests(), 1);
}

void tst_BaiduSpeech::silenceAfterFlush_data()
{
    QTest::addColumn<int>("chunkBytes");
    QTest::addColumn<QList<int>>("levels"); // one per chunk; the last one triggers the silence
    QTest::newRow("256-byte chunks: 63rd") << 256 << repeated(63, 500);
    QTest::newRow("4096-byte chunks: 4th") << 4096 << repeated(4, 500);
    QTest::newRow("149 above the lowest still counts") << 4096 << QList<int>{1000, 1000, 1000, 1149};
    QTest::newRow("150 above the lowest starts again")
        << 4096 << QList<int>{1000, 1000, 1000, 1150, 1000, 1000, 1000, 1000};
    QTest::newRow("a new lowest level counts at once") << 4096 << QList<int>{3000, 1000, 1000, 1000};
    QTest::newRow("a louder chunk starts again") << 4096 << QList<int>{1000, 1200, 1000, 1000, 1000, 1000};
}

void tst_BaiduSpeech::silenceAfterFlush()
{
    QFETCH(int, chunkBytes);
    QFETCH(QList<int>, levels);
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy partials(speech, &BaiduSpeech::signalFlushResult);
    QSignalSpy debug(speech, &BaiduSpeech::signalDebugLog);
    QVERIFY(startAcked(relay, server));

    // However quiet, no silence before something has been recognised.
    for (int i = 0; i < 10; ++i)
        feed(pcm(4096, 0));
    QVERIFY(debug.isEmpty());

    // A finished sentence first: the quiet detection lives across sessions.
    server->sendWrites({Server::event(SocketMessage::ON_FINISH, 0, flush({"x"}))
                        + Server::event(SocketMessage::ON_FLUSH, 0, flush({"ab"}))});
    QVERIFY(partials.wait(kWait));
    QByteArray fed = QByteArray(10 * 4096, '\0');
    for (int i = 0; i < levels.size(); ++i) {
        QVERIFY2(debug.isEmpty(), qPrintable(QString("silence before chunk %1").arg(i + 1)));
        const QByteArray chunk = pcm(chunkBytes, 2 * levels.at(i));
        fed += chunk;
        feed(chunk);
    }
    QVERIFY(!debug.isEmpty());
    QCOMPARE(debug.first().at(0).toString(), QString::fromUtf8("触发静音..."));

    // All audio received so far, then 25 frames of 1280 zero bytes.
    QTRY_COMPARE_WITH_TIMEOUT(server->audioFrameSizes().count(1280), 25, kWait);
    const QList<int> sizes = server->audioFrameSizes();
    QCOMPARE(sizes.mid(sizes.size() - 25), repeated(25, 1280));
    QCOMPARE(server->audio(), fed + QByteArray(25 * 1280, '\0'));
}

void tst_BaiduSpeech::silenceOncePerSentence()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy partials(speech, &BaiduSpeech::signalFlushResult);
    QSignalSpy finals(speech, &BaiduSpeech::signalResult);
    QVERIFY(startAcked(relay, server));
    auto silences = [server] { return server->audioFrameSizes().count(1280) / 25; };

    server->sendWrites({Server::event(SocketMessage::ON_FINISH, 0, flush({"x"}))
                        + Server::event(SocketMessage::ON_FLUSH, 0, flush({"a"}))});
    QVERIFY(partials.wait(kWait));
    for (int i = 0; i < 10; ++i) // two quiet stretches with speech between them
        feed(pcm(4096, i == 5 ? 20000 : 100));
    QTRY_COMPARE_WITH_TIMEOUT(silences(), 1, kWait);

    // A finished sentence and the next partial result arm it again.
    server->sendWrites({Server::event(SocketMessage::ON_FINISH, 0, flush({"a"}))
                        + Server::event(SocketMessage::ON_FLUSH, 0, flush({"b"}))});
    QTRY_COMPARE_WITH_TIMEOUT(partials.size(), 2, kWait);
    QCOMPARE(finals.size(), 2);
    for (int i = 0; i < 4; ++i)
        feed(pcm(4096, 100));
    QTRY_COMPARE_WITH_TIMEOUT(silences(), 2, kWait);
}

void tst_BaiduSpeech::stopAndDrain()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy ends(speech, &BaiduSpeech::signalEnd);
    QVERIFY(startAcked(relay, server));

    QSignalSpy volumes(speech, &BaiduSpeech::signalVolume);
    const QByteArray spoken = pcm(1000, 1000); // level 500
    const QByteArray late = marked(500, 'b');
    feed(spoken);
    QCOMPARE(volumes.size(), 1);
    QCOMPARE(volumes.first().at(0).toInt(), 500 / 80);
    speech->stop();
    QVERIFY(!speech->isRunning());
    QVERIFY(!capturing());
    feed(late); // within the drain: still sent, at the drain step
    QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeDataFinish), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerDrain")->isActive(), kWait);
    const int volumesBefore = volumes.size();
    feed(marked(700, 'c')); // after the drain: dropped, not even metered
    QCOMPARE(volumes.size(), volumesBefore);

    QList<int> types;
    for (const Server::Frame &f : server->frames())
        types << f.type;
    QCOMPARE(types, (QList<int>{ZunkUtil::TypeParamUpload, ZunkUtil::TypeDataUpload, ZunkUtil::TypeDataFinish,
                                ZunkUtil::TypeDataUpload, ZunkUtil::TypeDataFinish}));
    QCOMPARE(server->audio(), spoken + late);
    QVERIFY(timer("mTimerEnd")->isActive());

    server->sendWrites({Server::event(SocketMessage::ON_LONG_SPEECH_END)});
    QVERIFY(ends.wait(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeEndAck), 1, kWait);
    QVERIFY(!timer("mTimerEnd")->isActive());
    QCOMPARE(ends.size(), 1);
}

void tst_BaiduSpeech::endTimerWhenTheRelayStaysSilent()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy ends(speech, &BaiduSpeech::signalEnd);
    QVERIFY(startAcked(relay, server));
    int finishesAtEnd = -1;
    QMetaObject::Connection c =
        connect(speech, &BaiduSpeech::signalEnd, this, [&] { finishesAtEnd = server->count(ZunkUtil::TypeDataFinish); });

    speech->stop();
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 20000);
    disconnect(c);
    // The end comes from the timer that the drain step started.
    QCOMPARE(finishesAtEnd, 2);
    QVERIFY(!timer("mTimerEnd")->isActive());
}

void tst_BaiduSpeech::oneEndWhenTheRelayEndsDuringTheDrain()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy ends(speech, &BaiduSpeech::signalEnd);
    QVERIFY(startAcked(relay, server));
    server->replyOn(ZunkUtil::TypeDataFinish, {Server::event(SocketMessage::ON_LONG_SPEECH_END)});

    speech->stop();
    QVERIFY(ends.wait(kWait));
    QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerDrain")->isActive(), kWait);
    // The drain step after the relay's end starts no second end.
    QVERIFY(!timer("mTimerEnd")->isActive());
    QCOMPARE(ends.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeEndAck), 1, kWait);
}

void tst_BaiduSpeech::stopThenStartKeepsTheNewSession()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QVERIFY(startAcked(relay, server));
    speech->stop();
    speech->start(kLanguage);
    QTRY_COMPARE_WITH_TIMEOUT(server->params().size(), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerStart")->isActive(), kWait);
    QVERIFY(speech->isRunning());
    QVERIFY(!timer("mTimerDrain")->isActive());
    QCOMPARE(server->count(ZunkUtil::TypeDataFinish), 1);
    QVERIFY(server->params().at(0).value("uid") != server->params().at(1).value("uid"));
}

void tst_BaiduSpeech::lateEventsOfTheEarlierSessionStayThere()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QVERIFY(startAcked(relay, server));
    speech->stop();
    relay.setHoldAnswers(true);
    speech->start(kLanguage);
    QTRY_COMPARE_WITH_TIMEOUT(relay.listRequests(), 2, kWait);
    const QByteArray early = marked(3000, 'n');
    feed(early);

    QSignalSpy begins(speech, &BaiduSpeech::signalBegin);
    QSignalSpy finals(speech, &BaiduSpeech::signalResult);
    QSignalSpy ends(speech, &BaiduSpeech::signalEnd);
    QSignalSpy errors(speech, &BaiduSpeech::signalError);
    // The earlier session's relay answers on its own connection before the new list arrives.
    server->sendWrites({Server::event(SocketMessage::ON_START_WORKING)
                        + Server::event(SocketMessage::ON_FINISH, 0, flush({"old"}))
                        + Server::event(SocketMessage::ON_ERROR, 7) + Server::event(SocketMessage::ON_LONG_SPEECH_END)});
    QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeEndAck), 1, kWait);
    relay.releaseAnswers();
    QTRY_COMPARE_WITH_TIMEOUT(server->params().size(), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerStart")->isActive(), kWait);
    QVERIFY(speech->isRunning());
    QCOMPARE(begins.size(), 0);
    QCOMPARE(finals.size(), 0);
    QCOMPARE(ends.size(), 0);
    QCOMPARE(errors.size(), 0);

    // The new session keeps the audio that waited for its parameters to be accepted.
    speech->stop();
    QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeDataFinish), 3, kWait);
    QCOMPARE(server->audio(), early);
    QVERIFY(server->problems().isEmpty());
}

void tst_BaiduSpeech::earlierSessionsEndAfterTheNextOneBegan()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QVERIFY(startAcked(relay, server));
    QCOMPARE(server->connections(), 1);
    QSignalSpy ends(speech, &BaiduSpeech::signalEnd);
    QSignalSpy errors(speech, &BaiduSpeech::signalError);

    // Pressed again as soon as the audio has ended, before the relay's answer.
    speech->stop();
    speech->start(kLanguage);
    QTRY_COMPARE_WITH_TIMEOUT(server->params().size(), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerStart")->isActive(), kWait);
    QCOMPARE(server->connections(), 2);
    // The relay answers the first session on that session's connection, which
    // the new session has closed: the answer never reaches it.
    server->sendWritesTo(1, {Server::event(SocketMessage::ON_LONG_SPEECH_END)});
    const QByteArray spoken = marked(4096, 's');
    feed(spoken);
    QTRY_COMPARE_WITH_TIMEOUT(server->audio(), spoken, kWait);
    QVERIFY(speech->isRunning());
    QCOMPARE(ends.size(), 0);
    QCOMPARE(server->count(ZunkUtil::TypeEndAck), 0);

    // Its own end, on its own connection, is its one end.
    speech->stop();
    server->sendWritesTo(2, {Server::event(SocketMessage::ON_LONG_SPEECH_END)});
    QVERIFY(ends.wait(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeEndAck), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerDrain")->isActive(), kWait);
    QCOMPARE(ends.size(), 1);
    QCOMPARE(errors.size(), 0);
    QVERIFY(server->problems().isEmpty());
}

void tst_BaiduSpeech::endAcknowledgementStopsTheEndTimer()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QVERIFY(startAcked(relay, server));
    QCOMPARE(timer("mTimerStart")->interval(), 500);
    QSignalSpy begins(speech, &BaiduSpeech::signalBegin);
    QSignalSpy partials(speech, &BaiduSpeech::signalFlushResult);
    QSignalSpy finals(speech, &BaiduSpeech::signalResult);
    QSignalSpy ends(speech, &BaiduSpeech::signalEnd);
    QSignalSpy errors(speech, &BaiduSpeech::signalError);
    speech->stop();
    QCOMPARE(timer("mTimerDrain")->interval(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(timer("mTimerEnd")->isActive(), kWait);
    QCOMPARE(timer("mTimerEnd")->interval(), 5000);

    // Events that only log leave the end timer running.
    server->sendWrites({Server::event(SocketMessage::ON_START) + Server::event(SocketMessage::ON_END)
                        + Server::event(SocketMessage::ON_CANCEL) + Server::event(47)
                        + Server::event(SocketMessage::ON_START_WORKING)});
    QVERIFY(begins.wait(kWait));
    QVERIFY(timer("mTimerEnd")->isActive());
    server->sendWrites({Server::event(SocketMessage::ON_END_ACK)});
    QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerEnd")->isActive(), kWait);
    QCOMPARE(partials.size() + finals.size() + ends.size() + errors.size(), 0);
}

void tst_BaiduSpeech::gainAdviceAfterThreeQuietSentences()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy partials(speech, &BaiduSpeech::signalFlushResult);
    QSignalSpy advice(speech, &BaiduSpeech::signalChangeVolume);
    QSignalSpy debug(speech, &BaiduSpeech::signalDebugLog);
    QVERIFY(startAcked(relay, server));

    const QByteArray quiet = pcm(4096, 200);
    // 200 samples at 15000 among those above the quiet chunks' noise level: a fine sentence.
    const QByteArray spoken = pcm(800, 15000) + QByteArray(4096 - 800, '\0');
    auto sentence = [&](const QByteArray &first) {
        const int before = partials.size();
        server->sendWrites({Server::event(SocketMessage::ON_FINISH, 0, flush({"x"}))
                            + Server::event(SocketMessage::ON_FLUSH, 0, flush({"y"}))});
        if (!QTest::qWaitFor([&] { return partials.size() > before; }, kWait))
            return false;
        const int silences = debug.count(QList<QVariant>{QString::fromUtf8("触发静音...")});
        feed(first);
        for (int i = 0; i < 3; ++i)
            feed(quiet);
        return debug.count(QList<QVariant>{QString::fromUtf8("触发静音...")}) == silences + 1;
    };

    // A fine sentence starts the count afresh whatever came before.
    QVERIFY(sentence(spoken));
    QVERIFY(sentence(quiet));
    QVERIFY(sentence(quiet));
    QCOMPARE(advice.size(), 0);
    QVERIFY(sentence(quiet));
    QCOMPARE(advice.size(), 1);
    QCOMPARE(advice.first().at(0).toInt(), 1);
}

void tst_BaiduSpeech::skippedSessionStaysMuted()
{
    FakeRelay relay;
    Server *server = relay.addServer();
    QSignalSpy finals(speech, &BaiduSpeech::signalResult);
    QSignalSpy ends(speech, &BaiduSpeech::signalEnd);
    QVERIFY(startAcked(relay, server));
    feed(marked(1000, 'a'));
    speech->skip();
    QVERIFY(speech->isRunning());

    server->sendWrites({Server::event(SocketMessage::ON_FINISH, 0, flush({"x"}))
                        + Server::event(SocketMessage::ON_LONG_SPEECH_END)});
    QTRY_COMPARE_WITH_TIMEOUT(server->count(ZunkUtil::TypeEndAck), 1, kWait);
    QCOMPARE(finals.size(), 0);
    QCOMPARE(ends.size(), 0);
    QCOMPARE(server->count(ZunkUtil::TypeDataFinish), 0);
    QVERIFY(server->audio().isEmpty());
    // Its one end comes from the end timer.
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 20000);
}

VELMORA_TEST(tst_BaiduSpeech)
#include "tst_BaiduSpeech.moc"

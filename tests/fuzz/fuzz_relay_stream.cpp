// The speech relay as the client meets it. The first byte chooses how the rest is
// read:
// - even: the recognition stream alone. The input is cut into reads whose lengths
//   come from the input itself (a length byte, then the read), each read goes
//   through the event reader, and every event is parsed as the client parses it.
//   A length byte of 0 makes a read of 70 KiB of the next byte, so that the
//   reader's cap comes into play.
// - odd: a script of operations on the real client (BaiduSpeech) against a relay
//   on loopback: sessions started, stopped and skipped, control answers and
//   recognition events written by the relay (raw bytes or built from the input),
//   audio, timers running out, connections closed by the relay. Every answer and
//   event goes through the client's own sockets, reader and state machine.
#include "audio/FakeAudioSystem.h"
#include "app/ServiceConfig.h"
#include "device/RecordManager.h"
#include "dialogs/NotificationDialog.h"
#include "speech/BaiduSpeech.h"
#include "speech/RelayEventReader.h"
#include "speech/SocketMessage.h"

#include <QApplication>
#include <QByteArray>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kRecognitionServers = 3;

// Ports the client may reach; every other TCP connection is refused (see connect below).
quint16 gAllowedPorts[1 + kRecognitionServers] = {};

class Input
{
public:
    Input(const uint8_t *data, size_t size) : mData(data), mSize(size) {}
    bool atEnd() const { return mPos >= mSize; }
    uint8_t byte() { return atEnd() ? 0 : mData[mPos++]; }
    QByteArray bytes(size_t count)
    {
        const size_t take = std::min(count, mSize - std::min(mPos, mSize));
        const QByteArray out(reinterpret_cast<const char *>(mData + mPos), int(take));
        mPos += take;
        return out;
    }

private:
    const uint8_t *mData;
    size_t mSize;
    size_t mPos = 0;
};

void readStream(Input &in)
{
    RelayEventReader reader;
    while (!in.atEnd()) {
        const size_t length = in.byte();
        QByteArray read;
        if (length == 0) {
            if (!in.atEnd())
                read = QByteArray(70 * 1024, char(in.byte()));
        } else {
            read = in.bytes(length);
        }
        for (const QByteArray &event : reader.read(read)) {
            if (event.isEmpty() || event.contains('\n') || event.contains('\0'))
                std::abort();
            SocketMessage message;
            if (BaiduSpeech::parseMessage(event, &message)
                && (message.type == SocketMessage::ON_FLUSH || message.type == SocketMessage::ON_FINISH))
                BaiduSpeech::resultText(message.data);
        }
        if (reader.pendingSize() > RelayEventReader::kMaxPendingBytes)
            std::abort();
    }
}

// One listening port of the relay; keeps the connection accepted last and reads
// (and drops) what the client sends on it.
class Peer : public QObject
{
public:
    Peer()
    {
        mServer.listen(QHostAddress::LocalHost, 0);
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = mServer.nextPendingConnection()) {
                if (mSocket)
                    mSocket->abort();
                mSocket = socket;
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return mServer.serverPort(); }
    void write(const QByteArray &bytes)
    {
        if (mSocket && mSocket->state() == QAbstractSocket::ConnectedState) {
            mSocket->write(bytes);
            mSocket->flush();
        }
    }
    void close()
    {
        if (mSocket)
            mSocket->abort();
    }

private:
    QTcpServer mServer;
    QPointer<QTcpSocket> mSocket;
};

struct Relay {
    Peer control;
    Peer recognition[kRecognitionServers];
    quint16 refusedPort = 0; // nobody listens there
};

// Runs the event loop until it has nothing more to do, so that what one side
// wrote has been read by the other.
void pump()
{
    QEventLoop loop;
    for (int i = 0; i < 16 && loop.processEvents(QEventLoop::AllEvents); ++i) {
    }
}

QTimer *clientTimer(const char *name)
{
    return BaiduSpeech::getInstance()->findChild<QTimer *>(QLatin1String(name));
}

// As if the single-shot timer ran out now.
void expire(QTimer *timer)
{
    if (!timer || !timer->isActive())
        return;
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

QByteArray event(int type, int code, const QString &data)
{
    const QJsonObject object{{"type", type}, {"code", code}, {"data", data}, {"ack", 0}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QString results(const QString &text)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"results_recognition", QJsonArray{text}}}).toJson(QJsonDocument::Compact));
}

QByteArray pcm(int bytes, int amplitude)
{
    QByteArray data(bytes, '\0');
    char *out = data.data();
    for (int i = 0; i + 1 < bytes; i += 2) {
        const qint16 v = qint16((i / 2) % 2 ? -amplitude : amplitude);
        out[i] = char(v & 0xFF);
        out[i + 1] = char((v >> 8) & 0xFF);
    }
    return data;
}

Relay &relay()
{
    static Relay *made = [] {
        // Before the client's recorder first looks for a microphone: none is there.
        RecordManager::setDefaultAudioSystem(new FakeAudioSystem);
        auto *r = new Relay;
        gAllowedPorts[0] = r->control.port();
        for (int i = 0; i < kRecognitionServers; ++i)
            gAllowedPorts[1 + i] = r->recognition[i].port();
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        r->refusedPort = probe.serverPort();
        probe.close();
        // Fonts and style sheets are loaded once, not in the first input that fails.
        delete new NotificationDialog(nullptr);
        ServiceConfig &config = ServiceConfig::getInstance();
        config.setValue(ServiceConfig::ServerUrl, "http://127.0.0.1:1");
        config.setValue(ServiceConfig::RelayControlPort, QString::number(r->control.port()));
        return r;
    }();
    return *made;
}

void runSession(Input &in)
{
    Relay &r = relay();
    BaiduSpeech *speech = BaiduSpeech::getInstance();
    int ends = 0;
    const QMetaObject::Connection counting = QObject::connect(speech, &BaiduSpeech::signalEnd, [&ends] { ++ends; });
    static const int kCodes[] = {1, 2, 0, -3001, 7};
    static const char *const kTimers[] = {"mTimerStart", "mTimerEnd", "mTimerList", "mTimerDrain"};

    for (int ops = 0; !in.atEnd() && ops < 256; ++ops) {
        switch (in.byte() % 12) {
        case 0:
            speech->start(1536 + in.byte());
            ends = 0;
            break;
        case 1:
            speech->stop();
            break;
        case 2:
            speech->skip();
            break;
        case 3:
            r.control.write(in.bytes(in.byte()));
            break;
        case 4: {
            QJsonArray list;
            for (int n = in.byte() % 4; n > 0; --n) {
                const int which = in.byte() % (kRecognitionServers + 1);
                const int port = which < kRecognitionServers ? r.recognition[which].port() : r.refusedPort;
                list.append(QJsonObject{{"port", port}, {"count", int(in.byte() % 4)}});
            }
            r.control.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
            break;
        }
        case 5:
            r.recognition[in.byte() % kRecognitionServers].write(in.bytes(in.byte()));
            break;
        case 6: {
            const int type = SocketMessage::ON_START_WORKING + in.byte() % 11;
            const int code = kCodes[in.byte() % 5];
            const int which = in.byte() % kRecognitionServers;
            const QString text = QString::fromUtf8(in.bytes(in.byte() % 16));
            r.recognition[which].write(event(type, code, results(text)));
            break;
        }
        case 7: {
            static const int kSizes[] = {256, 4096, 8192, 1, 0, 100};
            const int size = kSizes[in.byte() % 6];
            emit RecordManager::getInstance()->signalAudioData(pcm(size, in.byte() * 128));
            break;
        }
        case 8:
            expire(clientTimer(kTimers[in.byte() % 4]));
            break;
        case 9:
            r.control.close();
            break;
        case 10:
            r.recognition[in.byte() % kRecognitionServers].close();
            break;
        case 11: {
            // Enough steady chunks for the quiet detection and the gain judgement.
            const int chunks = in.byte() % 96;
            const int amplitude = in.byte() * 128;
            for (int i = 0; i < chunks; ++i)
                emit RecordManager::getInstance()->signalAudioData(pcm(256, amplitude));
            break;
        }
        }
        pump();
        // A session ends once.
        if (ends > 1)
            std::abort();
    }

    // Back to rest for the next input: the session stopped, its list wait, drain
    // and end run out, the relay's connections closed, the notifications gone.
    const auto atRest = [speech] {
        for (const char *name : kTimers) {
            if (clientTimer(name)->isActive())
                return false;
        }
        for (QTcpSocket *socket : speech->findChildren<QTcpSocket *>()) {
            if (socket->state() != QAbstractSocket::UnconnectedState)
                return false;
        }
        return !speech->isRunning();
    };
    for (int round = 0; round < 4 && !atRest(); ++round) {
        speech->stop();
        clientTimer("mTimerStart")->stop();
        expire(clientTimer("mTimerList"));
        expire(clientTimer("mTimerDrain"));
        expire(clientTimer("mTimerEnd"));
        r.control.close();
        for (Peer &peer : r.recognition)
            peer.close();
        pump();
    }
    QObject::disconnect(counting);
    if (ends > 1 || !atRest())
        std::abort();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<NotificationDialog *>(widget))
            delete widget;
    }
}

} // namespace

// Connections go to the relay of this target only: port lists from the input may
// name any port, and a service of this machine must never receive the client's
// frames. Other TCP connections are refused as a closed port would refuse them.
extern "C" int connect(int fd, const struct sockaddr *address, socklen_t length)
{
    using Connect = int (*)(int, const struct sockaddr *, socklen_t);
    static const Connect real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
        const quint16 port = address->sa_family == AF_INET
                                 ? ntohs(reinterpret_cast<const sockaddr_in *>(address)->sin_port)
                                 : ntohs(reinterpret_cast<const sockaddr_in6 *>(address)->sin6_port);
        if (std::find(std::begin(gAllowedPorts), std::end(gAllowedPorts), port) == std::end(gAllowedPorts)
            || port == 0) {
            errno = ECONNREFUSED;
            return -1;
        }
    }
    return real(fd, address, length);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    if (in.byte() % 2 == 0)
        readStream(in);
    else
        runSession(in);
    return 0;
}

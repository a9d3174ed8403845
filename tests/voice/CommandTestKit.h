#pragma once
// Shared by the voice-command tests: addresses caught before the desktop
// opens them, desktop entries in fixture XDG folders, the recording input
// backend installed in WinUtils, and a voice command spoken to a presenter.

#include "app/CommandWord.h"
#include "desktop/UrlCatcher.h"
#include "platform/InputKeyEvent.h"
#include "platform/RecordingInputBackend.h"
#include "platform/WinUtils.h"
#include "voice/InputPresenter.h"
#include "voice/RecordingInputView.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

// The XDG data and config folders point at empty temporary folders while it
// lives, so no application of the machine is ever started.
class DesktopFixture
{
public:
    DesktopFixture()
    {
        for (const char *name : kVariables) {
            mSaved << qgetenv(name);
            const QString dir = mRoot.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            qputenv(name, QFile::encodeName(dir));
        }
        QDir().mkpath(mRoot.filePath("out"));
    }
    ~DesktopFixture()
    {
        for (int i = 0; i < 4; ++i) {
            if (mSaved.at(i).isNull())
                qunsetenv(kVariables[i]);
            else
                qputenv(kVariables[i], mSaved.at(i));
        }
    }

    QString marker(const QString &name) const { return mRoot.filePath("out/" + name); }

    // A desktop entry in the data home whose program touches the marker of its name.
    void installTouchEntry(const QString &desktopId, const QString &markerName)
    {
        const QString dir = mRoot.filePath("xdg_data_home/applications");
        QDir().mkpath(dir);
        QFile file(dir + "/" + desktopId);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Fixture\nExec=touch "
                   + QFile::encodeName(marker(markerName)) + " %U\n");
    }

private:
    static constexpr const char *kVariables[4] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
                                                  "XDG_CONFIG_DIRS"};
    QTemporaryDir mRoot;
    QList<QByteArray> mSaved;
};

// WinUtils sends its key events to a recording backend while it lives.
class RecordedKeys
{
public:
    RecordedKeys()
    {
        auto backend = std::make_unique<RecordingInputBackend>();
        mBackend = backend.get();
        mPrevious = WinUtils::getInstance()->setInputBackend(std::move(backend));
    }
    ~RecordedKeys() { WinUtils::getInstance()->setInputBackend(std::move(mPrevious)); }

    RecordingInputBackend *backend() const { return mBackend; }

    // The backend calls and their events since the last take, as
    // "keys,keys | 51d 51u"; empty when nothing was sent.
    QString take()
    {
        QStringList keys;
        for (const InputKeyEvent &e : mBackend->events())
            keys << QString::number(e.keyCode) + (e.keyDown ? "d" : "u")
                    + (e.flags & InputKeyEvent::CommandFlag ? "+cmd" : "");
        const QString out = mBackend->operations().isEmpty()
            ? QString()
            : mBackend->operations().join(',') + " | " + keys.join(' ');
        mBackend->clear();
        return out;
    }

private:
    RecordingInputBackend *mBackend = nullptr;
    std::unique_ptr<InputBackend> mPrevious;
};

inline CommandWord commandWord(const QString &keyword, int type, const QString &target,
                               const QString &pro = QString())
{
    CommandWord word;
    word.keyword = keyword;
    word.type = type;
    word.target = target;
    word.pro = pro;
    return word;
}

// The calls of these names, in order: what the bar shows and does.
inline QStringList barCalls(const QStringList &calls)
{
    static const QStringList names{"setContent", "setVoiceSearchViewStyle", "showFace", "toHide",
                                   "showMainView", "showExplain", "setTextTranslateSourceText",
                                   "setTextTranslateTargetText", "setReviseSignViewText"};
    QStringList out;
    for (const QString &call : calls) {
        if (names.contains(call.section('(', 0, 0)))
            out << call;
    }
    return out;
}

// A presenter with its recording view; the delayed hide after a command is short.
struct CommandSession
{
    RecordingInputView view;
    std::unique_ptr<InputPresenter> presenter;
    CommandSession()
    {
        presenter = std::make_unique<InputPresenter>(&view);
        view.setPresenter(presenter.get());
        InputPresenter::Intervals intervals;
        intervals.delayHideCommand = 30;
        presenter->setIntervals(intervals);
    }
};

// One voice command on a single-key mouse (keyType 1), which needs no device
// to start: the recogniser's results, then its end. The view is cleared
// before the end, so it then holds what the command pipeline did.
inline void speakCommand(InputPresenter &presenter, RecordingInputView &view, const QStringList &finals,
                         const QStringList &partials = {})
{
    presenter.clearStatus();
    presenter.startVoiceCommand();
    for (const QString &partial : partials)
        presenter.onRecFlushResult(partial);
    for (const QString &result : finals)
        presenter.onRecResult(result);
    presenter.stopLongVoiceCommand();
    view.clear();
    presenter.onRecFinish();
}

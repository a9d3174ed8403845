#pragma once

#include "platform/InputMethodControl.h"

#include <QDBusConnection>
#include <QProcessEnvironment>

// ibus, through its own bus. Its engines compose only what the keyboard's own
// symbols bring (letters, digits, ASCII punctuation, space): characters typed
// on their Unicode keysyms pass them by, and a preedit the user had open stays
// open. Nothing is switched: a change of engine would drop that preedit and the
// engine's own Chinese or English mode.
class IBusInputMethod : public InputMethodControl
{
public:
    // The address of the ibus bus for this environment's display: IBUS_ADDRESS,
    // else the file ibus-daemon writes under the user's config folder; empty
    // when there is none.
    static QString addressFor(const QProcessEnvironment &env);

    // connectionName: unique in the process.
    IBusInputMethod(const QString &address, const QString &connectionName);
    ~IBusInputMethod() override;

    QString address() const { return mAddress; }
    bool isConnected() const;

    QString name() const override;
    bool composes() override;
    bool suspend() override;
    void resume() override;

    // The global engine's name ("libpinyin", "xkb:us::eng"); empty when ibus
    // has none or does not answer.
    QString globalEngine();

private:
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {});

    QString mAddress;
    QString mConnectionName;
    QDBusConnection mBus;
};

#pragma once

#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QTimer>

// The target field of the command-word editor. In shortcut mode it records the
// keys held down instead of taking text, shows their names joined by "+", and
// reports their Qt codes once every key is released.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEdit(QWidget *parent = nullptr);

    void setShortcutMode(bool shortcutMode);
    bool isShortcutMode() const;

    static QString getKeyName(int key);
    bool checkFinish() const;
    void removeInvalidKey();

    // The Qt code under which a key is recorded. Qt reports Alt as Qt::Key_Alt,
    // which the key table does not hold; it is recorded as the table's Option key.
    static int recordedKey(int key);

signals:
    void signalShortcut(QList<int> events);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void reset();

    QTimer mResetTimer;
    bool mShortcutMode = false;
    QMap<int, int> mKeyStates;
    QList<int> mKeyOrder;
};

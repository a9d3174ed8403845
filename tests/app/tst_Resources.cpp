#include "VelmoraTest.h"

#include "app/Resources.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

// res/res.qrc is written by hand: a picture added under res/ but not listed
// there would draw as nothing, with no warning from the form that names it.
class tst_Resources : public QObject
{
    Q_OBJECT

private slots:
    void everyFileUnderResIsInTheTree()
    {
        initResources();
        const QString root = QStringLiteral(VELMORA_SOURCE_DIR "/res");
        QStringList missing;
        int count = 0;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(root).relativeFilePath(it.next());
            if (relative == QLatin1String("res.qrc"))
                continue;
            ++count;
            if (!QFile::exists(QStringLiteral(":/res/") + relative))
                missing << relative;
        }
        QVERIFY(count > 0);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in res/res.qrc: ") + missing.join(", ")));
    }
};

VELMORA_TEST(tst_Resources)
#include "tst_Resources.moc"

#include "VelmoraTest.h"

#include "app/Singleton.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {
std::atomic<int> sConstructions{0};

// Slow to make, so that first calls from several threads overlap.
struct Slow {
    Slow()
    {
        ++sConstructions;
        QThread::msleep(50);
    }
};

std::atomic<Slow *> sInstance{nullptr};

Slow *instance()
{
    return lazySingleton(sInstance, [] { return new Slow(); });
}
} // namespace

class tst_Singleton : public QObject
{
    Q_OBJECT

private slots:
    void concurrentFirstCallsMakeOneInstance()
    {
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<Slow *> seen(kThreads, nullptr);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back(QThread::create([&, i] {
                ++ready;
                while (!go.load())
                    QThread::yieldCurrentThread();
                seen[i] = instance();
            }));
            threads.back()->start();
        }
        QTRY_COMPARE(ready.load(), kThreads);
        go = true;
        for (auto &thread : threads)
            QVERIFY(thread->wait(20000));

        QCOMPARE(sConstructions.load(), 1);
        QVERIFY(seen.front() != nullptr);
        for (Slow *s : seen)
            QCOMPARE(s, seen.front());
        QCOMPARE(instance(), seen.front());
        QCOMPARE(sConstructions.load(), 1);
    }
};

VELMORA_TEST(tst_Singleton)
#include "tst_Singleton.moc"

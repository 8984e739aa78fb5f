/*
 * Hands releaseLater a move-only object that counts its own destruction and watches when the count
 * rises: not during the call, but in a later turn of the event loop, or at once when the context
 * object is destroyed first.
 */
#include "ReleaseLater.h"

#include <QTest>

#include <memory>

namespace {

// Counts its own end, wherever a copy of it is moved.
struct Tracked
{
    explicit Tracked(int* ends)
        : ends(ends)
    {
    }
    // The source is left null, so its destructor adds nothing and a tracked object counts once
    // however often it is moved.
    Tracked(Tracked&& other) noexcept
        : ends(std::exchange(other.ends, nullptr))
    {
    }
    Tracked& operator=(Tracked&&) = delete;
    ~Tracked()
    {
        if (ends)
            ++*ends;
    }
    int* ends;
};

} // namespace

class TestReleaseLater : public QObject
{
    Q_OBJECT

private slots:
    void freedInALaterTurn();
    void freedWithItsContextWhenThatGoesFirst();
};

void TestReleaseLater::freedInALaterTurn()
{
    QObject context;
    int ends = 0;
    for (int round = 1; round <= 2; ++round) {
        releaseLater(&context, Tracked(&ends));
        QCOMPARE(ends, round - 1); // not in the turn that let go of it
        QTRY_COMPARE(ends, round);
    }
}

void TestReleaseLater::freedWithItsContextWhenThatGoesFirst()
{
    int ends = 0;
    auto context = std::make_unique<QObject>();
    releaseLater(context.get(), Tracked(&ends));
    QCOMPARE(ends, 0);
    context.reset();
    QCOMPARE(ends, 1);
}

QTEST_GUILESS_MAIN(TestReleaseLater)
#include "tst_releaselater.moc"

#include "clipboard/ShelfStore.h"
#include "platform/Defaults.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeNearbyShare.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using testing::orvinta::FakeClock;
using testing::orvinta::FakeNearbyShare;

namespace {

class ShelfStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<platform::Defaults>(dir.path() + "/settings.json");
        a = touch("a.txt");
        b = touch("b.txt");
    }

    QString touch(const QString& name)
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    ShelfStore& make()
    {
        store = std::make_unique<ShelfStore>(*defaults, clock, nearby);
        return *store;
    }

    QStringList paths() const
    {
        QStringList out;
        for (const auto& e : store->entries())
            out << e.path;
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::Defaults> defaults;
    FakeClock clock;
    FakeNearbyShare nearby;
    std::unique_ptr<ShelfStore> store;
    QString a, b;
};

TEST_F(ShelfStoreTest, UnreadableEntriesFallBackToTheOlderList)
{
    defaults->setData("shelf_entries", "not json");
    defaults->setList("shelf_files", QJsonArray { a, dir.path() + "/gone.txt", b });
    make();
    EXPECT_EQ(paths(), (QStringList { a, b }));
    EXPECT_EQ(store->timeLeft(QUrl::fromLocalFile(a)), "1 d left");
    // The vanished file was purged, so the shelf was written in its own form.
    EXPECT_EQ(defaults->dataValue("shelf_entries"), ShelfLogic::encode(store->entries()));
}

TEST_F(ShelfStoreTest, AddRemoveAndPurge)
{
    make();
    store->add(QUrl::fromLocalFile(a));
    clock.advance(1000);
    store->add(QUrl::fromLocalFile(b));
    store->add(QUrl::fromLocalFile(a));
    EXPECT_EQ(paths(), (QStringList { a, b }));
    EXPECT_EQ(store->entries()[0].added, clock.now().addMSecs(-1000)) << "a second drop keeps the first time";
    EXPECT_EQ(ShelfLogic::decode(*defaults->dataValue("shelf_entries")), store->entries());

    // Week to hour drops what is an hour old; back to week does not bring it back.
    defaults->setString("shelf_retention", "week");
    clock.advance(3600 * 1000 - 1000);
    defaults->setString("shelf_retention", "hour");
    store->purge();
    EXPECT_EQ(paths(), QStringList { b });
    defaults->setString("shelf_retention", "week");
    store->purge();
    EXPECT_EQ(paths(), QStringList { b });

    defaults->setString("shelf_retention", "forever");
    EXPECT_FALSE(store->timeLeft(QUrl::fromLocalFile(b)));
    QFile::remove(b);
    store->purge();
    EXPECT_TRUE(store->entries().isEmpty());

    defaults->remove("shelf_entries");
    store->remove(QUrl::fromLocalFile(a));
    EXPECT_EQ(defaults->dataValue("shelf_entries"), QByteArray("[]")) << "removing what is not there still writes";
}

// A clock that moves on by a millisecond each time it is read, as a real one does between two
// readings of a busy moment.
class TickingClock : public platform::Clock {
public:
    QDateTime now() const override
    {
        const QDateTime read = m_now;
        m_now = m_now.addMSecs(1);
        return read;
    }

private:
    mutable QDateTime m_now { QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc() };
};

// Files dropped together go on the shelf at one time and read alike: not "1 d left" beside
// "24 h left" for one retention.
TEST_F(ShelfStoreTest, FilesDroppedTogetherReadAlike)
{
    TickingClock ticking;
    ShelfStore shelf(*defaults, ticking, nearby);
    const QString c = touch("c.txt");
    const QList<QUrl> dropped { QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c) };
    shelf.add(dropped);
    ASSERT_EQ(shelf.entries().size(), 3);
    EXPECT_EQ(shelf.entries()[0].added, shelf.entries()[2].added);
    for (const char* retention : { "hour", "day", "week" }) {
        SCOPED_TRACE(retention);
        defaults->setString("shelf_retention", retention);
        const auto texts = shelf.timesLeft(dropped);
        ASSERT_EQ(texts.size(), 3);
        EXPECT_TRUE(texts[0]);
        EXPECT_EQ(texts[0], texts[1]);
        EXPECT_EQ(texts[0], texts[2]);
    }
    // One file dropped again with a new one keeps its time; the new one takes the drop's.
    const QString d = touch("d.txt");
    shelf.add({ QUrl::fromLocalFile(a), QUrl::fromLocalFile(d) });
    EXPECT_EQ(shelf.entries().size(), 4);
    EXPECT_LT(shelf.entries()[0].added, shelf.entries()[3].added);
    EXPECT_EQ(shelf.timesLeft({ QUrl::fromLocalFile(dir.path() + "/not-shelved.txt") }).constFirst(), std::nullopt);
}

TEST_F(ShelfStoreTest, SendingToANearbyDevice)
{
    make();
    // What sendToDevice reported, or nothing when it has not answered.
    auto send = [&](const QList<QUrl>& urls, const ShelfStore::DevicePicker& pick = {}) {
        std::optional<bool> result;
        store->sendToDevice(urls, pick, [&](bool sent) { result = sent; });
        return result;
    };
    const QList<QUrl> files { QUrl::fromLocalFile(a), QUrl::fromLocalFile(b) };
    EXPECT_EQ(send({}), false);
    EXPECT_EQ(nearby.lookups, 0);
    EXPECT_EQ(send(files), false) << "no device";

    nearby.devices = { { "phone1", "Phone" } };
    EXPECT_EQ(send(files), true);
    EXPECT_EQ(nearby.sent.size(), 2);
    EXPECT_EQ(nearby.sent[1], qMakePair(QString("phone1"), QUrl::fromLocalFile(b)));

    nearby.devices << platform::NearbyDevice { "tablet2", "Tablet" };
    nearby.sent.clear();
    EXPECT_EQ(send(files, [](const auto& devices) { return std::optional<QString>(devices[1].id); }), true);
    EXPECT_EQ(nearby.sent[0].first, "tablet2");
    EXPECT_EQ(send(files, [](const auto&) { return std::optional<QString>(); }), false) << "cancelled";
    nearby.refuse = true;
    EXPECT_EQ(send(files, [](const auto& d) { return std::optional<QString>(d[0].id); }), false);
}

} // namespace

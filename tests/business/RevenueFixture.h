#pragma once

#include "app/Keychain.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSecretStore.h"
#include "widgets/RatesService.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace testing::orvinta {

// Where the revenue tests' clock stands.
inline const QDateTime kRevenueNow { QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc() };

// What the revenue service and view run on in tests: a clock standing at kRevenueNow (UTC), an
// in-memory keyring, settings of their own with a fresh dollar/euro rate table (the rate sources
// point at the loopback server, so nothing leaves the machine), and the loopback server that
// stands in for every store.
class RevenueFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale("en_US"));
        clock->set(kRevenueNow);
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(freshPath("revenue"));
        defaults->setData("rates_cache", R"({"USD":1,"EUR":0.5})");
        defaults->setDate("rates_cache_date", kRevenueNow);
        defaults->setString("rates_source", "Frankfurter (ECB)");
        defaults->setString("rates_primary_base_url", server.url("/").toString());
        defaults->setString("rates_fallback_base_url", server.url("/").toString());
        rates = std::make_unique<RatesService>(*defaults);
        keychain = std::make_unique<Keychain>(*store);
    }
    void TearDown() override { platform::Platform::install<platform::Clock>(nullptr); }

    // The loopback server as the stores' stand-in, or none.
    std::optional<QUrl> mockBase(bool mocked) const
    {
        if (!mocked)
            return std::nullopt;
        return QUrl("http://" + server.hostAndPort());
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeSecretStore> store = std::make_shared<FakeSecretStore>();
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<RatesService> rates;
    std::unique_ptr<Keychain> keychain;
    LiveActivityCenter center;
    LoopbackHttpServer server;
};

} // namespace testing::orvinta

#pragma once

#include "app/AnswerGate.h"
#include "widgets/UnitCatalog.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {
class Defaults;
}

// The one store of exchange rates against the US dollar, shared by the converter, the assistant
// and the revenue tools. It keeps its table in the settings and reloads it only when a caller
// asks while it is stale, trying the two sources in turn. Main thread only.
class RatesService : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10000;

    // Reads the cached table from defaults. The source hosts are fixed; the settings
    // "rates_primary_base_url" and "rates_fallback_base_url" replace them only with a loopback
    // address.
    explicit RatesService(platform::Defaults& defaults, int timeoutMs = kTimeoutMs, QObject* parent = nullptr);
    static RatesService& shared();

    // Units of each currency one US dollar buys, by upper-case code; "USD" is 1.
    const QMap<QString, double>& rates() const { return m_rates; }
    // When the current table came from a source.
    const std::optional<QDateTime>& updated() const { return m_updated; }
    // The last load got no usable table from either source.
    bool failed() const { return m_failed; }
    // The name of the source of the current table.
    const QString& source() const { return m_source; }
    bool loading() const { return m_loading; }

    // Loaded less than an hour ago (or stamped in the future) with at least two currencies.
    bool isFresh() const;
    // Starts a load when the table is not fresh and none is running.
    void ensureFresh();
    // Runs done now when the table is fresh; otherwise once, after the load ends (with or
    // without a new table) and the fields above have changed.
    void ensureFresh(std::function<void()> done);

    // "updated just now", "updated 5 min. ago", or none before any load.
    std::optional<QString> updatedText(const QDateTime& now, const QLocale& locale = QLocale()) const;
    // The Money units: the codes sorted, each converting through the dollar at today's rate.
    QList<UnitDef> currencies() const;

    // The display names of the sources, in the order they are tried.
    static const QString& primaryName();
    static const QString& fallbackName();
    // The web site of a source, for the link under the converter.
    static QUrl site(const QString& source);

signals:
    void changed();

private:
    struct Source {
        QString name;
        QUrl url;
    };

    void readCache();
    void fetch(int index);
    void finish(const std::optional<QMap<QString, double>>& table, const QString& source);

    platform::Defaults& m_defaults;
    int m_timeoutMs;
    QList<Source> m_sources;
    QMap<QString, double> m_rates;
    std::optional<QDateTime> m_updated;
    bool m_failed = false;
    QString m_source;
    bool m_loading = false;
    QList<std::function<void()>> m_waiting;
    AnswerGate m_gate;
};

#pragma once

#include "platform/Bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QDBusServiceWatcher;

// Says when what a now-playing reading sees may have changed: a media player came or went,
// changed its state, track or rate, or jumped to another position. While started it only waits
// for these signals on the bus, so quiet players cost nothing; stopped, it asks the bus to send
// none of them.
class MprisWatcher : public QObject {
    Q_OBJECT
public:
    explicit MprisWatcher(const QDBusConnection& bus = platform::Bus::session(), QObject* parent = nullptr);
    ~MprisWatcher() override;

    void start();
    void stop();
    // Asks each of these players, which did not answer a reading, once more with a long wait and
    // tells of a change when it answers: a player stopped and continued announces nothing.
    void awaitAnswer(const QStringList& busNames);

    // The player properties whose change a reading shows.
    static bool mattersForReading(const QStringList& properties);

signals:
    void changed();

private slots:
    void onPropertiesChanged(const QDBusMessage& message);
    void onSeeked(const QDBusMessage& message);

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher* m_names = nullptr;
    bool m_watching = false;
    // Players asked once more and not answered yet.
    QSet<QString> m_awaiting;
    // Counts stops, so an answer to a question asked before one goes unheard.
    quint64 m_round = 0;
};

#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

// A display of its own in front of the running X server ($DISPLAY): programs started with
// DISPLAY=display() talk to the server through it, and it counts their requests, the server's
// replies and their round trips (a reply from the server after the program has sent something
// since the last reply). Every connection made through it counts, so a program's helper
// processes count with it.
class XRoundTripCounter : public QObject {
    Q_OBJECT
public:
    XRoundTripCounter();
    ~XRoundTripCounter() override;

    bool isListening() const { return m_server.isListening(); }
    // The value for DISPLAY, such as ":201".
    QString display() const { return QStringLiteral(":%1").arg(m_number); }
    qint64 roundTrips() const { return m_roundTrips; }
    qint64 requests() const { return m_requests; }
    qint64 replies() const { return m_replies; }

private:
    struct Link;
    void accept();
    void fromClient(Link& link);
    void fromServer(Link& link);

    QLocalServer m_server;
    int m_number = -1;
    QString m_lockFile;
    QString m_realSocket;
    QList<Link*> m_links;
    qint64 m_roundTrips = 0;
    qint64 m_requests = 0;
    qint64 m_replies = 0;
};

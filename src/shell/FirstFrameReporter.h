#pragma once

#include <QObject>

// Prints "first-frame" on standard output once the first window of the program has been
// painted, for start-up measurements. Installed only when ORVINTA_REPORT_FIRST_FRAME is set.
class FirstFrameReporter : public QObject {
    Q_OBJECT
public:
    static void installIfRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_reported = false;
};

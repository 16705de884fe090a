/*
 * Watches the events of the whole application for the first paint of a widget, then reports it
 * once and stops watching.
 */
#include "shell/FirstFrameReporter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

void FirstFrameReporter::installIfRequested()
{
    if (qEnvironmentVariableIsEmpty("ORVINTA_REPORT_FIRST_FRAME"))
        return;
    qApp->installEventFilter(new FirstFrameReporter);
}

bool FirstFrameReporter::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_reported && event->type() == QEvent::Paint && watched->isWidgetType()) {
        // Set here and not in the queued call: further paints may come before that runs, and would
        // queue more reports.
        m_reported = true;
        // Runs after this paint and its flush to the screen have finished.
        QTimer::singleShot(0, this, [this] {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            qApp->removeEventFilter(this);
        });
    }
    return false;
}

#include "shell/SaveProblemBanners.h"

#include "panel/LiveActivityCenter.h"
#include "platform/SaveProblems.h"

#include <QTimer>
#include <cmath>

SaveProblemBanners::SaveProblemBanners(platform::SaveProblems& problems, LiveActivityCenter& center,
    double seconds, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_seconds(seconds)
{
    connect(&problems, &platform::SaveProblems::notice, this, [this](const QString& headline, const QString& place) {
        m_queued.push_back(headline);
        m_queued.push_back(place);
        if (!m_showing)
            showNext();
    });
}

void SaveProblemBanners::showNext()
{
    m_showing = !m_queued.empty();
    if (!m_showing)
        return;
    m_center.postBanner(m_queued.front(), m_seconds, QStringLiteral("exclamationmark.triangle.fill"));
    m_queued.pop_front();
    QTimer::singleShot(int(std::lround(m_seconds * 1000)), this, &SaveProblemBanners::showNext);
}

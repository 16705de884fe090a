#include "media/LyricsService.h"

LyricsService::LyricsService() = default;

LyricsService& LyricsService::shared()
{
    static LyricsService* instance = new LyricsService;
    return *instance;
}

void LyricsService::setExpanded(bool v)
{
    if (m_expanded == v)
        return;
    m_expanded = v;
    emit expandedChanged(v);
}

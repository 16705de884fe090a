#pragma once

#include <QObject>

// Looks up the lyrics of the playing track and carries the flag by which the panel swaps the
// home tab for the expanded now-playing view. Main thread only.
class LyricsService : public QObject {
    Q_OBJECT
public:
    LyricsService();
    static LyricsService& shared();

    bool expanded() const { return m_expanded; }
    void setExpanded(bool v);

signals:
    void expandedChanged(bool expanded);

private:
    bool m_expanded = false;
};

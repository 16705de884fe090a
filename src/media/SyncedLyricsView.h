#pragma once

#include "media/LyricsLogic.h"

#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <optional>

class QPropertyAnimation;

// Time-synced lyrics that follow playback: the current line bright and scrolled to the middle,
// the others dim; a tap on a line seeks there. Fades out at the top and bottom.
class SyncedLyricsView : public QScrollArea {
    Q_OBJECT
public:
    // `position` gives the playback position whenever the view redraws (4 times a second).
    SyncedLyricsView(std::function<double()> position, QWidget* parent = nullptr);

    void setLines(const QList<LyricLine>& lines);
    const QList<LyricLine>& lines() const { return m_lines; }
    std::optional<qsizetype> current() const { return m_current; }
    // The row of line i, for taps in tests.
    QWidget* row(qsizetype i) const;

signals:
    void lineTapped(double time);

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void tick();
    void layoutRows();
    void scrollToCurrent(bool animated);

    std::function<double()> m_position;
    QList<LyricLine> m_lines;
    QList<class LyricRow*> m_rows;
    std::optional<qsizetype> m_current;
    QTimer m_timer;
    QPropertyAnimation* m_scroll;
};

#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

class ClaudeUsageService;
class QLabel;

// Five weeks of Claude Code activity as a grid of cells, oldest day at the top left, today at
// the bottom right; busier days are a stronger orange.
class ClaudeActivityGrid : public QWidget {
    Q_OBJECT
public:
    explicit ClaudeActivityGrid(QWidget* parent = nullptr);
    void setCounts(const QList<qint64>& counts);
    // The fill of the cell showing slot (0 = oldest, 34 = today).
    QColor cellColor(int slot) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<qint64> m_counts;
};

// Today's Claude Code activity at a glance: tokens, messages, tool calls, sessions, the streak,
// the current project and the activity grid. Everything is counted by the service; the view
// asks it to refresh when shown and every minute while shown.
class ClaudeUsageView : public QWidget {
    Q_OBJECT
public:
    explicit ClaudeUsageView(ClaudeUsageService& service, QWidget* parent = nullptr);

    // A compact count: 999, 12.3k, 1.0M.
    static QString shortCount(qint64 n);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void update();

    ClaudeUsageService& m_service;
    QTimer m_timer;
    QLabel* m_status;
    QList<QLabel*> m_values;
    ClaudeActivityGrid* m_grid;
};

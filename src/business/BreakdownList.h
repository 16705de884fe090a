#pragma once

#include "business/AnalyticsFigures.h"

#include <QString>
#include <QWidget>

// One top list of the dashboard: a title, then a row per item with its label on one line
// (shortened when it does not fit) and its count. Labels come from other people's sites, so
// they are drawn as plain text, never read as markup.
class BreakdownList : public QWidget {
    Q_OBJECT
public:
    BreakdownList(const QString& title, QWidget* parent = nullptr);

    void setItems(const AnalyticsBreakdown& items);
    const AnalyticsBreakdown& items() const { return m_items; }
    const QString& title() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    AnalyticsBreakdown m_items;
};

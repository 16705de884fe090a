#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QWidget>

// The onboarding's slowly rising list of features: drawn twice so the wrap is seamless, faded
// at the top and bottom. Its position follows the clock, so it never restarts when shown again;
// it ticks only while on screen.
class FeatureMarquee : public QWidget {
    Q_OBJECT
public:
    using Feature = QPair<QString, QString>; // symbol, title

    FeatureMarquee(double rowHeight, QList<Feature> features, QWidget* parent = nullptr);

    // The scroll offset at now: seconds since 1 January 2001 UTC × 14 points, modulo one cycle
    // (rows × rowHeight).
    static double offset(const QDateTime& now, double rowHeight, int rows);
    bool ticking() const { return m_tick.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double m_rowHeight;
    QList<Feature> m_features;
    QTimer m_tick;
};

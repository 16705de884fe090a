#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A faint full circle with the progress arc over it (from 12 o'clock, clockwise) and a time in
// the middle.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int size, QWidget* parent = nullptr);

    void set(double progress, const QString& text, const QColor& tint);
    double progress() const { return m_progress; }
    const QString& text() const { return m_text; }
    const QColor& tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_progress = 0;
    QString m_text;
    QColor m_tint = Qt::white;
};

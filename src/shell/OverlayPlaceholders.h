#pragma once

#include <QWidget>

// Stand-ins for the panel's root view and the pill until those views exist: the panel draws a
// black rounded rectangle of the shared panel size while open and the notch while closed; the
// pill draws the notch.
class PanelPlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit PanelPlaceholderView(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

class PillPlaceholderView : public QWidget {
    Q_OBJECT
public:
    PillPlaceholderView(double notchWidth, double height, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_notchWidth;
    double m_height;
};

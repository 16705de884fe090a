#pragma once

#include <QWidget>

class SegmentedControl;
namespace platform {
class Defaults;
}

// The panel's size on one display (Small, Regular, Large), kept in panel_scales. Every choice
// rewrites the whole text in its canonical form; Regular removes the display's entry.
class PanelSizeRow : public QWidget {
    Q_OBJECT
public:
    PanelSizeRow(const QString& display, bool showsName, platform::Defaults& defaults, QWidget* parent = nullptr);

    SegmentedControl* segments() const { return m_segments; }

private:
    void refresh();

    QString m_display;
    platform::Defaults& m_defaults;
    SegmentedControl* m_segments;
};

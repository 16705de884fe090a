#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

// A row of exclusive segments; none is checked when the current value matches no segment.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int currentIndex() const;
    // -1 unchecks every segment. Emits nothing.
    void setCurrentIndex(int index);
    QStringList labels() const { return m_labels; }
    // Clicks segment index as the user would.
    void activate(int index);

signals:
    // The user chose a segment.
    void activated(int index);

private:
    QStringList m_labels;
    QButtonGroup* m_group;
};

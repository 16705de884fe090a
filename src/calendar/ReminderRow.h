#pragma once

#include "calendar/ReminderItem.h"

#include <QWidget>
#include <optional>

class AudioSymbolButton;

// One open reminder: the circle that ticks it off (red when overdue), the title on at most two
// lines and the due text below it.
class ReminderRow : public QWidget {
    Q_OBJECT
public:
    ReminderRow(const ReminderItem& item, bool overdue, const std::optional<QString>& dueText, QWidget* parent = nullptr);

    const ReminderItem& item() const { return m_item; }
    AudioSymbolButton* circle() const { return m_circle; }
    const std::optional<QString>& dueText() const { return m_due; }
    bool overdue() const { return m_overdue; }
    // The title as drawn: at most two lines, the second cut with an ellipsis.
    QStringList titleLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void completeRequested(const ReminderItem& item);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QStringList linesFor(double width) const;
    double textLeft() const;

    ReminderItem m_item;
    bool m_overdue;
    std::optional<QString> m_due;
    AudioSymbolButton* m_circle;
};

#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <optional>

class BusySpinner;
class QScrollArea;
class QVBoxLayout;

// The frame of one AI usage card: a fixed 196 × 152 rounded tile with a header row (icon, title,
// an optional plan chip, and on the right a status text or "Outdated" with a spinner while a
// refresh runs over figures already shown) above the card's content.
class UsageCard : public QWidget {
    Q_OBJECT
public:
    UsageCard(const QString& title, const QString& icon, QWidget* parent = nullptr);

    // An empty or missing plan shows no chip.
    void setPlan(const std::optional<QString>& plan);
    void setStatus(const std::optional<QString>& status);
    void setBusy(bool busy);

    // Where the card's content goes; top-aligned below the header.
    QVBoxLayout* content() const { return m_content; }

    QString plan() const;
    // The text at the header's right end as shown ("Outdated" while busy); empty when none.
    QString statusText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncStatus();

    QLabel* m_chip;
    QLabel* m_status;
    BusySpinner* m_spinner;
    QVBoxLayout* m_content;
    std::optional<QString> m_statusValue;
    bool m_busy = false;
};

// A short text on a capsule of faint white, as the plan chip is drawn.
class ChipLabel : public QLabel {
public:
    explicit ChipLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A scroll area without scroll bars or a background of its own around content; a card's rows
// scroll up and down inside it, the card strip sideways.
QScrollArea* bareScrollArea(QWidget* content, QWidget* parent);

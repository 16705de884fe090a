#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

// The welcome tour: how to open the panel, the shortcut, the tabs and privacy, and buttons that
// lead to the panel or its settings. Framed at 500 × 560.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    // close: records that the welcome was seen and hides the window. shortcutLabel: the global
    // shortcut's label, nothing when it is turned off (read once, when the view is made).
    WelcomeView(std::function<void()> close, std::optional<QString> shortcutLabel, QWidget* parent = nullptr);

    // Row 2's title.
    static QString shortcutTitle(const std::optional<QString>& label);
    QPushButton* gotIt() const { return m_gotIt; }

private:
    QPushButton* m_gotIt;
};

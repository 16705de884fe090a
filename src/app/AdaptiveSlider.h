#pragma once

#include "app/AppTheme.h"

#include <QString>
#include <QWidget>

class PillSlider;
class QLabel;
class QSlider;
class QStackedLayout;
class ThemeManager;

// A PillSlider under the glass theme; an icon and a plain slider under the other themes. It
// switches at once when the theme changes and keeps its value across the switch.
class AdaptiveSlider : public QWidget {
    Q_OBJECT
public:
    AdaptiveSlider(const QString& icon, QWidget* parent = nullptr);
    AdaptiveSlider(ThemeManager& themes, const QString& icon, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    void setRange(double lower, double upper);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    // Changes the symbol in place, so a drag in progress goes on.
    void setIcon(const QString& icon);
    QString icon() const { return m_icon; }

    // Whichever control the current theme shows.
    PillSlider* pillSlider() const { return m_pill; }
    QSlider* plainSlider() const { return m_plain; }
    bool showsPill() const;

signals:
    // The user moved the value (not emitted by setValue).
    void valueEdited(double value);
    // The user stopped editing: a drag ended or the plain slider was released.
    void editingFinished();

private:
    void applyTheme(AppTheme theme);
    void syncPlain();

    ThemeManager& m_themes;
    QString m_icon;
    double m_value = 0;
    double m_lower = 0;
    double m_upper = 1;
    QStackedLayout* m_stack;
    PillSlider* m_pill;
    QWidget* m_plainRow;
    QLabel* m_plainIcon;
    QSlider* m_plain;
};

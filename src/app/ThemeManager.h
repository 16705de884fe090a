#pragma once

#include "app/AppTheme.h"

#include <QObject>

namespace platform {
class Defaults;
}

// The chosen theme, kept in selected_theme_v2; views redraw on currentThemeChanged.
class ThemeManager : public QObject {
    Q_OBJECT
public:
    explicit ThemeManager(platform::Defaults& defaults, QObject* parent = nullptr);
    static ThemeManager& shared();

    AppTheme currentTheme() const { return m_theme; }
    void setCurrentTheme(AppTheme theme);

signals:
    void currentThemeChanged(AppTheme theme);

private:
    void reload();

    platform::Defaults& m_defaults;
    AppTheme m_theme = AppTheme::Minimal;
};

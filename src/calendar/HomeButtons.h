#pragma once

#include "app/AppTheme.h"

#include <QAbstractButton>
#include <QString>

// A section header of the Home tab: symbol, title and a small chevron; it opens the tab that
// lists the section in full.
class SectionHeader : public QAbstractButton {
    Q_OBJECT
public:
    SectionHeader(const QString& title, const QString& symbol, const QString& tabID, QWidget* parent = nullptr);

    const QString& tabID() const { return m_tab; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    QString m_tab;
};

// One application launcher: a circle over the name under the glass theme, a rounded bar with
// symbol and name side by side under the others.
class LauncherButton : public QAbstractButton {
    Q_OBJECT
public:
    LauncherButton(const QString& name, const QString& symbol, QWidget* parent = nullptr);

    void setTheme(AppTheme theme);
    AppTheme theme() const { return m_theme; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    AppTheme m_theme = AppTheme::Minimal;
};

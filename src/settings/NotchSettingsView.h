#pragma once

#include "app/RoundSymbolButton.h"
#include "settings/SettingsPage.h"

#include <QAbstractButton>
#include <QWidget>

class LiveActivityCenter;
class QLabel;
class QScrollArea;
class ThemeManager;
namespace platform {
class Defaults;
class Screens;
}

// One page in the sidebar: symbol and title, highlighted while its page is shown.
class SettingsSidebarItem : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSidebarItem(SettingsPage page, QWidget* parent = nullptr);
    SettingsPage page() const { return m_page; }
    QSize sizeHint() const override { return { 170, 32 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsPage m_page;
};

// The settings inside the open panel: the sidebar of pages, the page's header and view, and a
// close button. The page shown is kept in settings_page.
class NotchSettingsView : public QWidget {
    Q_OBJECT
public:
    NotchSettingsView(platform::Defaults& defaults, ThemeManager& themes, LiveActivityCenter& center,
        platform::Screens& screens, QWidget* parent = nullptr);

    SettingsPage shownPage() const { return m_shown; }
    QWidget* pageView() const { return m_pageView; }
    QList<SettingsSidebarItem*> items() const { return m_items; }
    QAbstractButton* backButton() const { return m_back; }
    QAbstractButton* closeButton() const { return m_close; }
    QLabel* versionLabel() const { return m_version; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makePage(SettingsPage page);
    void showStoredPage();

    platform::Defaults& m_defaults;
    ThemeManager& m_themes;
    LiveActivityCenter& m_center;
    platform::Screens& m_screens;

    QList<SettingsSidebarItem*> m_items;
    RoundSymbolButton* m_back;
    RoundSymbolButton* m_close;
    QLabel* m_version;
    QLabel* m_title;
    QLabel* m_subtitle;
    QScrollArea* m_scroll;
    QWidget* m_pageView = nullptr;
    SettingsPage m_shown = SettingsPage::General;
};

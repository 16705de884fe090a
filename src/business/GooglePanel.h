#pragma once

#include <QByteArray>
#include <QWidget>
#include <functional>
#include <optional>

class AnalyticsStatsView;
class GoogleAnalyticsService;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
namespace platform {
class Defaults;
class Pasteboard;
}

// Google Analytics in the analytics tool: the set-up form (key file and property id), or once
// both are usable the dashboard.
class GooglePanel : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a key file and later hands its bytes to the answer; none when cancelled
    // or unreadable.
    using KeyFileChooser = std::function<void(std::function<void(const std::optional<QByteArray>&)> answer)>;

    GooglePanel(GoogleAnalyticsService& service, platform::Defaults& defaults, platform::Pasteboard& pasteboard,
        QWidget* parent = nullptr, KeyFileChooser chooser = {});

    bool showsDashboard() const;
    AnalyticsStatsView* dashboard() const { return m_stats; }
    QLabel* readingLine() const { return m_reading; }
    QLineEdit* propertyField() const { return m_property; }
    // Takes the id typed in the field (Return does the same).
    QPushButton* usePropertyButton() const { return m_useProperty; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* pasteButton() const { return m_paste; }
    QPushButton* disconnectButton() const { return m_disconnect; }
    QLabel* keyLoadedLine() const { return m_keyLoaded; }
    QLabel* message() const { return m_message; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    // False when the text is no key (the reason is shown).
    bool save(const QString& text);
    // Stores the typed property id when it is usable, else says why not.
    void useProperty();

    GoogleAnalyticsService& m_service;
    platform::Defaults& m_defaults;
    platform::Pasteboard& m_pasteboard;
    KeyFileChooser m_chooser;
    QStackedWidget* m_pages;
    AnalyticsStatsView* m_stats;
    QLabel* m_reading;
    QLabel* m_hint;
    QLineEdit* m_property;
    QPushButton* m_useProperty;
    QPushButton* m_choose;
    QPushButton* m_paste;
    QPushButton* m_disconnect;
    QLabel* m_keyLoaded;
    QLabel* m_message;
};

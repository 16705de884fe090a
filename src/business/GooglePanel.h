#pragma once

#include "business/AnalyticsPanel.h"

#include <QByteArray>
#include <functional>
#include <optional>

class GoogleAnalyticsService;
class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class Defaults;
class Pasteboard;
}

// Google Analytics in the analytics tool: the set-up form (key file and property id), or once
// both are usable the dashboard. The form's parts carry object names: "propertyField",
// "usePropertyButton", "chooseButton", "pasteButton", "keyDisconnectButton", "keyLoaded" and
// "message"; under the dashboard's figures stands "readingLine".
class GooglePanel : public AnalyticsPanel {
    Q_OBJECT
public:
    // Asks the user for a key file and later hands its bytes to the answer; none when cancelled
    // or unreadable.
    using KeyFileChooser = std::function<void(std::function<void(const std::optional<QByteArray>&)> answer)>;

    GooglePanel(GoogleAnalyticsService& service, platform::Defaults& defaults, platform::Pasteboard& pasteboard,
        QWidget* parent = nullptr, KeyFileChooser chooser = {});

private:
    void render() override;
    // False when the text is no key (the reason is shown).
    bool save(const QString& text);
    // Stores the typed property id when it is usable, else says why not.
    void useProperty();

    GoogleAnalyticsService& m_service;
    platform::Defaults& m_defaults;
    platform::Pasteboard& m_pasteboard;
    KeyFileChooser m_chooser;
    QLabel* m_reading;
    QLineEdit* m_property;
    QPushButton* m_useProperty;
    QPushButton* m_choose;
    QPushButton* m_disconnect;
    QLabel* m_keyLoaded;
    QLabel* m_message;
};

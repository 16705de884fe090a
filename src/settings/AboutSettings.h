#pragma once

#include "settings/SettingsForm.h"

#include <QUrl>
#include <functional>

class AppUpdater;
class MailFallbackNote;
class QCheckBox;
class QLabel;
class QPushButton;

// The about page: the version, update checks, feedback drafts, the data folder, clearing the
// clipboard history and quitting. Every action takes effect at once.
class AboutSettings : public SettingsForm::Page {
    Q_OBJECT
public:
    struct Actions {
        // Shows a file or folder selected in the file manager.
        std::function<void(const QString& path)> reveal;
        std::function<void()> clearClipboard;
        std::function<void()> quit;
    };

    AboutSettings(AppUpdater& updater, Actions actions, QWidget* parent = nullptr);

    // "Version 2.3 (41)".
    static QString versionText(const QString& shortVersion, const QString& build);
    // Where the program keeps its data, whether or not the folder exists yet.
    static QString dataFolder();
    // What stays here and what the program contacts over the network, and when; Ask Tova's
    // questions go to modelServer.
    static QString privacyText(bool updateFeed, const QUrl& modelServer);

private:
    void refresh();

    AppUpdater& m_updater;
    Actions m_actions;
    QCheckBox* m_automatic;
    QPushButton* m_checkNow;
    MailFallbackNote* m_mailFailed;
};

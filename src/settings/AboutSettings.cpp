#include "settings/AboutSettings.h"

#include "platform/Http.h"
#include "platform/LanguageModel.h"
#include "platform/Platform.h"
#include "settings/AppUpdater.h"
#include "settings/AppVersion.h"
#include "settings/FeedbackKind.h"
#include "settings/FeedbackSender.h"
#include "settings/MailFallbackNote.h"
#include "settings/SettingRow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

QPushButton* rowButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QString AboutSettings::versionText(const QString& shortVersion, const QString& build)
{
    return QStringLiteral("Version ") + AppVersion::versionText(shortVersion, build);
}

QString AboutSettings::dataFolder()
{
    // Not Paths::dataDir(): that makes the folder, and this page only points at it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvinta");
}

AboutSettings::AboutSettings(AppUpdater& updater, Actions actions, QWidget* parent)
    : SettingsForm::Page(parent)
    , m_updater(updater)
    , m_actions(std::move(actions))
{
    QVBoxLayout* product = addSection();
    auto* name = new QLabel(QStringLiteral("Orvinta"), this);
    name->setFont(SettingsForm::font(20, QFont::Bold));
    product->addWidget(name);
    auto* version = new QLabel(versionText(AppVersion::shortVersion(), AppVersion::buildNumber()), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setFont(SettingsForm::font(13));
    SettingsForm::setTextAlpha(version, 0.55);
    product->addWidget(version);
    product->addWidget(SettingsForm::caption(
        privacyText(m_updater.configured(), platform::Platform::get<platform::LanguageModel>().address()), this));

    QVBoxLayout* updates = addSection(QStringLiteral("Updates"));
    m_automatic = SettingsForm::toggle(this);
    m_automatic->setObjectName(QStringLiteral("aboutAutomaticChecks"));
    // A build without an update feed never checks, so the switch says why it cannot be turned on.
    updates->addWidget(new SettingRow(QStringLiteral("Check for updates automatically"),
        m_updater.configured() ? QString()
                               : QStringLiteral("This build has no update feed: updates come with your package manager."),
        m_automatic, this));
    m_automatic->setEnabled(m_updater.configured());
    connect(m_automatic, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_updater.automaticChecks())
            m_updater.setAutomaticChecks(on);
    });
    m_checkNow = rowButton(QStringLiteral("Check for Updates Now"), QStringLiteral("aboutCheckNow"), this);
    updates->addWidget(m_checkNow, 0, Qt::AlignLeft);
    connect(m_checkNow, &QPushButton::clicked, this, [this] { m_updater.checkForUpdates(); });

    QVBoxLayout* feedback = addSection(QStringLiteral("Tell us what's missing"));
    for (FeedbackKind kind : FeedbackKinds::allCases()) {
        auto* button = rowButton(FeedbackKinds::aboutButton(kind), QStringLiteral("aboutFeedback_") + FeedbackKinds::toRaw(kind), this);
        feedback->addWidget(button, 0, Qt::AlignLeft);
        // Always the empty draft: the feedback tool's saved text is not touched.
        connect(button, &QPushButton::clicked, this, [this, kind] {
            m_mailFailed->hide();
            FeedbackSender::open(kind, QString(), QString(), this, [this](bool opened) { m_mailFailed->setVisible(!opened); });
        });
    }
    m_mailFailed = new MailFallbackNote(12, this);
    m_mailFailed->hide();
    feedback->addWidget(m_mailFailed);

    QVBoxLayout* data = addSection(QStringLiteral("Your data"));
    auto* reveal = rowButton(QStringLiteral("Show data folder in file manager"), QStringLiteral("aboutShowData"), this);
    data->addWidget(reveal, 0, Qt::AlignLeft);
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (m_actions.reveal)
            m_actions.reveal(dataFolder());
    });
    auto* clear = rowButton(QStringLiteral("Clear clipboard history"), QStringLiteral("aboutClearClipboard"), this);
    data->addWidget(clear, 0, Qt::AlignLeft);
    connect(clear, &QPushButton::clicked, this, [this] {
        if (m_actions.clearClipboard)
            m_actions.clearClipboard();
    });

    QVBoxLayout* quit = addSection();
    auto* quitButton = rowButton(QStringLiteral("Quit Orvinta"), QStringLiteral("aboutQuit"), this);
    quit->addWidget(quitButton, 0, Qt::AlignLeft);
    connect(quitButton, &QPushButton::clicked, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    finish();

    connect(&m_updater, &AppUpdater::changed, this, &AboutSettings::refresh);
    refresh();
}

QString AboutSettings::privacyText(bool updateFeed, const QUrl& modelServer)
{
    const QString online = QStringLiteral("Keys you connect live in your desktop keyring. Orvinta goes online only to "
                                          "services you connect, to ExchangeRate-API and Frankfurter for exchange rates "
                                          "in Units, Revenue and Ask Tova, for stock quotes while Stocks is open, to "
                                          "Open-Meteo and Nominatim for Weather, to LRCLIB for the lyrics of what is "
                                          "playing, and to GitHub for the model price list in AI Usage")
        + (updateFeed ? QStringLiteral(", and to its update feed when it checks for updates") : QString()) + u'.';
    if (platform::Http::isLoopback(modelServer))
        return QStringLiteral("Everything stays on this computer. ") + online
            + QStringLiteral(" At start it also asks a model server on this computer, if one runs, which models it has.");
    // Ask Tova's questions go where the setting points, as the tab itself says.
    const QString host = modelServer.host();
    return "Everything stays on this computer except what you ask Ask Tova, which goes to the model server at " + host
        + (modelServer.scheme() == QLatin1String("http") ? QStringLiteral(" over plain http, readable by others on the network")
                                                         : QString())
        + ". " + online + " At start it also asks the model server at " + host + " which models it has.";
}

void AboutSettings::refresh()
{
    const QSignalBlocker block(m_automatic);
    // Without a feed nothing is ever checked, whatever the stored switch says.
    m_automatic->setChecked(m_updater.configured() && m_updater.automaticChecks());
    m_checkNow->setEnabled(m_updater.canCheck());
}

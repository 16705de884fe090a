#include "settings/AboutSettings.h"

#include "settings/AppUpdater.h"
#include "settings/AppVersion.h"
#include "settings/FeedbackKind.h"
#include "settings/FeedbackSender.h"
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
        QStringLiteral("Everything stays on this computer. Keys you connect live in your desktop keyring; the only network "
                       "calls are to services you connect and to the exchange-rate service in Units."),
        this));

    QVBoxLayout* updates = addSection(QStringLiteral("Updates"));
    m_automatic = SettingsForm::toggle(this);
    m_automatic->setObjectName(QStringLiteral("aboutAutomaticChecks"));
    updates->addWidget(new SettingRow(QStringLiteral("Check for updates automatically"), QString(), m_automatic, this));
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
        connect(button, &QPushButton::clicked, this, [kind] { FeedbackSender::open(kind, QString(), QString()); });
    }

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

void AboutSettings::refresh()
{
    const QSignalBlocker block(m_automatic);
    m_automatic->setChecked(m_updater.automaticChecks());
    m_checkNow->setEnabled(m_updater.canCheck());
}

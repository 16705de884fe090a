#include "business/GooglePanel.h"

#include "app/ClipboardSecrets.h"
#include "app/UiFont.h"
#include "business/AnalyticsCaption.h"
#include "business/GAReports.h"
#include "business/GoogleAnalyticsService.h"
#include "panel/LiveActivityCenter.h"
#include "panel/PanelHold.h"
#include "platform/Defaults.h"
#include "platform/FilePanel.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/RegularFile.h"
#include "platform/RunThenCallback.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kPropertyKey = QStringLiteral("ga_property_id");
// A service-account key file holds a few kilobytes.
constexpr qint64 kMaxKeyFileBytes = 1024 * 1024;

void chooseKeyFile(std::function<void(const std::optional<QByteArray>&)> answer)
{
    platform::Platform::get<platform::FilePanel>().open(
        { QStringLiteral("Choose key file"), QStringLiteral("JSON"), { QStringLiteral("*.json") }, false,
            platform::FilePanel::Request::StartIn::home, QStringLiteral("last_key_file_folder") },
        [answer = std::move(answer)](const QStringList& paths) {
            if (paths.isEmpty()) {
                answer(std::nullopt);
                return;
            }
            // Off the main thread and through the door: what a user picks may be a pipe, a device
            // or a huge file, which is then not read (and named once), as an unreadable one.
            platform::runThenCallback(
                [path = paths.first()] { return platform::RegularFile::readBounded(path, kMaxKeyFileBytes); },
                QCoreApplication::instance(), [answer](const platform::RegularFile::Result& file) {
                    answer(file.isRead() ? std::optional(file.bytes) : std::nullopt);
                });
        });
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(UiFont::font(12));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

GooglePanel::GooglePanel(GoogleAnalyticsService& service, platform::Defaults& defaults,
    platform::Pasteboard& pasteboard, QWidget* parent, KeyFileChooser chooser)
    : AnalyticsPanel(service, 8, parent)
    , m_service(service)
    , m_defaults(defaults)
    , m_pasteboard(pasteboard)
    , m_chooser(chooser ? std::move(chooser) : KeyFileChooser(chooseKeyFile))
{
    QWidget* page = form()->parentWidget();
    auto* hint = analyticsCaption(12, 0.6, page,
        QStringLiteral("Create a service account in Google Cloud, download its JSON key, then add the account's "
                       "email as a Viewer under Google Analytics > Admin > Property access. Nothing leaves this "
                       "computer except the reads."));
    hint->setWordWrap(true);
    form()->addWidget(hint);
    auto* propertyRow = new QHBoxLayout;
    m_property = new QLineEdit(m_defaults.stringValue(kPropertyKey, QString()), page);
    m_property->setObjectName(QStringLiteral("propertyField"));
    m_property->setPlaceholderText(QStringLiteral("GA4 property ID (numbers)"));
    propertyRow->addWidget(m_property, 1);
    m_useProperty = button(QStringLiteral("Connect"), QStringLiteral("usePropertyButton"), page);
    propertyRow->addWidget(m_useProperty);
    form()->addLayout(propertyRow);
    auto* buttons = new QHBoxLayout;
    m_choose = button(QStringLiteral("Choose key file…"), QStringLiteral("chooseButton"), page);
    auto* paste = button(QStringLiteral("Paste key from clipboard"), QStringLiteral("pasteButton"), page);
    m_disconnect = button(QStringLiteral("Disconnect"), QStringLiteral("keyDisconnectButton"), page);
    buttons->addWidget(m_choose);
    buttons->addWidget(paste);
    buttons->addWidget(m_disconnect);
    buttons->addStretch(1);
    form()->addLayout(buttons);
    m_keyLoaded = analyticsCaption(11, analyticsGreen(), page);
    m_keyLoaded->setObjectName(QStringLiteral("keyLoaded"));
    m_keyLoaded->setWordWrap(true);
    form()->addWidget(m_keyLoaded);
    m_message = analyticsCaption(11, analyticsRed(), page);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    form()->addWidget(m_message);
    form()->addStretch(1);

    m_reading = analyticsCaption(10, 0.6, dashboard()->parentWidget());
    m_reading->setObjectName(QStringLiteral("readingLine"));
    dashboard()->addWidget(m_reading);
    dashboard()->addStretch(1);

    // The id is taken once the user confirms it, not at the first digit typed.
    connect(m_property, &QLineEdit::textChanged, this,
        [this](const QString& text) { m_useProperty->setEnabled(!text.trimmed().isEmpty()); });
    connect(m_property, &QLineEdit::returnPressed, this, &GooglePanel::useProperty);
    connect(m_useProperty, &QPushButton::clicked, this, &GooglePanel::useProperty);
    m_useProperty->setEnabled(!m_property->text().trimmed().isEmpty());
    connect(m_choose, &QPushButton::clicked, this, [this] {
        // The panel stays open while the chooser has the pointer.
        auto hold = std::make_shared<PanelHold>(LiveActivityCenter::shared().holdOpen());
        m_chooser([self = QPointer(this), hold](const std::optional<QByteArray>& bytes) {
            hold->release();
            if (!self || !bytes)
                return;
            QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
            const QString text = decoder(*bytes);
            if (!decoder.hasError())
                self->save(text);
        });
    });
    connect(paste, &QPushButton::clicked, this, [this] {
        const QString text = m_pasteboard.text().value_or(QString());
        if (save(text))
            ClipboardSecrets::shared().taken(text);
    });
    connect(m_disconnect, &QPushButton::clicked, this, [this] {
        m_service.clearKey();
        m_message->clear();
        render();
    });
    connect(&m_service, &GoogleAnalyticsService::keyNotSaved, this, [this] {
        m_message->setText(QStringLiteral("Couldn't save the key to your keyring."));
        render();
    });
    render();
}

bool GooglePanel::save(const QString& text)
{
    m_message->clear();
    const auto refused = m_service.saveKey(text);
    if (refused)
        m_message->setText(*refused);
    render();
    return !refused;
}

void GooglePanel::useProperty()
{
    const QString typed = m_property->text();
    if (typed.trimmed().isEmpty())
        return;
    if (!GAReports::propertyID(typed)) {
        m_message->setText(QStringLiteral("A property ID is numbers only, such as 123456789."));
        render();
        return;
    }
    // Stored as typed; with a key loaded the form turns into the dashboard and asks at once.
    m_message->clear();
    m_defaults.setString(kPropertyKey, typed);
    render();
    if (showsDashboard())
        m_service.refresh();
}

void GooglePanel::render()
{
    const bool hasKey = m_service.account().has_value();
    const QString typed = m_defaults.stringValue(kPropertyKey, QString());
    const auto email = m_service.connectedEmail();
    if (hasKey && GAReports::propertyID(typed)) {
        m_reading->setText(email ? "Reading property " + typed + " as " + *email : QString());
        m_reading->setVisible(email.has_value());
        showDashboard(true);
        return;
    }
    m_choose->setText(hasKey ? QStringLiteral("Replace key file…") : QStringLiteral("Choose key file…"));
    m_disconnect->setVisible(hasKey);
    m_keyLoaded->setText(hasKey && email ? "Key loaded for " + *email + ". Enter the property ID to finish." : QString());
    m_keyLoaded->setVisible(hasKey && email);
    m_message->setVisible(!m_message->text().isEmpty());
    showDashboard(false);
}

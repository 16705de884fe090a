#include "business/GooglePanel.h"

#include "app/ClipboardSecrets.h"
#include "app/UiFont.h"
#include "business/AnalyticsCaption.h"
#include "business/AnalyticsStatsView.h"
#include "business/GAReports.h"
#include "business/GoogleAnalyticsService.h"
#include "panel/LiveActivityCenter.h"
#include "panel/PanelHold.h"
#include "platform/Defaults.h"
#include "platform/FilePanel.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kPropertyKey = QStringLiteral("ga_property_id");

void chooseKeyFile(std::function<void(const std::optional<QByteArray>&)> answer)
{
    platform::Platform::get<platform::FilePanel>().open(
        { QStringLiteral("Choose key file"), QStringLiteral("JSON"), { QStringLiteral("*.json") }, false,
            platform::FilePanel::Request::StartIn::home, QStringLiteral("last_key_file_folder") },
        [answer = std::move(answer)](const QStringList& paths) {
            QFile file(paths.value(0));
            if (paths.isEmpty() || !file.open(QIODevice::ReadOnly))
                answer(std::nullopt);
            else
                answer(file.readAll());
        });
}

QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(UiFont::font(12));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

GooglePanel::GooglePanel(GoogleAnalyticsService& service, platform::Defaults& defaults,
    platform::Pasteboard& pasteboard, QWidget* parent, KeyFileChooser chooser)
    : QWidget(parent)
    , m_service(service)
    , m_defaults(defaults)
    , m_pasteboard(pasteboard)
    , m_chooser(chooser ? std::move(chooser) : KeyFileChooser(chooseKeyFile))
    , m_pages(new QStackedWidget(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    auto* form = new QWidget(m_pages);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_hint = analyticsCaption(12, 0.6, form,
        QStringLiteral("Create a service account in Google Cloud, download its JSON key, then add the account's "
                       "email as a Viewer under Google Analytics > Admin > Property access. Nothing leaves this "
                       "computer except the reads."));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    auto* propertyRow = new QHBoxLayout;
    m_property = new QLineEdit(m_defaults.stringValue(kPropertyKey, QString()), form);
    m_property->setPlaceholderText(QStringLiteral("GA4 property ID (numbers)"));
    propertyRow->addWidget(m_property, 1);
    m_useProperty = button(QStringLiteral("Connect"), form);
    propertyRow->addWidget(m_useProperty);
    column->addLayout(propertyRow);
    auto* buttons = new QHBoxLayout;
    m_choose = button(QStringLiteral("Choose key file…"), form);
    m_paste = button(QStringLiteral("Paste key from clipboard"), form);
    m_disconnect = button(QStringLiteral("Disconnect"), form);
    buttons->addWidget(m_choose);
    buttons->addWidget(m_paste);
    buttons->addWidget(m_disconnect);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_keyLoaded = analyticsCaption(11, analyticsGreen(), form);
    m_keyLoaded->setWordWrap(true);
    column->addWidget(m_keyLoaded);
    m_message = analyticsCaption(11, analyticsRed(), form);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    column->addStretch(1);
    m_pages->addWidget(form);

    auto* dashboard = new QWidget(m_pages);
    auto* dashColumn = new QVBoxLayout(dashboard);
    dashColumn->setContentsMargins(0, 0, 0, 0);
    dashColumn->setSpacing(8);
    m_stats = new AnalyticsStatsView(dashboard);
    dashColumn->addWidget(m_stats);
    m_reading = analyticsCaption(10, 0.6, dashboard);
    dashColumn->addWidget(m_reading);
    dashColumn->addStretch(1);
    m_pages->addWidget(dashboard);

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
    connect(m_paste, &QPushButton::clicked, this, [this] {
        const QString text = m_pasteboard.text().value_or(QString());
        if (save(text))
            ClipboardSecrets::shared().taken(text);
    });
    connect(m_disconnect, &QPushButton::clicked, this, [this] {
        m_service.clear();
        m_message->clear();
        render();
    });
    connect(m_stats, &AnalyticsStatsView::rangeChosen, this, [this](int days) {
        m_service.setDays(days);
        m_service.refresh();
    });
    connect(m_stats, &AnalyticsStatsView::disconnectClicked, &m_service, &GoogleAnalyticsService::clear);
    connect(&m_service, &GoogleAnalyticsService::changed, this, &GooglePanel::render);
    connect(&m_service, &GoogleAnalyticsService::keyNotSaved, this, [this] {
        m_message->setText(QStringLiteral("Couldn't save the key to your keyring."));
        render();
    });
    render();
}

bool GooglePanel::showsDashboard() const
{
    return m_pages->currentIndex() == 1;
}

void GooglePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_service.start();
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
        m_stats->setFigures(m_service.figures());
        m_reading->setText(email ? "Reading property " + typed + " as " + *email : QString());
        m_reading->setVisible(email.has_value());
        m_pages->setCurrentIndex(1);
        return;
    }
    m_choose->setText(hasKey ? QStringLiteral("Replace key file…") : QStringLiteral("Choose key file…"));
    m_disconnect->setVisible(hasKey);
    m_keyLoaded->setText(hasKey && email ? "Key loaded for " + *email + ". Enter the property ID to finish." : QString());
    m_keyLoaded->setVisible(hasKey && email);
    m_message->setVisible(!m_message->text().isEmpty());
    m_pages->setCurrentIndex(0);
}

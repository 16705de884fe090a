#include "business/AnalyticsView.h"

#include "app/SegmentedControl.h"
#include "business/DataFastPanel.h"
#include "business/GooglePanel.h"
#include "platform/Defaults.h"

#include <QVBoxLayout>

namespace {

const QString kProviderKey = QStringLiteral("analytics_provider");
const QString kGoogle = QStringLiteral("google");

} // namespace

AnalyticsView::AnalyticsView(AnalyticsService& dataFast, GoogleAnalyticsService& google, platform::Defaults& defaults,
    platform::Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent)
    , m_dataFast(dataFast)
    , m_google(google)
    , m_defaults(defaults)
    , m_pasteboard(pasteboard)
    , m_picker(new SegmentedControl({ QStringLiteral("DataFast"), QStringLiteral("Google Analytics") }, this))
    , m_column(new QVBoxLayout(this))
{
    m_picker->setObjectName(QStringLiteral("providerPicker"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    m_column->addWidget(m_picker);
    connect(m_picker, &SegmentedControl::activated, this, [this](int index) {
        m_defaults.setString(kProviderKey, index == 1 ? kGoogle : QStringLiteral("datafast"));
        showProvider();
    });
    showProvider();
}

void AnalyticsView::showProvider()
{
    // Anything but "google" (nothing stored included) shows DataFast.
    const bool google = m_defaults.stringValue(kProviderKey, QString()) == kGoogle;
    m_picker->setCurrentIndex(google ? 1 : 0);
    delete m_panel;
    if (google)
        m_panel = new GooglePanel(m_google, m_defaults, m_pasteboard, this);
    else
        m_panel = new DataFastPanel(m_dataFast, this);
    m_column->addWidget(m_panel);
}

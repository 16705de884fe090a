#include "settings/NotchSettingsView.h"

#include "app/PaintHelpers.h"
#include "app/RoundSymbolButton.h"
#include "clipboard/ClipboardStore.h"
#include "platform/Defaults.h"
#include "platform/FileViewer.h"
#include "platform/Icons.h"
#include "settings/AboutSettings.h"
#include "settings/AppUpdater.h"
#include "settings/AppVersion.h"
#include "settings/AppearanceSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/GeneralSettings.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsWindowController.h"
#include "settings/ToolsSettings.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kPageKey = QStringLiteral("settings_page");
constexpr int kSidebarWidth = 190;
// The round buttons of the frame (back, close).
const RoundSymbolButton::Look kFrameButton { .diameter = 24, .inset = 6, .ink = 0.7, .focus = Qt::StrongFocus };

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    label->setFont(SettingsForm::font(10, QFont::DemiBold));
    SettingsForm::setTextAlpha(label, PaintHelpers::faintText().alphaF());
    label->setContentsMargins(10, 14, 0, 4);
    return label;
}

} // namespace

SettingsSidebarItem::SettingsSidebarItem(SettingsPage page, QWidget* parent)
    : QAbstractButton(parent)
    , m_page(page)
{
    setObjectName("settingsItem_" + SettingsPages::toRaw(page));
    setText(SettingsPages::title(page));
    setAccessibleName(SettingsPages::title(page));
    // Checked is how the selected item is announced.
    setCheckable(true);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SettingsSidebarItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.1f));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const QColor fg = QColor::fromRgbF(1, 1, 1, selected ? 1.0f : 0.75f);
    platform::Icons::paint(p, QRectF(10, height() / 2.0 - 7, 18, 14), SettingsPages::icon(m_page), fg);
    p.setPen(fg);
    p.setFont(SettingsForm::font(13, QFont::Medium));
    p.drawText(QRectF(38, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

NotchSettingsView::NotchSettingsView(platform::Defaults& defaults, ThemeManager& themes, LiveActivityCenter& center,
    platform::Screens& screens, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_themes(themes)
    , m_center(center)
    , m_screens(screens)
{
    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    auto* sidebar = new QWidget(this);
    sidebar->setFixedWidth(kSidebarWidth);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(10, 0, 10, 0);
    side->setSpacing(2);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(6, 16, 0, 14);
    header->setSpacing(10);
    m_back = new RoundSymbolButton("chevron.left", QString(), kFrameButton, sidebar);
    m_back->setObjectName("settingsBack");
    m_back->setToolTip(tr("Back to the tools"));
    m_back->setAccessibleName(tr("Back"));
    header->addWidget(m_back);
    auto* name = new QLabel(QStringLiteral("Orvinta"), sidebar);
    name->setFont(SettingsForm::font(15, QFont::DemiBold));
    header->addWidget(name, 1);
    side->addLayout(header);

    auto addItem = [this, sidebar, side](SettingsPage page) {
        auto* item = new SettingsSidebarItem(page, sidebar);
        connect(item, &QAbstractButton::clicked, this, [this, page] {
            SettingsPages::store(m_defaults, page);
            // The same page clicked again keeps its view; a stored text may already match.
            showStoredPage();
        });
        side->addWidget(item);
        m_items << item;
    };
    addItem(SettingsPage::General);
    side->addWidget(sectionLabel(tr("Notch"), sidebar));
    addItem(SettingsPage::Display);
    addItem(SettingsPage::Tabs);
    addItem(SettingsPage::Appearance);
    side->addWidget(sectionLabel(QStringLiteral("Orvinta"), sidebar));
    addItem(SettingsPage::About);
    side->addStretch(1);
    m_version = new QLabel(AppVersion::sidebarLine(AppVersion::shortVersion(), AppVersion::buildNumber()), sidebar);
    m_version->setObjectName("settingsVersion");
    m_version->setFont(SettingsForm::font(10));
    SettingsForm::setTextAlpha(m_version, PaintHelpers::faintText().alphaF());
    m_version->setContentsMargins(10, 0, 0, 16);
    side->addWidget(m_version);
    frame->addWidget(sidebar);

    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.08f));
    divider->setPalette(dividerPalette);
    frame->addWidget(divider);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* pageHeader = new QVBoxLayout;
    pageHeader->setContentsMargins(28, 24, 28, 4);
    pageHeader->setSpacing(4);
    m_title = new QLabel(content);
    m_title->setObjectName("settingsTitle");
    m_title->setFont(SettingsForm::font(22, QFont::Bold));
    m_subtitle = new QLabel(content);
    m_subtitle->setObjectName("settingsSubtitle");
    m_subtitle->setFont(SettingsForm::font(12));
    SettingsForm::setTextAlpha(m_subtitle, 0.55);
    pageHeader->addWidget(m_title);
    pageHeader->addWidget(m_subtitle);
    column->addLayout(pageHeader);
    m_scroll = new QScrollArea(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's surface shows behind the form.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    frame->addWidget(content, 1);

    m_close = new RoundSymbolButton("xmark", QString(), kFrameButton, this);
    m_close->setObjectName("settingsClose");
    m_close->setToolTip(tr("Close"));
    m_close->setAccessibleName(tr("Close"));
    m_close->raise();

    connect(m_back, &QAbstractButton::clicked, this, [this] { SettingsWindowController::back(m_center); });
    // The overlay closes the panel as Escape does; settingsOpen clears after the close.
    connect(m_close, &QAbstractButton::clicked, this, [] { SettingsWindowController::requestClose(); });
    connect(&defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kPageKey)
            showStoredPage();
    });
    showStoredPage();
}

void NotchSettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The close button keeps to the top-trailing corner, over the page.
    m_close->move(width() - 16 - m_close->width(), 16);
    m_close->raise();
}

void NotchSettingsView::showStoredPage()
{
    const SettingsPage page = SettingsPages::stored(m_defaults);
    for (SettingsSidebarItem* item : m_items)
        item->setChecked(item->page() == page);
    if (m_pageView && page == m_shown)
        return;
    m_shown = page;
    m_title->setText(SettingsPages::title(page));
    m_subtitle->setText(SettingsPages::subtitle(page));
    // A new page replaces the old one rather than updating it.
    QWidget* old = m_scroll->takeWidget();
    if (old)
        old->deleteLater();
    m_pageView = makePage(page);
    m_pageView->setObjectName("settingsPage_" + SettingsPages::toRaw(page));
    m_pageView->setAutoFillBackground(false);
    m_scroll->setWidget(m_pageView);
}

QWidget* NotchSettingsView::makePage(SettingsPage page)
{
    switch (page) {
    case SettingsPage::General:
        return new GeneralSettings(m_defaults);
    case SettingsPage::Display:
        return new DisplaySettings(m_defaults, m_screens);
    case SettingsPage::Appearance:
        return new AppearanceSettings(m_themes, m_defaults);
    case SettingsPage::Tabs:
        return new ToolsSettings(m_defaults);
    case SettingsPage::About:
        return new AboutSettings(AppUpdater::shared(),
            { [](const QString& path) { platform::FileViewer::createDefault()->reveal(path); },
                [] { ClipboardStore::shared().clear(); }, [] { QCoreApplication::quit(); } });
    }
    return new QWidget;
}

/*
 * Builds the usage tab from three services and a settings store, then keeps it in step with them
 * through signals. The constructor lays out the cost header, the card strip and the note shown
 * when no card is visible. A menu choice is written to the settings; for hidden cards, the
 * settings' change signal then brings syncCards back to apply it, so the menu doesn't touch the
 * cards itself. Being shown starts an immediate refresh and the repeating timer, and being hidden
 * stops the timer.
 */
#include "ai_usage/AIUsageView.h"

#include "ai_usage/AIProviderDisplay.h"
#include "ai_usage/AIUsageLogic.h"
#include "ai_usage/AIUsageService.h"
#include "ai_usage/ClaudeCard.h"
#include "ai_usage/ClaudeUsageService.h"
#include "ai_usage/CodexCard.h"
#include "ai_usage/LinkCard.h"
#include "ai_usage/OpenRouterCard.h"
#include "ai_usage/OpenRouterUsageService.h"
#include "ai_usage/UsageCard.h"
#include "app/UiFont.h"
#include "app/WheelScroll.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "widgets/FigureLabel.h"
#include "widgets/InfoStyle.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using InfoStyle::textWhite;

namespace {

// One string under this key holds the whole set of hidden cards; AIUsageLogic turns it into a set
// and back.
const QString kHidden = QStringLiteral("aiusage_hidden");
const QString kPlan = QStringLiteral("claude_plan");
constexpr int kRefreshMs = 60000;

// The button has no text, so the name has to serve both as the tooltip and as what a screen reader
// announces.
QToolButton* headerButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(platform::Icons::icon(symbol, textWhite(0.6)));
    b->setIconSize(QSize(12, 12));
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// The services, the settings and this view are tied by reference, so the services and the settings
// must outlive the view.
AIUsageView::AIUsageView(AIUsageServices services, platform::Defaults& defaults, UrlOpener opener, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_defaults(defaults)
{
    setToolTip(QStringLiteral("Claude and Codex come from their logs on this computer (Claude's session and weekly "
                              "figures are estimates). OpenRouter uses a key you paste in. The others keep usage in "
                              "their own accounts, so their cards link there."));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(InfoStyle::label(QStringLiteral("Today"), 12, QFont::Normal, textWhite(0.5), this));
    m_today = new FigureLabel(this);
    m_today->setObjectName(QStringLiteral("costToday"));
    m_today->setFont(UiFont::font(12, QFont::DemiBold));
    InfoStyle::setColor(m_today, Qt::white);
    header->addWidget(m_today);
    header->addSpacing(4);
    header->addWidget(InfoStyle::label(QStringLiteral("30 days"), 12, QFont::Normal, textWhite(0.5), this));
    m_month = new FigureLabel(this);
    m_month->setObjectName(QStringLiteral("cost30"));
    m_month->setFont(UiFont::font(12, QFont::DemiBold));
    InfoStyle::setColor(m_month, Qt::white);
    header->addWidget(m_month);
    header->addStretch(1);
    auto* refresh = headerButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("refresh"));
    header->addWidget(refresh);
    m_menuButton = headerButton(QStringLiteral("slider.horizontal.3"), QStringLiteral("Choose cards"), this);
    m_menuButton->setObjectName(QStringLiteral("chooseCards"));
    // Opened by hand rather than as the button's menu, which would draw an arrow beside the icon.
    m_menu = new QMenu(m_menuButton);
    // Height is added to the button's own origin, so the menu opens at its lower left corner.
    connect(m_menuButton, &QToolButton::clicked, this, [this] {
        m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    });
    header->addWidget(m_menuButton);
    column->addLayout(header);

    auto* row = new QWidget(this);
    auto* cards = new QHBoxLayout(row);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    // The order of allCases() becomes the order in the strip. A provider without a case of its own
    // gets a LinkCard, so a new one shows up here without further changes.
    for (AIProvider p : AIProviders::allCases()) {
        UsageCard* card = nullptr;
        switch (p) {
        case AIProvider::claude:
            card = new ClaudeCard(services.claude, defaults, opener, row);
            break;
        case AIProvider::codex:
            card = new CodexCard(services.usage, opener, row);
            break;
        case AIProvider::openrouter:
            card = new OpenRouterCard(services.openRouter, opener, row);
            break;
        default:
            card = new LinkCard(p, opener, row);
            break;
        }
        // The hash is for lookup by provider and keeps no order; the layout below holds the strip
        // order.
        m_cards.insert(p, card);
        cards->addWidget(card, 0, Qt::AlignTop);
    }
    // Takes up the spare width, so the remaining cards stay together on the left when some are
    // hidden.
    cards->addStretch(1);
    m_strip = bareScrollArea(row, this);
    m_strip->setObjectName(QStringLiteral("cardStrip"));
    m_strip->setFixedHeight(152);
    wheelScrollsHorizontally(m_strip);
    column->addWidget(m_strip);

    m_allHidden = InfoStyle::label(QStringLiteral("Every card is hidden. Turn one back on with the sliders button."), 11,
        QFont::Normal, textWhite(0.5), this);
    m_allHidden->setObjectName(QStringLiteral("allHidden"));
    m_allHidden->setAlignment(Qt::AlignCenter);
    m_allHidden->setWordWrap(true);
    m_allHidden->setMinimumHeight(100);
    column->addWidget(m_allHidden);
    column->addStretch(1);

    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &AIUsageView::refreshAll);
    connect(refresh, &QToolButton::clicked, this, &AIUsageView::refreshAll);
    // The menu is refilled just before it appears, so its check marks and the Disconnect entry
    // match the settings and the key at that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &AIUsageView::rebuildMenu);
    connect(&m_services.claude, &ClaudeUsageService::changed, this, &AIUsageView::syncHeader);
    // Any writer of the hidden key ends up here, so a change made outside this menu moves the
    // cards too. Other keys are ignored.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kHidden)
            syncCards();
    });
    // The signals connected above report later changes, so the present state has to be applied
    // once by hand.
    syncHeader();
    syncCards();
    rebuildMenu();
}

void AIUsageView::refreshAll()
{
    m_services.usage.refresh();
    m_services.claude.refresh();
    m_services.openRouter.refresh();
}

void AIUsageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The matching hide left the timer running, so there is nothing to start again.
    if (event->spontaneous())
        return;
    // The timer's first tick is a whole interval away, so without this call the figures would stay
    // old for a minute.
    refreshAll();
    m_timer.start();
}

void AIUsageView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_timer.stop();
}

void AIUsageView::rebuildMenu()
{
    m_menu->clear();
    m_menu->addSection(QStringLiteral("Cards"));
    const QString stored = m_defaults.stringValue(kHidden, QString());
    const QSet<QString> hidden = AIUsageLogic::hidden(stored);
    for (AIProvider p : AIProviders::allCases()) {
        QAction* toggle = m_menu->addAction(AIProviderDisplay::title(p));
        toggle->setCheckable(true);
        // Set before the signal is connected; otherwise filling the menu would itself write to the
        // settings.
        toggle->setChecked(!hidden.contains(AIProviders::toRaw(p)));
        connect(toggle, &QAction::toggled, this, [this, p](bool on) {
            // Reads the stored string again at the moment of the click, so a change made since the
            // menu was filled isn't overwritten with an older set.
            m_defaults.setString(kHidden, AIUsageLogic::withCard(m_defaults.stringValue(kHidden, QString()), p, on));
        });
    }
    m_menu->addSeparator();
    QMenu* plans = m_menu->addMenu(QStringLiteral("Claude plan"));
    // An action group is exclusive by default, so choosing one plan unchecks the previous one.
    auto* group = new QActionGroup(plans);
    const QString plan = m_defaults.stringValue(kPlan, QString());
    const QList<std::pair<QString, QString>> choices { { QStringLiteral("Not shown"), QString() },
        { QStringLiteral("Pro"), QStringLiteral("Pro") }, { QStringLiteral("Max 5x"), QStringLiteral("Max 5x") },
        { QStringLiteral("Max 20x"), QStringLiteral("Max 20x") } };
    for (const auto& [title, value] : choices) {
        QAction* choice = plans->addAction(title);
        choice->setCheckable(true);
        choice->setChecked(plan == value);
        group->addAction(choice);
        // Uses triggered rather than toggled: a switch within the group toggles two actions, the
        // old and the new, while triggered comes just from the one chosen.
        connect(choice, &QAction::triggered, this, [this, value] { m_defaults.setString(kPlan, value); });
    }
    if (m_services.openRouter.hasKey()) {
        m_menu->addSeparator();
        connect(m_menu->addAction(QStringLiteral("Disconnect OpenRouter")), &QAction::triggered, this,
            [this] { m_services.openRouter.disconnect(); });
    }
}

// The strip and the note swap places: with at least one card shown the strip is visible, with none
// the note is. The order in which the hash is walked doesn't matter, since only visibility is set.
void AIUsageView::syncCards()
{
    const QList<AIProvider> shown = AIUsageLogic::shown(AIUsageLogic::hidden(m_defaults.stringValue(kHidden, QString())));
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->setVisible(shown.contains(it.key()));
    m_strip->setVisible(!shown.isEmpty());
    m_allHidden->setVisible(shown.isEmpty());
}

void AIUsageView::syncHeader()
{
    const ClaudeStats& s = m_services.claude.stats();
    // A cost that isn't known yet is shown as an amount of zero.
    m_today->setText(AIUsageLogic::money(s.costToday.value_or(0)));
    // Tells the header layout to ask for the label's size again, as a longer amount needs more
    // width.
    m_today->updateGeometry();
    m_month->setText(AIUsageLogic::money(s.cost30.value_or(0)));
    m_month->updateGeometry();
}

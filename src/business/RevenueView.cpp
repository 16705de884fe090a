/*
 * Draws one store's sales as two stacked faces: a form that takes the key while the service has
 * none, and a dashboard of totals and bars once it has one. Clicks write to the service or to the
 * defaults; their changed signals come back to sync(), which picks the face and, for the
 * dashboard, goes on to syncDashboard() to work the figures out again. Both faces are built before
 * the signals are connected, because sync() sets widgets of each. A show with a key present also
 * asks for today's sales, the history and, unless fresh, the exchange rates.
 */
#include "business/RevenueView.h"

#include "app/ClipboardSecrets.h"
#include "app/OutdatedMark.h"
#include "app/PaintHelpers.h"
#include "app/RoundSymbolButton.h"
#include "business/RevenueService.h"
#include "business/SalesBarChart.h"
#include "business/SalesLogic.h"
#include "business/SalesRangeChip.h"
#include "business/StoreBadge.h"
#include "clipboard/ClipLogic.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "widgets/RatesService.h"

#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using PaintHelpers::pixelFont;
using PaintHelpers::white;

namespace {

// Names of settings in the defaults. The view keeps no copy of their values: a click writes the
// setting, and the signal that follows redraws from it.
const QString kRangeKey = QStringLiteral("revenue_range");
const QString kHiddenKey = QStringLiteral("revenue_hidden");
const QString kCurrencyKey = QStringLiteral("revenue_currency");
const QString kLiveKey = QStringLiteral("live_activity");
// Stands in for the total while there are no figures to show, so that a missing total is not taken
// for zero.
const QString kDash = QStringLiteral("\u2014");
const QString kMasked = QStringLiteral("\u2022\u2022\u2022");
constexpr int kDashboardHeight = 176;
// Width of the totals column; syncDashboard() also measures the total against it when it picks the
// font size.
constexpr int kTotalsWidth = 224;

// Rises and falls, bright enough to read on every theme's surface.
const QColor kGreen(110, 231, 140);
const QColor kRed(255, 128, 128);

// Asked for again on each dashboard refresh instead of being stored, so a changed palette is
// picked up by the next one.
QColor faintColor(const QWidget* w)
{
    return w->palette().color(QPalette::PlaceholderText);
}

// Changes the text role on a copy of the label's own palette, so the other roles stay as they
// were.
void paintLabel(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// Plain text is forced because some labels show messages from elsewhere, such as the service's
// error, and Qt's automatic format would render markup in them.
QLabel* label(QWidget* parent, const QString& name, int px, QFont::Weight weight = QFont::Normal)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setFont(pixelFont(l->font(), px, weight));
    return l;
}

} // namespace

// The rates' time stamp and the provider are noted at construction, so that later signals are
// compared with the state the view began with and not with nothing.
RevenueView::RevenueView(RevenueService& service, RatesService& rates, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
    , m_rates(rates)
    , m_defaults(defaults)
    , m_ratesSeen(rates.updated())
    , m_shownProvider(service.provider())
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* faces = new QWidget(this);
    m_faces = new QStackedLayout(faces);
    m_connectFace = buildConnect();
    m_dashboardFace = buildDashboard();
    m_faces->addWidget(m_connectFace);
    m_faces->addWidget(m_dashboardFace);
    root->addWidget(faces);
    // Takes the spare height, so the faces stay at the top of a taller panel.
    root->addStretch(1);

    connect(&m_service, &RevenueService::changed, this, &RevenueView::sync);
    // The notch total is worked out again when the rates' time stamp has moved. A signal with the
    // same stamp, for a load that failed say, still has to redraw, because the status text depends
    // on it.
    connect(&m_rates, &RatesService::changed, this, [this] {
        if (m_rates.updated() != m_ratesSeen) {
            m_ratesSeen = m_rates.updated();
            m_service.updateNotchTotal();
        }
        sync();
    });
    // The display currency touches the notch total as well as this view, so it is handled twice.
    // Settings outside the four names cause no redraw.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kCurrencyKey)
            m_service.updateNotchTotal();
        if (key == kRangeKey || key == kHiddenKey || key == kCurrencyKey || key == kLiveKey)
            sync();
    });
    sync();
}

// There is no default case, so a compiler that checks switches over enums can point out a provider
// added without a name. The first letter of the name also goes on the store badge: "Lemon Squeezy"
// gives "L".
QString RevenueView::displayName(RevenueProvider provider)
{
    switch (provider) {
    case RevenueProvider::Stripe: return QStringLiteral("Stripe");
    case RevenueProvider::Polar: return QStringLiteral("Polar");
    case RevenueProvider::Dodo: return QStringLiteral("Dodo");
    case RevenueProvider::Lemon: return QStringLiteral("Lemon Squeezy");
    case RevenueProvider::Gumroad: return QStringLiteral("Gumroad");
    case RevenueProvider::Paddle: return QStringLiteral("Paddle");
    case RevenueProvider::Shopify: return QStringLiteral("Shopify");
    }
    return {};
}

// Shown as the key field's placeholder. Shopify's form carries the shop's address and the token in
// one entry, joined by a colon, because the form has a single field.
QString RevenueView::keyHint(RevenueProvider provider)
{
    switch (provider) {
    case RevenueProvider::Stripe: return QStringLiteral("Restricted key (rk_live_\u2026) with Charges: read");
    case RevenueProvider::Polar: return QStringLiteral("Organisation access token (read-only)");
    case RevenueProvider::Dodo: return QStringLiteral("API key (live mode)");
    case RevenueProvider::Lemon: return QStringLiteral("API key");
    case RevenueProvider::Gumroad: return QStringLiteral("Access token (scope: view_sales)");
    case RevenueProvider::Paddle: return QStringLiteral("API key (Transactions: read)");
    case RevenueProvider::Shopify: return QStringLiteral("your-store.myshopify.com:shpat_\u2026 (read_orders)");
    }
    return {};
}

// A setting that is missing and one that holds an unknown word both end as the month.
SalesRange RevenueView::range() const
{
    return SalesRanges::fromRaw(m_defaults.stringValue(kRangeKey, QStringLiteral("month"))).value_or(SalesRange::Month);
}

// Tells which face is up now, not which one should be; sync() relies on that difference to notice
// a switch.
bool RevenueView::showsDashboard() const
{
    return m_faces->currentWidget() == m_dashboardFace;
}

QWidget* RevenueView::buildConnect()
{
    auto* face = new QWidget(this);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_providerPicker = new QComboBox(face);
    m_providerPicker->setObjectName("providerPicker");
    // The items must follow allCases(), since sync() selects by position in that list. The raw
    // value rides along as item data, from which the handler below gets the provider back.
    for (RevenueProvider p : RevenueProviders::allCases())
        m_providerPicker->addItem(displayName(p), RevenueProviders::toRaw(p));
    m_providerPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes from the user's choice alone. The index that sync() sets does not raise it,
    // so a redraw cannot loop back into setProvider().
    connect(m_providerPicker, &QComboBox::activated, this, [this](int index) {
        if (auto p = RevenueProviders::fromRaw(m_providerPicker->itemData(index).toString()))
            m_service.setProvider(*p);
    });

    m_note = label(face, "note", 11);
    m_note->setWordWrap(true);
    m_keyField = new QLineEdit(face);
    m_keyField->setObjectName("keyField");
    m_keyField->setEchoMode(QLineEdit::Password);
    ClipboardSecrets::shared().guardKeyField(m_keyField);
    m_connect = new QPushButton(face);
    m_connect->setObjectName("connectButton");
    m_connect->setCursor(Qt::PointingHandCursor);
    // Clearing the field raises this signal too, so after connectKey() the button is disabled
    // again until something is typed.
    connect(m_keyField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Blanks and tabs alone are no key.
        m_connect->setEnabled(!QString(text).remove(' ').remove('\t').isEmpty());
    });
    connect(m_connect, &QPushButton::clicked, this, &RevenueView::connectKey);
    // Set by hand once, because an empty new field has not raised textChanged yet.
    m_connect->setEnabled(false);
    // Disabled until a key is typed, yet its name must stay readable.
    QPalette p = m_connect->palette();
    p.setColor(QPalette::Disabled, QPalette::ButtonText, white(0.62));
    m_connect->setPalette(p);

    column->addWidget(m_providerPicker, 0, Qt::AlignLeft);
    column->addWidget(m_note);
    column->addWidget(m_keyField);
    column->addWidget(m_connect, 0, Qt::AlignLeft);
    // Why the last key was not taken (a keyring that refused it, say).
    m_keyMessage = label(face, "keyMessage", 11);
    m_keyMessage->setWordWrap(true);
    paintLabel(m_keyMessage, kRed);
    column->addWidget(m_keyMessage);
    column->addStretch(1);
    return face;
}

// The text is copied before the field is emptied, and the field is emptied whatever becomes of the
// key, so the key does not stay on the form. A refusal comes back through the service's error()
// and is shown under the button.
void RevenueView::connectKey()
{
    const QString key = m_keyField->text();
    m_keyField->clear();
    m_service.saveKey(key);
}

// Lays out the widgets and leaves most of their texts empty; syncDashboard() fills them. The menus
// get their entries as they open.
QWidget* RevenueView::buildDashboard()
{
    auto* face = new QWidget(this);
    face->setFixedHeight(kDashboardHeight);
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Totals column.
    auto* totals = new QWidget(face);
    totals->setFixedWidth(kTotalsWidth);
    auto* tcol = new QVBoxLayout(totals);
    tcol->setContentsMargins(0, 0, 8, 0);
    tcol->setSpacing(0);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(0);
    // A click just stores the range. The chip is marked as chosen by syncDashboard(), after the
    // defaults have signalled the change, so chips and figures follow the same setting.
    for (SalesRange r : SalesRanges::allCases()) {
        auto* chip = new SalesRangeChip(r, totals);
        chip->setObjectName(SalesRanges::toRaw(r) + "Chip");
        connect(chip, &QAbstractButton::clicked, this, [this, r] { m_defaults.setString(kRangeKey, SalesRanges::toRaw(r)); });
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    tcol->addLayout(chips);
    tcol->addSpacing(6);
    // The figures, dimmed together when they are the last ones read.
    m_figures = new QWidget(totals);
    m_figures->setObjectName("figures");
    auto* fcol = new QVBoxLayout(m_figures);
    fcol->setContentsMargins(0, 0, 0, 0);
    fcol->setSpacing(0);
    m_total = label(m_figures, "total", 29, QFont::DemiBold);
    fcol->addWidget(m_total);
    fcol->addSpacing(2);
    auto* change = new QHBoxLayout();
    change->setSpacing(4);
    m_changeArrow = label(m_figures, "changeArrow", 10);
    m_changeArrow->setFixedSize(12, 12);
    m_changePercent = label(m_figures, "changePercent", 11, QFont::DemiBold);
    m_changeVs = label(m_figures, "changeVs", 11);
    change->addWidget(m_changeArrow);
    change->addWidget(m_changePercent);
    change->addWidget(m_changeVs, 1);
    fcol->addLayout(change);
    fcol->addSpacing(5);
    m_orders = label(m_figures, "orders", 11);
    fcol->addWidget(m_orders);
    fcol->addSpacing(2);
    m_bestDay = label(m_figures, "bestDay", 11);
    fcol->addWidget(m_bestDay);
    tcol->addWidget(m_figures);
    tcol->addStretch(1);
    m_error = label(totals, "error", 11);
    m_error->setWordWrap(true);
    // Room for two lines and 2 pixels more: with a line spacing of 14 that is 30. A longer message
    // is cut instead of growing within the fixed height and squeezing the figures.
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 2 + 2);
    paintLabel(m_error, kRed);
    tcol->addWidget(m_error);
    m_loadingLine = label(totals, "loadingLine", 11);
    m_loadingLine->setText(QStringLiteral("Loading sales\u2026"));
    tcol->addWidget(m_loadingLine);
    // Shares the foot of the column with the error and the loading line; syncDashboard() lets at
    // most one of the three show.
    m_freshRow = new QWidget(totals);
    m_freshRow->setObjectName("freshRow");
    auto* fresh = new QHBoxLayout(m_freshRow);
    fresh->setContentsMargins(0, 0, 0, 0);
    fresh->setSpacing(7);
    m_badge = new StoreBadge(m_freshRow);
    m_badge->setObjectName("badge");
    m_freshness = label(m_freshRow, "freshness", 11);
    fresh->addWidget(m_badge);
    fresh->addWidget(m_freshness, 1);
    tcol->addWidget(m_freshRow);
    row->addWidget(totals);

    auto* divider = new QWidget(face);
    divider->setFixedWidth(1);
    // A plain widget does not paint its own background unless told to, so without this the line
    // would not be seen.
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, white(0.1));
    divider->setPalette(dp);
    row->addWidget(divider);

    // Chart column.
    auto* chartColumn = new QWidget(face);
    auto* ccol = new QVBoxLayout(chartColumn);
    ccol->setContentsMargins(14, 0, 0, 0);
    ccol->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    m_chartTitle = label(chartColumn, "chartTitle", 11, QFont::DemiBold);
    header->addWidget(m_chartTitle, 0, Qt::AlignTop);
    header->addStretch(1);
    m_hideButton = new RoundSymbolButton("eye", QStringLiteral("Hide amounts"), {}, chartColumn);
    m_hideButton->setObjectName("hideButton");
    connect(m_hideButton, &QToolButton::clicked, this,
        [this] { m_defaults.setBool(kHiddenKey, !m_defaults.boolValue(kHiddenKey, false)); });
    auto* refreshButton = new RoundSymbolButton("arrow.clockwise", QStringLiteral("Refresh"), {}, chartColumn);
    refreshButton->setObjectName("refreshButton");
    // Today's sales and the history are separate reads, so both are asked for. The history is
    // forced here, unlike when the view is shown.
    connect(refreshButton, &QToolButton::clicked, this, [this] {
        m_service.refresh();
        m_service.loadHistory(true);
    });
    m_storeButton = new RoundSymbolButton("plus", QStringLiteral("Connect another store"), {}, chartColumn);
    m_storeButton->setObjectName("storeButton");
    // The button has no action of its own: a press opens the menu straight away.
    m_storeButton->setPopupMode(QToolButton::InstantPopup);
    m_storeButton->setMenu(new QMenu(m_storeButton));
    m_moreButton = new RoundSymbolButton("ellipsis", QString(), {}, chartColumn);
    m_moreButton->setObjectName("moreButton");
    m_moreButton->setAccessibleName(QStringLiteral("More"));
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    m_moreButton->setMenu(new QMenu(m_moreButton));
    // One submenu serves every opening. It belongs to the menu around it, and fillMoreMenu()
    // empties and adds it again instead of making a new one.
    m_currencies = new QMenu(QStringLiteral("Show amounts in"), m_moreButton->menu());
    // Filled as they open, never while open: entries replaced under the pointer lose the submenu
    // it opened, and the next one opens over its own entry.
    connect(m_storeButton->menu(), &QMenu::aboutToShow, this, &RevenueView::fillStoreMenu);
    connect(m_moreButton->menu(), &QMenu::aboutToShow, this, &RevenueView::fillMoreMenu);
    for (QToolButton* b : { m_hideButton, refreshButton, m_storeButton, m_moreButton })
        header->addWidget(b, 0, Qt::AlignVCenter);
    ccol->addLayout(header);
    ccol->addSpacing(8);
    m_chart = new SalesBarChart(chartColumn);
    m_chart->setObjectName("chart");
    ccol->addWidget(m_chart);
    ccol->addSpacing(8);
    auto* axis = new QHBoxLayout();
    axis->setSpacing(0);
    // Five labels with a stretch in each of the four gaps, so the first stands at the left edge of
    // the chart and the last at the right.
    for (int i = 0; i < 5; ++i) {
        QLabel* l = label(chartColumn, "axis" + QString::number(i), 11);
        m_axis << l;
        axis->addWidget(l);
        if (i < 4)
            axis->addStretch(1);
    }
    ccol->addLayout(axis);
    ccol->addStretch(1);
    row->addWidget(chartColumn, 1);
    return face;
}

// Runs on each show, so reopening the panel brings today's sales up to date, while the history is
// asked for without force. The closing sync() also renews the "Updated … ago" text, which is
// worked out from the clock just when a sync runs.
void RevenueView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_service.start();
    if (m_service.hasKey()) {
        m_service.refresh();
        m_service.loadHistory(false);
        askForRates();
    }
    sync();
}

// Asks for nothing while the rates are fresh or a load is under way, so the several callers need
// not check first.
void RevenueView::askForRates()
{
    if (!m_rates.isFresh() && !m_rates.loading())
        m_rates.ensureFresh();
}

// Formats and does not convert: the amount must already be in the display currency, as the sums
// from syncDashboard() are. With amounts hidden the mask is returned first, so the total, the
// average and the best day are covered in one place.
QString RevenueView::money(double amount) const
{
    if (m_defaults.boolValue(kHiddenKey, false))
        return kMasked;
    return m_service.format(amount, m_defaults.stringValue(kCurrencyKey, QStringLiteral("USD")));
}

void RevenueView::sync()
{
    const RevenueProvider provider = m_service.provider();
    const QString name = displayName(provider);
    m_providerPicker->setCurrentIndex(int(RevenueProviders::allCases().indexOf(provider)));
    // Asked again on every sync, because the answer decides what the note promises about how long
    // the key is kept, and it can change while the program runs.
    m_note->setText(m_service.keyringAvailable()
            ? "Paste a read-only key. It is stored in your keyring and only talks to " + name + "."
            : "Paste a read-only key. No keyring is running, so it is kept only until you quit. It only talks to " + name
                + ".");
    m_keyField->setPlaceholderText(keyHint(provider));
    m_connect->setText("Connect " + name);

    const bool dashboard = m_service.hasKey();
    // Must be read before the face is set below; afterwards showsDashboard() would already give
    // the new face and the switch would go unnoticed.
    const bool switched = dashboard && !showsDashboard();
    const bool storeChanged = provider != m_shownProvider;
    // Noted before the history is asked for, so that if that call signals a change, the nested
    // sync() does not see a new store a second time.
    m_shownProvider = provider;
    m_faces->setCurrentWidget(dashboard ? m_dashboardFace : m_connectFace);
    // The form's own error line. With a key present it is emptied, since the dashboard shows
    // errors in its own place.
    m_keyMessage->setVisible(!dashboard && m_service.error());
    m_keyMessage->setText(dashboard ? QString() : m_service.error().value_or(QString()));
    if (!dashboard)
        return;
    // While the view is hidden, as during construction, nothing is loaded here; showEvent() does
    // it once the view appears.
    if ((switched || storeChanged) && isVisible()) {
        // The key may have come from the keyring after the view was shown.
        m_service.loadHistory(false);
        askForRates();
    }
    syncDashboard();
}

void RevenueView::syncDashboard()
{
    const SalesRange chosen = range();
    const bool hidden = m_defaults.boolValue(kHiddenKey, false);
    const QString display = m_defaults.stringValue(kCurrencyKey, QStringLiteral("USD"));
    const QDateTime now = platform::Clock::currentTime();
    const platform::Calendar calendar = m_service.calendar();

    // The history is loaded on demand and today's sales every minute, so today's page can hold
    // sales the history does not have yet.
    const QList<Sale> merged = SalesLogic::merged(m_service.history(), m_service.sales());
    // No value comes back when the sales can't all be brought to the display currency with the
    // rates at hand. That is the converting state, in which no sum is shown.
    const auto converted = SalesLogic::converted(merged, display, m_rates.rates());
    const bool converting = !converted;
    // Totals, comparisons and the best day stand only on this store's history: today's page alone
    // says nothing of the days before, and a store not read yet has no figures at all.
    const bool read = m_service.historyLoadedAt().has_value();
    // Without figures the total is a dash, the order line and best day are hidden and the chart
    // gets no values.
    const bool figures = read && !converting;
    // Also worked out while converting, on an empty list, because the date labels below still take
    // their places from its buckets.
    const SalesSummary summary
        = SalesLogic::summary(converted.value_or(QList<Sale>()), chosen, now, calendar, m_service.historyFrom());

    for (SalesRangeChip* chip : m_chips)
        chip->setChosen(chip->range() == chosen);

    // The total, shrinking to 0.6 of its size before it is cut.
    m_total->setText(figures ? money(summary.total) : kDash);
    // Starts from 29 pixels on every refresh, so a total that has become shorter grows back. The
    // limit is 224 - 10 = 214 pixels, just inside the 216 that the column's right margin of 8
    // leaves. If nothing fits, the size stays at 17.
    for (int px = 29; px >= 17; --px) {
        m_total->setFont(pixelFont(m_total->font(), px, QFont::DemiBold));
        if (QFontMetrics(m_total->font()).horizontalAdvance(m_total->text()) <= kTotalsWidth - 10)
            break;
    }

    // The change against the previous period.
    m_changeArrow->clear();
    m_changePercent->clear();
    m_changeVs->clear();
    // Hidden as well as emptied, because the arrow has a fixed size and would leave a gap before
    // the text. showChange() brings both back when there is a percentage.
    m_changeArrow->hide();
    m_changePercent->hide();
    // Without this store's history there is nothing to compare with; the status line says why.
    if (read)
        showChange(summary, chosen, converting);
    paintLabel(m_changeVs, faintColor(this));

    // Three orders totalling 60 give "3 orders" and an average of 20, one gives "1 order". The
    // average is added from one order up, which also keeps the division from meeting zero. Hiding
    // amounts masks the average but not the count.
    QString orders = QString::number(summary.orders) + " order" + (summary.orders == 1 ? "" : "s");
    if (summary.orders > 0)
        orders += " \u00b7 " + money(summary.total / summary.orders) + " avg";
    m_orders->setText(figures ? orders : QString());
    m_orders->setVisible(figures);

    // Left out for today's range, where the best day could be no other than today.
    if (figures && summary.bestDay && chosen != SalesRange::Today) {
        m_bestDay->setText("Best day " + platform::DateFormat::format(summary.bestDay->date, "EEE, d MMM", calendar.locale,
                                             calendar.timeZone)
            + " \u00b7 " + money(summary.bestDay->total));
        m_bestDay->show();
    } else {
        m_bestDay->clear();
        m_bestDay->hide();
    }

    // Status: the error, the first load, or how fresh the history is. Figures of an earlier read
    // kept over a failure are dimmed and said to be the last ones read.
    const auto& error = m_service.error();
    // An error alone does not dim anything. The figures are dimmed when a read failed while
    // earlier ones are still on show, and the error text then says so as well.
    const bool outdated = m_service.outdated();
    OutdatedMark::apply(m_figures, outdated);
    OutdatedMark::apply(m_chart, outdated);
    m_error->setVisible(error.has_value());
    m_error->setText(error && outdated ? OutdatedMark::note(*error) : error.value_or(QString()));
    m_loadingLine->setVisible(!error && m_service.historyLoading() && !read);
    paintLabel(m_loadingLine, faintColor(this));
    // Asks for visibility relative to this view. isVisible() would be false for the loading line
    // whenever the view itself is hidden, whatever was set two lines above.
    const bool showFresh = !error && !m_loadingLine->isVisibleTo(this) && m_service.historyLoadedAt();
    m_freshRow->setVisible(showFresh);
    if (showFresh) {
        m_badge->setLetter(displayName(m_service.provider()).left(1));
        // "now" has to be caught, or the line would read "Updated now ago".
        const QString age = ClipLogic::shortAge(*m_service.historyLoadedAt(), now);
        m_freshness->setText(age == "now" ? QStringLiteral("Updated just now") : "Updated " + age + " ago");
        paintLabel(m_freshness, faintColor(this));
    }

    m_chartTitle->setText(chosen == SalesRange::Today ? QStringLiteral("Sales by hour") : QStringLiteral("Daily sales"));
    m_hideButton->setSymbol(hidden ? "eye.slash" : "eye");
    // An empty list is passed instead of skipping the call, so bars of an earlier store or
    // currency are not left standing.
    m_chart->setValues(figures ? summary.buckets : QList<double>());

    // Date labels: the bucket each one stands under.
    const QList<int> positions = SalesLogic::axisPositions(int(summary.buckets.size()));
    const int count = int(summary.buckets.size());
    // Hours are counted from the start of the day in the service's calendar, whose time zone may
    // differ from the system's.
    const QDateTime dayStart = calendar.startOfDay(calendar.dateOf(now));
    // value() gives 0 for a label without a position, so a short list does not run out of bounds.
    for (int i = 0; i < m_axis.size(); ++i) {
        const int p = positions.value(i);
        QDateTime at;
        // Today's buckets are hours: position 6 is 6 * 3600 = 21600 seconds after the start of the
        // day. Otherwise they are days and the last one is today: of 30 buckets, position 29 is 29
        // - 29 = 0 days away and position 0 is 29 days back.
        if (chosen == SalesRange::Today)
            at = dayStart.isValid() ? dayStart.addSecs(qint64(p) * 3600) : now;
        else
            at = now.toTimeZone(calendar.timeZone).addDays(p - (count - 1));
        if (!at.isValid())
            at = now;
        m_axis[i]->setText(platform::DateFormat::format(at, chosen == SalesRange::Today ? "ha" : "d MMM", calendar.locale,
            calendar.timeZone));
        paintLabel(m_axis[i], faintColor(this));
    }
}

// Explains the change or why there is none. Expects the history to have been read and the three
// labels to be cleared, both of which syncDashboard() sees to. The order of the cases matters, as
// each relies on the ones before it being ruled out.
void RevenueView::showChange(const SalesSummary& summary, SalesRange chosen, bool converting)
{
    // Comes first because the summary then rests on an empty list, and its zero totals would read
    // as a period without sales.
    if (converting) {
        m_changeVs->setText(m_rates.failed() ? QStringLiteral("Couldn't load exchange rates")
                                             : QStringLiteral("Converting currencies\u2026"));
    } else if (!summary.previousComplete) {
        // A previous period that is loaded in part has too small a total, which would make the
        // change look better than it was.
        m_changeVs->setText(QStringLiteral("Only part of the sales history loaded"));
    } else if (summary.previousTotal <= 0) {
        // A previous total of zero can't be divided by, and a negative one, after refunds say,
        // would turn the sign of the change round.
        m_changeVs->setText(SalesRanges::noPreviousSales(chosen));
    } else {
        // The previous total is above zero here. 150 after 120 gives 30 / 120 * 100 = 25, a green
        // rise; 90 after 120 gives -25, a red fall.
        const double pct = (summary.total - summary.previousTotal) / summary.previousTotal * 100;
        // When there is no text for the percentage, the whole line stays empty, as syncDashboard()
        // left it.
        if (const auto text = SalesLogic::changeText(pct)) {
            // No change at all counts as a rise and is drawn in green.
            const bool rises = pct >= 0;
            const QColor tone = rises ? kGreen : kRed;
            m_changeArrow->setPixmap(platform::Icons::pixmap(rises ? "arrow.up.right" : "arrow.down.right", 12,
                tone, devicePixelRatioF()));
            m_changePercent->setText(*text);
            paintLabel(m_changePercent, tone);
            m_changeArrow->show();
            m_changePercent->show();
            m_changeVs->setText("vs " + SalesRanges::previousLabel(chosen));
        }
    }
}

void RevenueView::fillStoreMenu()
{
    QMenu* stores = m_storeButton->menu();
    stores->clear();
    // clear() removes the actions but not their groups, which are children of the menu; without
    // this each opening would leave one more behind.
    qDeleteAll(stores->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    stores->addSection(QStringLiteral("Sell through"));
    // Makes the entries exclusive, so one store is ticked at a time.
    auto* storeGroup = new QActionGroup(stores);
    for (RevenueProvider p : RevenueProviders::allCases()) {
        QAction* a = stores->addAction(displayName(p));
        a->setCheckable(true);
        a->setChecked(p == m_service.provider());
        storeGroup->addAction(a);
        // Only the provider changes here. Whether the dashboard or the key form follows is decided
        // in sync() by whether that store has a key.
        connect(a, &QAction::triggered, this, [this, p] { m_service.setProvider(p); });
    }
}

void RevenueView::fillMoreMenu()
{
    QMenu* more = m_moreButton->menu();
    more->clear();
    const QString display = m_defaults.stringValue(kCurrencyKey, QStringLiteral("USD"));
    // The submenu outlives more->clear(), so its own entries and group have to be cleared
    // separately before it is filled again.
    m_currencies->clear();
    qDeleteAll(m_currencies->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    more->addMenu(m_currencies);
    auto* currencyGroup = new QActionGroup(m_currencies);
    const QList<Sale> merged = SalesLogic::merged(m_service.history(), m_service.sales());
    // The choices are drawn from the sales as read, before conversion, together with the known
    // rates and the currency now in use.
    for (const QString& code : SalesLogic::currencyChoices(merged, m_rates.rates(), display)) {
        QAction* a = m_currencies->addAction(code);
        a->setCheckable(true);
        a->setChecked(code == display);
        currencyGroup->addAction(a);
        // The code is captured by value, because the loop's reference is gone by the time the
        // entry is chosen.
        connect(a, &QAction::triggered, this, [this, code] { m_defaults.setString(kCurrencyKey, code); });
    }
    // The setting holds one value for the closed notch, so pinning the revenue replaces whatever
    // was pinned before, and unpinning writes "none" instead of bringing that back.
    const bool pinned = m_defaults.stringValue(kLiveKey, QStringLiteral("none")) == "revenue";
    QAction* pin = more->addAction(pinned ? QStringLiteral("Unpin from notch") : QStringLiteral("Show today's total in the closed notch"));
    connect(pin, &QAction::triggered, this, [this] {
        // Read again when the entry is chosen, so the toggle starts from the setting as it is then
        // and not as it was when the menu opened.
        const bool was = m_defaults.stringValue(kLiveKey, QStringLiteral("none")) == "revenue";
        m_defaults.setString(kLiveKey, was ? QStringLiteral("none") : QStringLiteral("revenue"));
    });
    QAction* disconnect = more->addAction("Disconnect " + displayName(m_service.provider()));
    // Nothing is redrawn here: the face goes back to the key form when the service signals the
    // change and sync() finds no key.
    connect(disconnect, &QAction::triggered, this, [this] { m_service.clearKey(); });
}

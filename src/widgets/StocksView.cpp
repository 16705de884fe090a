/*
 * Builds a search card above a scrolling list and keeps both in step with the service passed in.
 * Typing saves the draft and asks the service to search; the service's changed signal runs sync,
 * which reads its state back and rebuilds the rows. The view stores no quotes or matches itself,
 * so what it shows depends on the service and the field's text. Showing and hiding the view start
 * and stop the service's polling.
 */
#include "widgets/StocksView.h"

#include "app/OutdatedMark.h"
#include "app/RoundedFill.h"
#include "app/UiFont.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "widgets/BusySpinner.h"
#include "widgets/InfoStyle.h"
#include "widgets/StockRows.h"
#include "widgets/StocksService.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The constructor reads this key; the typing handler and setDraft write it, so the text outlives
// the view.
const QString kDraftKey = QStringLiteral("stock_draft");

QWidget* divider(QWidget* parent)
{
    auto* line = new RoundedFill(InfoStyle::white(0.08), 0.0, parent);
    line->setFixedHeight(1);
    return line;
}

} // namespace

StocksView::StocksView(StocksService& service, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
    , m_defaults(defaults)
{
    setToolTip(QStringLiteral("Prices from Yahoo Finance, delayed. Not financial advice."));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* inputCard = new RoundedFill(InfoStyle::white(0.07), 12.0, this);
    inputCard->setFixedHeight(36);
    auto* input = new QHBoxLayout(inputCard);
    input->setContentsMargins(12, 0, 12, 0);
    input->setSpacing(8);
    input->addWidget(InfoStyle::glyph(QStringLiteral("magnifyingglass"), 11, InfoStyle::white(0.5), inputCard));
    m_field = new QLineEdit(inputCard);
    m_field->setObjectName("stockField");
    m_field->setFrame(false);
    m_field->setFont(UiFont::font(13));
    m_field->setPlaceholderText(QStringLiteral("Company or symbol (Apple, NPN.JO, SAP.DE)"));
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, Qt::white);
    fieldPalette.setColor(QPalette::PlaceholderText, InfoStyle::textWhite(0.6));
    m_field->setPalette(fieldPalette);
    input->addWidget(m_field, 1);
    m_spinner = new BusySpinner(12, inputCard);
    m_spinner->hide();
    input->addWidget(m_spinner);
    m_add = new QToolButton(inputCard);
    m_add->setObjectName("addSymbol");
    m_add->setAutoRaise(true);
    m_add->setIcon(platform::Icons::icon(QStringLiteral("plus.circle.fill"), InfoStyle::white(0.8)));
    m_add->setIconSize(QSize(16, 16));
    m_add->setAccessibleName(QStringLiteral("Add symbol"));
    m_add->setCursor(Qt::PointingHandCursor);
    input->addWidget(m_add);
    column->addWidget(inputCard);

    m_searchError = InfoStyle::label(QString(), 11, QFont::Normal, InfoStyle::textWhite(0.6), this);
    m_searchError->setObjectName("searchError");
    m_searchError->setWordWrap(true);
    m_searchError->hide();
    column->addWidget(m_searchError);

    m_hint = InfoStyle::label(QStringLiteral("Add a symbol to start a watchlist."), 11, QFont::Normal,
        InfoStyle::textWhite(0.5), this);
    m_hint->setObjectName("hint");
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setMinimumHeight(70);
    column->addWidget(m_hint);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list widget follow the viewport's width, so rows fill it instead of staying at
    // their preferred size.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroll);
    m_list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    m_field->setText(m_defaults.stringValue(kDraftKey, QString()));
    // textEdited fires for the user's typing but not for setText, so restoring the draft above
    // starts no search, and setDraft has to save and search by itself.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_defaults.setString(kDraftKey, text);
        m_service.search(text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, &StocksView::submit);
    connect(m_add, &QToolButton::clicked, this, &StocksView::submit);
    connect(&m_service, &StocksService::changed, this, &StocksView::sync);
    // Fills the rows and sets the visibility of hint, error and spinner from the service's present
    // state, without waiting for its first signal.
    sync();
}

void StocksView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when the window is restored
    // after being minimised. They are skipped here and in hideEvent alike, so polling follows only
    // shows and hides made by the application.
    if (event->spontaneous())
        return;
    m_service.start();
    // A draft restored by the constructor has not been searched yet, so its results are asked for
    // once the view appears.
    const QString draft = m_field->text();
    if (!draft.isEmpty())
        m_service.search(draft);
}

void StocksView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_service.stop();
}

// Replaces the text from code and does what the typing handler would have done. The field is set
// first, so that if the search call leads to a sync, that sync already compares the results with
// the new text.
void StocksView::setDraft(const QString& text)
{
    m_field->setText(text);
    m_defaults.setString(kDraftKey, text);
    m_service.search(text);
}

// Runs on Return and on the plus button. The field is emptied even when pick yields no ticker, in
// which case nothing is added.
void StocksView::submit()
{
    // Only results of the text typed now can stand for it.
    const bool current = m_service.matchesQuery() == m_field->text().trimmed();
    // With stale matches pick gets an empty list: if the field says "apple" but the matches answer
    // "app", none of them can be chosen.
    if (const auto ticker = StockLogic::pick(m_field->text(), current ? m_service.matches() : QList<StockLogic::Match>()))
        m_service.add(*ticker);
    setDraft(QString());
}

void StocksView::addFromResult(const QString& symbol)
{
    m_service.add(symbol);
    setDraft(QString());
}

// Recreates the rows from the service's state on each change instead of updating them in place, so
// no row has to track later changes. Anything that must survive a change belongs in the service or
// the field, not in a row.
void StocksView::sync()
{
    m_spinner->setVisible(m_service.searching());
    const QString typed = m_field->text().trimmed();
    // Blank text brings the watch list back even if the service still holds matches.
    const bool showResults = !typed.isEmpty() && !m_service.matches().isEmpty();
    // The hint needs both an empty watch list and no results on show, so it never stands above
    // rows.
    m_hint->setVisible(!showResults && m_service.symbols().isEmpty());
    m_searchError->setText(m_service.searchError().value_or(QString()));
    m_searchError->setVisible(!typed.isEmpty() && m_service.searchError().has_value());
    // Applied on each sync with either value, so the mark is also taken off once the matches
    // answer the typed text or the watch list returns.
    OutdatedMark::apply(m_list, showResults && m_service.matchesQuery() != typed);

    InfoStyle::clearLayout(m_rows);
    bool first = true;
    // Puts a divider before each row except the first, so three rows get two dividers and none
    // trails at the end.
    auto append = [&](QWidget* row) {
        if (!first)
            m_rows->addWidget(divider(m_list));
        first = false;
        m_rows->addWidget(row);
    };
    if (showResults) {
        for (const StockLogic::Match& match : m_service.matches()) {
            auto* row = new ResultRow(match, m_service.symbols().contains(match.symbol), m_list);
            // The symbol is captured by copy because the match belongs to the service's list,
            // which a later search can replace while the row still exists.
            connect(row, &QAbstractButton::clicked, this, [this, symbol = match.symbol] { addFromResult(symbol); });
            append(row);
        }
    } else {
        for (const QString& ticker : m_service.symbols()) {
            // A listed ticker may have no quote yet; the row then gets an empty optional, together
            // with the failed and unknown flags.
            const auto it = m_service.quotes().constFind(ticker);
            const std::optional<StockQuote> quote = it == m_service.quotes().constEnd() ? std::nullopt : std::optional(*it);
            auto* row = new WatchRow(ticker, quote, m_service.failed().contains(ticker),
                m_service.unknown().contains(ticker), m_list);
            connect(row, &WatchRow::removeRequested, this, [this](const QString& t) { m_service.remove(t); });
            append(row);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_rows->addStretch(1);
}

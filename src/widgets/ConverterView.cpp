/*
 * Shows a unit converter whose state lives mostly in the settings rather than in the widgets.
 * Typing, picking, swapping and choosing a chip write settings; the settings' change signal then
 * runs sync, which reads everything back and updates the chips, input, pickers, result and footer.
 * The rates service's signal leads to the same sync. The custom-painted widgets hold just what
 * sync last gave them, while the copied mark is kept in the view itself and cleared by a timer.
 */
#include "widgets/ConverterView.h"

#include "app/DecimalText.h"
#include "app/OutdatedMark.h"
#include "app/PaintHelpers.h"
#include "app/RoundedFill.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "widgets/RatesService.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

using PaintHelpers::pixelFont;
using PaintHelpers::white;

namespace {

const QString kCategoryKey = QStringLiteral("conv_category");
const QString kFromKey = QStringLiteral("conv_from");
const QString kToKey = QStringLiteral("conv_to");
const QString kInputKey = QStringLiteral("conv_input");
const QString kMoney = QStringLiteral("Money");
const QString kDash = QStringLiteral("\u2014");
// How long "Copied" stands in for the result before the timer in copyResult brings the number
// back.
constexpr int kCopiedMs = 1200;
constexpr int kCardHeight = 92;
constexpr int kResultFontSize = 26;

QFont resultFont(const QFont& base, int size)
{
    QFont f = pixelFont(base, size, QFont::Light);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace

// One category: its name on a capsule while chosen.
class ConverterView::Chip : public QAbstractButton {
public:
    Chip(const QString& id, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(id);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The width is measured with the same font paintEvent uses, so the two must change
        // together; the added 24 leaves 12 pixels on either side of the centred name.
        const QFontMetrics metrics(pixelFont(font(), 11, QFont::DemiBold));
        setFixedSize(metrics.horizontalAdvance(id) + 24, 24);
    }
    // Set by sync, which must also call update, since a plain field triggers no repaint.
    bool chosen = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(white(0.18));
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        painter.setFont(pixelFont(font(), 11, QFont::DemiBold));
        painter.setPen(chosen ? white(1) : white(0.55));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The result on one line, shrinking to half its size at most before it is cut.
class ConverterView::ResultButton : public QAbstractButton {
public:
    explicit ResultButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Click to copy"));
        setMinimumHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // True while the button says "Copied"; sync sets it along with the text.
    bool dimmed = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        int size = kResultFontSize;
        QFont f = resultFont(font(), size);
        // Tries one pixel less at a time, from 26 down to 13, and stops at the first size that
        // fits. At 13 the loop ends even if the text is still too wide, and elidedText below cuts
        // it; a text that fits passes through elidedText unchanged.
        while (size > kResultFontSize / 2 && QFontMetrics(f).horizontalAdvance(text()) > width()) {
            --size;
            f = resultFont(font(), size);
        }
        painter.setFont(f);
        painter.setPen(dimmed ? white(0.5) : white(0.75));
        painter.drawText(rect(), Qt::AlignCenter,
            QFontMetrics(f).elidedText(text(), Qt::ElideRight, width()));
    }
    // The width is just a starting point because the policy expands sideways; the height of 36 is
    // binding because the policy is fixed vertically.
    QSize sizeHint() const override { return { 120, 36 }; }
};

// "Rates updated … · " and the source's name as a link, or the loading and failure lines.
class ConverterView::Footer : public QWidget {
public:
    explicit Footer(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(14);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // An empty link turns the clickable part off, whatever the URL is, because linkRect is then
    // empty.
    void set(const QString& text, const QString& link, const QUrl& url)
    {
        m_text = text;
        m_link = link;
        m_url = url;
        update();
    }
    // Painting, the hover cursor and the click all use this one rectangle, so the visible link and
    // its active area stay together. It starts where the plain text's measured width ends: a text
    // 90 wide and a link 40 wide give x from 90 to 130. Without a link the rectangle is null and
    // contains no point.
    QRect linkRect() const
    {
        if (m_link.isEmpty())
            return {};
        const QFontMetrics metrics(textFont());
        const int x = metrics.horizontalAdvance(m_text);
        return { x, 0, metrics.horizontalAdvance(m_link), height() };
    }
    const QString& text() const { return m_text; }
    const QString& link() const { return m_link; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(textFont());
        painter.setPen(white(0.4));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        if (!m_link.isEmpty()) {
            painter.setPen(white(0.55));
            painter.drawText(linkRect(), Qt::AlignLeft | Qt::AlignVCenter, m_link);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Runs on plain hovering only because the view's constructor turns mouse tracking on;
        // otherwise Qt sends move events just while a button is held.
        setCursor(linkRect().contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && linkRect().contains(event->position().toPoint()))
            QDesktopServices::openUrl(m_url);
    }

private:
    QFont textFont() const { return pixelFont(font(), 10); }

    QString m_text;
    QString m_link;
    QUrl m_url;
};

namespace {

// The swap glyph, white at half strength.
class SwapButton : public QAbstractButton {
public:
    explicit SwapButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The button has no text, so assistive tools need this name to announce it.
        setAccessibleName(QStringLiteral("Swap units"));
        setToolTip(QStringLiteral("Swap units"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres a 13 pixel glyph: in the fixed 22 pixel square it starts at 11 - 6.5 = 4.5 on
        // both axes.
        const QRectF glyph(QPointF(width() / 2.0 - 6.5, height() / 2.0 - 6.5), QSizeF(13, 13));
        platform::Icons::paint(painter, glyph, QStringLiteral("arrow.left.arrow.right"), white(isDown() ? 0.3 : 0.5));
    }
};

// The pop-up unit picker drawn in the panel's colours: the unit on a soft capsule and a chevron.
class UnitPicker : public QComboBox {
public:
    explicit UnitPicker(QWidget* parent)
        : QComboBox(parent)
    {
        setFixedSize(84, 22);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(underMouse() ? 0.14 : 0.09));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setFont(pixelFont(font(), 12, QFont::Medium));
        painter.setPen(white(0.85));
        // Keeps the name clear of the chevron. With the fixed width of 84 the text gets 8 to 66,
        // while the chevron is centred on 84 - 11 = 73 and reaches from 70 to 76.
        painter.drawText(rect().adjusted(8, 0, -18, 0), Qt::AlignCenter, currentText());
        QPainterPath chevron;
        const QPointF c(width() - 11, height() / 2.0);
        chevron.moveTo(c + QPointF(-3, -1.5));
        chevron.lineTo(c + QPointF(0, 1.5));
        chevron.lineTo(c + QPointF(3, -1.5));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(white(0.5), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
    }
};

// The rounded card behind the input and the result.
QWidget* card(QWidget* parent)
{
    // Both cards take the same fixed height, so the input and the result line up across the swap
    // button.
    auto* card = new RoundedFill(white(0.06), 16, parent);
    card->setFixedHeight(kCardHeight);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return card;
}

QComboBox* makePicker(QWidget* parent)
{
    return new UnitPicker(parent);
}

} // namespace

// Builds the widgets, then connects them, and calls sync last because it touches the chips, both
// pickers, the result and the footer, which must all exist by then. The rates and settings are
// held by reference and must outlive the view. No rates are requested here; that waits for
// showEvent or select.
ConverterView::ConverterView(RatesService& rates, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_rates(rates)
    , m_defaults(defaults)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The chips sit in a capsule of white at 7 %.
    auto* strip = new RoundedFill(white(0.07), std::nullopt, this);
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(2, 2, 2, 2);
    chips->setSpacing(0);
    for (const UnitCategory& category : UnitCatalog::all()) {
        auto* chip = new Chip(category.id, strip);
        // The id is copied into the lambda, so the click does not depend on the loop's reference
        // still being valid.
        connect(chip, &QAbstractButton::clicked, this, [this, id = category.id] { select(id); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    column->addWidget(strip, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto* inputCard = card(this);
    auto* inputColumn = new QVBoxLayout(inputCard);
    inputColumn->setContentsMargins(10, 8, 10, 8);
    inputColumn->setSpacing(8);
    m_input = new QLineEdit(inputCard);
    m_input->setFrame(false);
    m_input->setAlignment(Qt::AlignCenter);
    m_input->setPlaceholderText(QStringLiteral("0"));
    m_input->setFont(resultFont(font(), kResultFontSize));
    QPalette inputPalette = m_input->palette();
    // A transparent base lets the rounded card show through the field.
    inputPalette.setColor(QPalette::Base, Qt::transparent);
    m_input->setPalette(inputPalette);
    inputColumn->addWidget(m_input);
    m_fromPicker = makePicker(inputCard);
    inputColumn->addWidget(m_fromPicker, 0, Qt::AlignHCenter);
    row->addWidget(inputCard, 1);

    m_swap = new SwapButton(this);
    row->addWidget(m_swap);

    auto* resultCard = card(this);
    auto* resultColumn = new QVBoxLayout(resultCard);
    resultColumn->setContentsMargins(10, 8, 10, 8);
    resultColumn->setSpacing(8);
    m_result = new ResultButton(resultCard);
    resultColumn->addWidget(m_result);
    m_toPicker = makePicker(resultCard);
    resultColumn->addWidget(m_toPicker, 0, Qt::AlignHCenter);
    row->addWidget(resultCard, 1);
    column->addLayout(row);

    m_footer = new Footer(this);
    // Needed for the footer's hover cursor, which must follow the mouse with no button pressed.
    m_footer->setMouseTracking(true);
    column->addWidget(m_footer);
    column->addStretch(1);

    m_input->setText(input());
    // textEdited reports the user's edits but not setText, so when sync writes the field the text
    // is not stored again and no loop arises.
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString& text) { m_defaults.setString(kInputKey, text); });
    // activated fires on a user's choice and not on setCurrentIndex, so fillPicker can move the
    // selection without overwriting the stored unit. This matters when the picker shows a fallback
    // for a stored id that is not on offer.
    connect(m_fromPicker, &QComboBox::activated, this,
        [this](int index) { m_defaults.setString(kFromKey, m_fromPicker->itemText(index)); });
    connect(m_toPicker, &QComboBox::activated, this,
        [this](int index) { m_defaults.setString(kToKey, m_toPicker->itemText(index)); });
    connect(m_swap, &QAbstractButton::clicked, this, &ConverterView::swapUnits);
    connect(m_result, &QAbstractButton::clicked, this, &ConverterView::copyResult);
    connect(&m_rates, &RatesService::changed, this, &ConverterView::sync);
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        // The prefix covers the four keys this view uses, so changes to unrelated settings cause
        // no redraw.
        if (key.startsWith(QLatin1String("conv_")))
            sync();
    });
    sync();
}

QString ConverterView::format(double value, const QLocale& locale)
{
    // The number of digits depends on the size without the sign: -1500 has magnitude 1500 and gets
    // at most two fraction digits, just as 1500 does.
    const double magnitude = std::abs(value);
    const int digits = magnitude >= 1000 ? 2 : magnitude >= 1 ? 4 : 6;
    const QString text = platform::DateFormat::formatNumber(value, locale.name(), 0, digits);
    // If the formatter yields nothing, the shortest text that reads back as the same double is
    // used, so a finite result is not shown as blank.
    return text.isEmpty() ? QString::number(value, 'g', QLocale::FloatingPointShortest) : text;
}

QString ConverterView::categoryID() const
{
    return m_defaults.stringValue(kCategoryKey, kMoney);
}

QString ConverterView::fromID() const
{
    return m_defaults.stringValue(kFromKey, QStringLiteral("USD"));
}

QString ConverterView::toID() const
{
    return m_defaults.stringValue(kToKey, QStringLiteral("EUR"));
}

QString ConverterView::input() const
{
    return m_defaults.stringValue(kInputKey, QStringLiteral("100"));
}

// Money takes its units from the rates service at each call, so the list can change between calls;
// callers that need agreement should fetch it once, as result and sync do. A stored category that
// matches nothing uses the first catalogue entry's units, although categoryID still returns the
// stored id and no chip is marked. The catalogue must not be empty.
QList<UnitDef> ConverterView::units() const
{
    const QString id = categoryID();
    if (id == kMoney)
        return withChosen(m_rates.currencies());
    for (const UnitCategory& category : UnitCatalog::all()) {
        if (category.id == id)
            return category.units;
    }
    return UnitCatalog::all().first().units;
}

QList<UnitDef> ConverterView::withChosen(QList<UnitDef> currencies) const
{
    // A chosen currency the table has no rate for stays chosen, converting to nothing, rather than
    // giving way to another currency: "5 USD" must never read as a sum in euros.
    const auto unknown = [](double) { return std::numeric_limits<double>::quiet_NaN(); };
    // The binary search needs the currencies sorted by id, and inserting at the position found
    // keeps them sorted for the second code. With EUR and USD in the list, a missing CHF goes in
    // before EUR. If both codes are the same missing one, the second pass finds the entry the
    // first added, so there is no duplicate. Before a table has loaded, the list holds just the
    // chosen codes.
    for (const QString& code : { fromID(), toID() }) {
        const auto at = std::lower_bound(currencies.begin(), currencies.end(), code,
            [](const UnitDef& unit, const QString& id) { return unit.id < id; });
        if (!code.isEmpty() && (at == currencies.end() || at->id != code))
            currencies.insert(at, { code, code, unknown, unknown });
    }
    return currencies;
}

namespace {

// An unknown id gives the first unit and an empty list gives none, so callers need to handle none
// only for an empty list.
std::optional<UnitDef> pick(const QList<UnitDef>& units, const QString& id)
{
    if (units.isEmpty())
        return std::nullopt;
    const auto it = std::find_if(units.begin(), units.end(), [&](const UnitDef& u) { return u.id == id; });
    return it != units.end() ? *it : units.first();
}

} // namespace

std::optional<UnitDef> ConverterView::from() const
{
    return pick(units(), fromID());
}

std::optional<UnitDef> ConverterView::to() const
{
    return pick(units(), toID());
}

std::optional<double> ConverterView::result() const
{
    // Commas only group digits, in every locale; the point is always the decimal mark.
    QString text = input();
    // Must come before the number is read: "1,234.5" becomes "1234.5".
    text.remove(',');
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    const auto value = DecimalText::read(text);
    // One list serves both picks, so the two units come from the same state of the rates.
    const QList<UnitDef> list = units();
    const auto a = pick(list, fromID());
    const auto b = pick(list, toID());
    if (!value || !a || !b)
        return std::nullopt;
    const double converted = UnitCatalog::convert(*value, *a, *b);
    // Stops the NaN that a currency without a rate converts to, as well as an overflow to
    // infinity; resultText then shows a dash.
    if (!std::isfinite(converted))
        return std::nullopt;
    return converted;
}

QString ConverterView::resultText() const
{
    // The copied mark wins over the value, so the result button's text is not a reliable source
    // for the number; copyResult works it out again instead.
    if (m_copied)
        return QStringLiteral("Copied");
    const auto value = result();
    return value ? format(*value) : kDash;
}

bool ConverterView::ratesOutdated() const
{
    // A failed load alone is not enough: without an earlier table there is nothing that could be
    // out of date, and footerText reports a plain failure instead.
    return categoryID() == kMoney && m_rates.failed() && m_rates.updated().has_value();
}

// The cases are ordered from worst to best: failed with no table, failed with an older table,
// loaded, still loading. The two middle ones end in a dot and a space because the source's name is
// drawn right after them as a link.
QString ConverterView::footerText() const
{
    if (categoryID() != kMoney)
        return {};
    if (m_rates.failed() && !m_rates.updated())
        return QStringLiteral("Couldn't load rates. Check your connection.");
    if (ratesOutdated())
        return OutdatedMark::note(QStringLiteral("Couldn't load rates")) + QStringLiteral(" \u00b7 ");
    if (const auto updated = m_rates.updatedText(platform::Clock::currentTime()))
        return QStringLiteral("Rates %1 \u00b7 ").arg(*updated);
    return QStringLiteral("Loading rates\u2026");
}

// The link depends on having a table, not on the last load having worked, so the source is still
// named when older rates stay in use.
bool ConverterView::footerHasLink() const
{
    return categoryID() == kMoney && m_rates.updated().has_value();
}

// Defined here because the header only declares ResultButton; turning it into its base class needs
// the full definition above.
QAbstractButton* ConverterView::resultButton() const
{
    return m_result;
}

QWidget* ConverterView::footer() const
{
    return m_footer;
}

// Chips are matched by their text, which is also the category id, so translating the label alone
// would break this lookup and the marking in sync. Gives null for an id without a chip.
QAbstractButton* ConverterView::chip(const QString& categoryID) const
{
    for (Chip* c : m_chips) {
        if (c->text() == categoryID)
            return c;
    }
    return nullptr;
}

// Nothing is redrawn here; the view follows through the settings' change signal. The units are
// replaced even when the category stays the same, so clicking the chosen chip resets the pair to
// its defaults.
void ConverterView::select(const QString& id)
{
    const auto [from, to] = UnitCatalog::defaults(id);
    m_defaults.setString(kCategoryKey, id);
    m_defaults.setString(kFromKey, from);
    m_defaults.setString(kToKey, to);
    if (id == kMoney)
        m_rates.ensureFresh();
}

void ConverterView::swapUnits()
{
    // Both ids are read before either is written. Reading the second one later would turn USD and
    // EUR into EUR and EUR, as the first write has already replaced USD.
    const QString from = fromID();
    const QString to = toID();
    m_defaults.setString(kFromKey, to);
    m_defaults.setString(kToKey, from);
}

// The number is worked out afresh and not taken from the button, so a click while "Copied" is
// showing still copies the value. It goes through the same format call as the shown result, so
// both have the same digits and grouping.
void ConverterView::copyResult()
{
    const auto value = result();
    if (!value)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(format(*value));
    m_copied = true;
    sync();
    // Each copy clears the mark on its own schedule, as the user saw it appear.
    QTimer::singleShot(kCopiedMs, this, [this] {
        // The view is the timer's context object, so Qt drops the call if the view is destroyed
        // first. After copies at 0 and 800 ms the mark goes at 1200, and the second timer at 2000
        // finds it already cleared.
        m_copied = false;
        sync();
    });
}

// Asks for rates when the view comes into sight and Money is chosen. The sync afterwards is needed
// even if no setting or rate changed, because the footer's age text depends on the current time.
void ConverterView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (categoryID() == kMoney)
        m_rates.ensureFresh();
    sync();
}

void ConverterView::fillPicker(QComboBox* picker, const QList<UnitDef>& units, const std::optional<UnitDef>& chosen)
{
    QStringList ids;
    for (const UnitDef& u : units)
        ids << u.id;
    QStringList current;
    for (int i = 0; i < picker->count(); ++i)
        current << picker->itemText(i);
    // The items are rebuilt only when the ids differ, so an ordinary sync, such as one per typed
    // character, leaves the list alone.
    if (current != ids) {
        picker->clear();
        picker->addItems(ids);
    }
    // The chosen unit comes from the same list as the ids, so its index is found; with no unit the
    // index -1 leaves the picker blank.
    picker->setCurrentIndex(chosen ? int(ids.indexOf(chosen->id)) : -1);
}

// Brings every part of the view in line with the settings and the rates. It writes no settings
// itself, so it can run from their change signal without setting off another round.
void ConverterView::sync()
{
    const QString category = categoryID();
    for (Chip* c : m_chips) {
        c->chosen = c->text() == category;
        c->update();
    }
    // setText moves the cursor to the end, so calling it when nothing differs would disturb
    // someone typing in the middle of a number.
    if (m_input->text() != input())
        m_input->setText(input());
    const QList<UnitDef> list = units();
    fillPicker(m_fromPicker, list, pick(list, fromID()));
    fillPicker(m_toPicker, list, pick(list, toID()));
    m_result->setText(resultText());
    m_result->dimmed = m_copied;
    m_result->update();
    // A result worked out with rates a failed load left in place is the last one read.
    OutdatedMark::apply(m_result, ratesOutdated() && !m_copied);
    m_footer->setVisible(category == kMoney);
    // The empty string passed without a table is what switches the footer's link off.
    m_footer->set(footerText(), footerHasLink() ? m_rates.source() : QString(), RatesService::site(m_rates.source()));
    // While the footer's text reports the failed load, the tooltip carries the time of the older
    // table still in use.
    m_footer->setToolTip(ratesOutdated() ? m_rates.updatedText(platform::Clock::currentTime()).value_or(QString()) : QString());
}

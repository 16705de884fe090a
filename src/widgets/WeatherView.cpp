/*
 * Shows one of three stacked pages: the report, a prompt for location access or a line of status
 * text. The constructor builds them once; sync() then picks the page and rewrites its contents
 * whenever the view model or a weather setting changes. The unit and range buttons only write a
 * setting, and the display follows when that change is signalled. Hour items and day rows are the
 * exception to this reuse: they are rebuilt on each pass that has a report. Settings are read anew
 * each time, so no copy can fall behind.
 */
#include "widgets/WeatherView.h"

#include "app/OutdatedMark.h"
#include "app/RoundedFill.h"
#include "app/UiFont.h"
#include "app/WheelScroll.h"
#include "platform/Defaults.h"
#include "widgets/CapsuleTextButton.h"
#include "widgets/InfoStyle.h"
#include "widgets/WeatherViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The units setting holds "c" or "f" once the button was used and reads as "auto" before that; the
// range holds "hourly" or "week" and reads as "hourly" when unset.
const QString kUnitsKey = QStringLiteral("weather_units");
const QString kRangeKey = QStringLiteral("weather_range");
const QColor kCyan(90, 200, 250);

// A day's temperature range on the week's scale: a faint track and a cyan-to-orange capsule.
class RangeBar : public QWidget {
public:
    // start and end are fractions of the width from 0 to 1, as barRanges() gives them. They stay
    // fixed for the life of the bar, since fillWeek() builds new bars for new data.
    RangeBar(double start, double end, QWidget* parent)
        : QWidget(parent)
        , m_start(start)
        , m_end(end)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double w = width();
        const double r = height() / 2.0;
        p.setBrush(InfoStyle::white(0.12));
        p.drawRoundedRect(QRectF(rect()), r, r);
        // At least 6 px wide, so a day with nearly equal extremes stays visible: on a width of 100
        // px, 0.50 to 0.52 would be 2 px and is drawn as 6.
        const QRectF fill(m_start * w, 0, std::max((m_end - m_start) * w, 6.0), height());
        // The gradient spans the fill and not the track, so each bar runs from cyan to orange
        // whatever its temperatures are.
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        gradient.setColorAt(0, kCyan);
        gradient.setColorAt(1, QColor(255, 149, 0));
        p.setBrush(gradient);
        p.drawRoundedRect(fill, r, r);
    }

private:
    double m_start;
    double m_end;
};

// A width of 0 leaves the label at its natural size, as the hour items want it; the day rows pass
// real widths to line up their columns.
QLabel* fixedLabel(const QString& text, double px, QFont::Weight weight, const QColor& color, int width,
    Qt::Alignment align, QWidget* parent)
{
    QLabel* l = InfoStyle::label(text, px, weight, color, parent);
    if (width > 0)
        l->setFixedWidth(width);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

} // namespace

WeatherView::WeatherView(WeatherViewModel& model, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_defaults(defaults)
{
    m_pages = new QStackedLayout(this);
    m_reportPage = new QWidget(this);
    buildReportPage(m_reportPage);
    m_pages->addWidget(m_reportPage);
    m_promptPage = new QWidget(this);
    buildPromptPage(m_promptPage);
    m_pages->addWidget(m_promptPage);
    auto* statusPage = new QWidget(this);
    auto* statusColumn = new QVBoxLayout(statusPage);
    m_status = InfoStyle::label(QString(), 12, QFont::Normal, InfoStyle::textWhite(0.55), statusPage);
    m_status->setObjectName("status");
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setMinimumHeight(150);
    statusColumn->addWidget(m_status);
    // Has to be the third page added, because sync() reaches it by index 2; the other two are
    // selected by pointer.
    m_pages->addWidget(statusPage);

    connect(&m_model, &WeatherViewModel::changed, this, &WeatherView::sync);
    // The signal names the key that changed, and other tools' settings are no reason to rebuild
    // the forecast. The view's own unit and range buttons take effect through this connection too.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kUnitsKey || key == kRangeKey)
            sync();
    });
    // Fills the view before it is first shown. It has to come last, as sync() writes to widgets
    // from all three pages.
    sync();
}

void WeatherView::buildReportPage(QWidget* page)
{
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* current = new QWidget(page);
    current->setFixedWidth(236);
    auto* currentColumn = new QVBoxLayout(current);
    currentColumn->setContentsMargins(0, 0, 0, 0);
    currentColumn->setSpacing(8);
    auto* badge = new RoundedFill(InfoStyle::white(0.1), std::nullopt, current);
    badge->setFixedHeight(24);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(10, 0, 10, 0);
    badgeRow->setSpacing(5);
    badgeRow->addWidget(InfoStyle::glyph(QStringLiteral("location.fill"), 9, Qt::white, badge));
    badgeRow->addWidget(InfoStyle::label(QStringLiteral("My Location"), 11, QFont::DemiBold, Qt::white, badge));
    currentColumn->addWidget(badge, 0, Qt::AlignLeft);
    m_place = InfoStyle::label(QString(), 13, QFont::DemiBold, Qt::white, current);
    m_place->setObjectName("place");
    currentColumn->addWidget(m_place);

    // The readings, dimmed together when they are the last ones read.
    m_readings = new QWidget(current);
    m_readings->setObjectName("readings");
    auto* readingsColumn = new QVBoxLayout(m_readings);
    readingsColumn->setContentsMargins(0, 0, 0, 0);
    readingsColumn->setSpacing(8);
    auto* conditions = new QHBoxLayout();
    conditions->setSpacing(10);
    m_symbol = new QLabel(m_readings);
    m_symbol->setObjectName("symbol");
    conditions->addWidget(m_symbol);
    auto* reading = new QVBoxLayout();
    reading->setSpacing(0);
    m_temperature = InfoStyle::label(QString(), 34, QFont::Light, Qt::white, m_readings);
    m_temperature->setObjectName("temperature");
    reading->addWidget(m_temperature);
    m_description = InfoStyle::label(QString(), 12, QFont::Normal, InfoStyle::textWhite(0.7), m_readings);
    m_description->setObjectName("description");
    reading->addWidget(m_description);
    conditions->addLayout(reading);
    conditions->addStretch(1);
    readingsColumn->addLayout(conditions);

    auto* stats = new QHBoxLayout();
    stats->setSpacing(14);
    // The order of the captions fixes the indexes sync() writes to: 0 feels, 1 humidity, 2 wind, 3
    // rain. A caption inserted in the middle would shift the values behind it.
    for (const char* caption : { "Feels", "Humidity", "Wind", "Rain" }) {
        auto* stat = new QVBoxLayout();
        stat->setSpacing(1);
        stat->addWidget(InfoStyle::label(QString::fromLatin1(caption), 9.5, QFont::Normal, InfoStyle::textWhite(0.45), m_readings));
        QLabel* value = InfoStyle::label(QString(), 12, QFont::DemiBold, Qt::white, m_readings);
        value->setObjectName(QString::fromLatin1(caption).toLower());
        stat->addWidget(value);
        m_stats << value;
        stats->addLayout(stat);
    }
    stats->addStretch(1);
    readingsColumn->addLayout(stats);
    currentColumn->addWidget(m_readings);
    // The text is set once, and sync() only shows or hides the label. It sits outside m_readings,
    // so it isn't dimmed along with the old figures it explains.
    m_outdatedNote = InfoStyle::label(OutdatedMark::note(WeatherViewModel::failureText()), 10, QFont::Normal,
        InfoStyle::textWhite(0.6), current);
    m_outdatedNote->setObjectName("outdatedNote");
    m_outdatedNote->setWordWrap(true);
    m_outdatedNote->hide();
    currentColumn->addWidget(m_outdatedNote);
    currentColumn->addStretch(1);
    row->addWidget(current, 0, Qt::AlignTop);

    auto* ruleBox = new QVBoxLayout();
    ruleBox->setContentsMargins(0, 2, 0, 2);
    auto* rule = new RoundedFill(InfoStyle::white(0.1), 0.0, page);
    rule->setFixedWidth(1);
    ruleBox->addWidget(rule);
    row->addLayout(ruleBox);

    auto* forecast = new QWidget(page);
    auto* forecastColumn = new QVBoxLayout(forecast);
    forecastColumn->setContentsMargins(14, 0, 0, 0);
    forecastColumn->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setSpacing(0);
    const QFont captionFont = UiFont::font(11, QFont::DemiBold);
    m_hourly = new CapsuleTextButton(QStringLiteral("Hourly"), 22, 10, captionFont, forecast);
    m_hourly->setObjectName("hourly");
    m_week = new CapsuleTextButton(QStringLiteral("7-Day"), 22, 10, captionFont, forecast);
    m_week->setObjectName("week");
    m_unit = new CapsuleTextButton(QStringLiteral("°C"), 22, 10, captionFont, forecast);
    m_unit->setObjectName("unit");
    m_unit->setToolTip(QStringLiteral("Switch °C / °F"));
    m_unit->setAccessibleName(QStringLiteral("Switch °C / °F"));
    // Set once, since this button has no selected state; sync() changes only its text, whereas the
    // two range buttons are recoloured on each pass.
    m_unit->setColors(InfoStyle::white(0.14), Qt::white);
    header->addWidget(m_hourly);
    header->addWidget(m_week);
    header->addStretch(1);
    header->addWidget(m_unit);
    forecastColumn->addLayout(header);
    connect(m_hourly, &QAbstractButton::clicked, this, [this] { m_defaults.setString(kRangeKey, QStringLiteral("hourly")); });
    connect(m_week, &QAbstractButton::clicked, this, [this] { m_defaults.setString(kRangeKey, QStringLiteral("week")); });
    // Toggles from the units in effect, not from the stored text: while the setting is still
    // "auto" and the locale is not metric, the first click stores "c".
    connect(m_unit, &QAbstractButton::clicked, this,
        [this] { m_defaults.setString(kUnitsKey, imperial() ? QStringLiteral("c") : QStringLiteral("f")); });

    m_hoursArea = new QScrollArea(forecast);
    m_hoursArea->setObjectName("hours");
    m_hoursArea->setFrameShape(QFrame::NoFrame);
    // With both scroll bars off, the strip relies on wheelScrollsHorizontally() below to bring the
    // later hours into view.
    m_hoursArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hoursArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content follow its layout as items come and go; otherwise it would keep the size it
    // got here, while still empty.
    m_hoursArea->setWidgetResizable(true);
    m_hoursArea->viewport()->setAutoFillBackground(false);
    auto* hoursContent = new QWidget(m_hoursArea);
    hoursContent->setAutoFillBackground(false);
    m_hours = new QHBoxLayout(hoursContent);
    m_hours->setContentsMargins(0, 14, 0, 0);
    m_hours->setSpacing(8);
    m_hoursArea->setWidget(hoursContent);
    wheelScrollsHorizontally(m_hoursArea);
    forecastColumn->addWidget(m_hoursArea);

    // Shares the column with the hour strip; sync() keeps exactly one of the two visible, and the
    // hidden one takes up no room.
    m_weekList = new QWidget(forecast);
    m_weekList->setObjectName("weekList");
    m_days = new QVBoxLayout(m_weekList);
    m_days->setContentsMargins(0, 0, 0, 0);
    m_days->setSpacing(4);
    forecastColumn->addWidget(m_weekList);
    forecastColumn->addStretch(1);
    row->addWidget(forecast, 1, Qt::AlignTop);
}

void WeatherView::buildPromptPage(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(InfoStyle::glyph(QStringLiteral("location.circle"), 26, InfoStyle::white(0.9), page), 0, Qt::AlignHCenter);
    auto* title = InfoStyle::label(QStringLiteral("Show local weather in the notch"), 14, QFont::DemiBold, Qt::white, page);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // Left empty here, because the wording depends on why access is missing; sync() sets it
    // together with the caption of the button below.
    m_explanation = InfoStyle::label(QString(), 11, QFont::Normal, InfoStyle::textWhite(0.55), page);
    m_explanation->setObjectName("explanation");
    m_explanation->setAlignment(Qt::AlignCenter);
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);
    m_access = new CapsuleTextButton(QStringLiteral("Grant Access"), 26, 16, UiFont::font(12, QFont::DemiBold), page);
    m_access->setObjectName("access");
    m_access->setColors(Qt::white, Qt::black);
    // The same request is made whichever caption the button carries; the view model decides what
    // follows from it.
    connect(m_access, &QAbstractButton::clicked, this, [this] { m_model.requestAccess(); });
    column->addWidget(m_access, 0, Qt::AlignHCenter);
    column->addStretch(1);
    page->setMinimumHeight(150);
}

void WeatherView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the program itself asks the model for newer data.
    if (!event->spontaneous())
        m_model.refreshIfNeeded();
}

bool WeatherView::imperial() const
{
    const QString units = m_defaults.stringValue(kUnitsKey, QStringLiteral("auto"));
    if (units == QLatin1String("f"))
        return true;
    if (units == QLatin1String("c"))
        return false;
    // Reached for "auto" and for any other text than "f" or "c". Each measurement system but the
    // metric one counts as imperial here.
    return QLocale().measurementSystem() != QLocale::MetricSystem;
}

QString WeatherView::hourText(const QString& hour)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 h = hour.toLongLong(&ok);
    // Text that is no whole number is shown as it came. The pattern is stricter than toLongLong(),
    // which would let surrounding spaces through.
    if (!ok || !wholeNumber.match(hour).hasMatch())
        return hour;
    // Midnight and noon need their own cases: the general rules below would turn 0 into "0am" and
    // 12 into "12am". Otherwise "09" becomes "9am" and "15" becomes "3pm".
    if (h == 0)
        return QStringLiteral("12am");
    if (h == 12)
        return QStringLiteral("12pm");
    if (h > 12)
        return QString::number(h - 12) + QStringLiteral("pm");
    return QString::number(h) + QStringLiteral("am");
}

// Places each day on a scale from the lowest minimum to the highest maximum of the list. Days of 5
// to 15 and 10 to 25 degrees span 20, so the first gets 0 to 0.5 and the second 0.25 to 1. The
// result has one pair for each day, in the same order.
QList<QPair<double, double>> WeatherView::barRanges(const QList<DayPoint>& days)
{
    double lo = 0;
    double hi = 1;
    if (!days.isEmpty()) {
        // The scale starts from a real day; starting from 0 and 1 would stretch it down to 0 in a
        // week that never gets that cold.
        lo = days.first().min;
        hi = days.first().max;
        for (const DayPoint& d : days) {
            lo = std::min(lo, d.min);
            hi = std::max(hi, d.max);
        }
    }
    const double span = hi - lo;
    QList<QPair<double, double>> out;
    for (const DayPoint& d : days) {
        // The span is 0 when all the days share one single temperature. Dividing by it would give
        // no usable position, so such days get the full bar.
        if (span > 0)
            out.append({ std::clamp((d.min - lo) / span, 0.0, 1.0), std::clamp((d.max - lo) / span, 0.0, 1.0) });
        else
            out.append({ 0.0, 1.0 });
    }
    return out;
}

void WeatherView::sync()
{
    // A report takes precedence: while the model has one it is shown, even if access is missing by
    // now. Without one the prompt comes before the status text.
    const auto& report = m_model.report();
    if (report) {
        m_pages->setCurrentWidget(m_reportPage);
    } else if (m_model.needsAccess()) {
        const auto status = m_model.authorizationStatus();
        // Without a location service no settings page can help; once one runs, asking again does.
        const bool noService = status == platform::Location::restricted;
        m_explanation->setText(noService
                ? QStringLiteral("No location service is running on this computer, so Orvinta can't find where you are.")
                : QStringLiteral("Orvinta needs your location to show current conditions and the forecast."));
        m_access->setText(noService                         ? QStringLiteral("Try Again")
                : status == platform::Location::denied ? QStringLiteral("Open Settings")
                                                       : QStringLiteral("Grant Access"));
        // The captions differ in length, so the layout has to ask for the button's size again.
        m_access->updateGeometry();
        m_pages->setCurrentWidget(m_promptPage);
        // Everything below reads the report. Leaving here keeps the old contents on the hidden
        // report page until a new report replaces them.
        return;
    } else {
        m_status->setText(m_model.status());
        m_pages->setCurrentIndex(2);
        return;
    }

    const bool f = imperial();
    m_place->setText(m_model.location());
    // Hidden when there is no name, so the empty label leaves no gap above the readings.
    m_place->setVisible(!m_model.location().isEmpty());
    const WeatherDescription now = WeatherLogic::describe(report->code, report->isDay);
    InfoStyle::setGlyph(m_symbol, now.symbol, 34, InfoStyle::symbolColor(now.symbol));
    m_temperature->setText(WeatherLogic::temperatureText(report->temp, f));
    m_description->setText(now.text);
    m_stats[0]->setText(WeatherLogic::temperatureText(report->feelsLike, f));
    m_stats[1]->setText(QString::number(report->humidity) + u'%');
    m_stats[2]->setText(WeatherLogic::windText(report->windKmh, f));
    m_stats[3]->setText(WeatherLogic::rainText(report->rainMm, f));

    const QString range = m_defaults.stringValue(kRangeKey, QStringLiteral("hourly"));
    m_hourly->setColors(range == QLatin1String("hourly") ? InfoStyle::white(0.14) : QColor(Qt::transparent),
        range == QLatin1String("hourly") ? QColor(Qt::white) : InfoStyle::textWhite(0.5));
    m_week->setColors(range == QLatin1String("week") ? InfoStyle::white(0.14) : QColor(Qt::transparent),
        range == QLatin1String("week") ? QColor(Qt::white) : InfoStyle::textWhite(0.5));
    m_unit->setText(f ? QStringLiteral("°F") : QStringLiteral("°C"));
    // Only the exact text "week" brings up the day list; any other stored value shows the hour
    // strip.
    const bool week = range == QLatin1String("week");
    m_hoursArea->setVisible(!week);
    m_weekList->setVisible(week);
    // Both forecasts are rebuilt, including the hidden one, since a new report or a change of
    // units concerns them equally.
    fillHours(*report);
    fillWeek(*report);
    const bool outdated = m_model.outdated();
    m_outdatedNote->setVisible(outdated);
    // The cast gives the braced list a single element type; with mixed pointer types the loop
    // wouldn't compile.
    for (QWidget* figures : { m_readings, static_cast<QWidget*>(m_hoursArea), m_weekList })
        OutdatedMark::apply(figures, outdated);
}

void WeatherView::fillHours(const WeatherReport& report)
{
    // Each pass starts from an empty layout; otherwise the items and the closing stretch of the
    // previous pass would pile up.
    InfoStyle::clearLayout(m_hours);
    const bool f = imperial();
    QWidget* content = m_hoursArea->widget();
    int tallest = 0;
    for (qsizetype i = 0; i < report.hourly.size(); ++i) {
        const HourPoint& h = report.hourly[i];
        auto* item = new QWidget(content);
        item->setObjectName("hourItem");
        item->setFixedWidth(36);
        auto* column = new QVBoxLayout(item);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(7);
        // "Now" goes by position in the list. Since parse() leaves out hours it can't read, it
        // marks the first hour that was kept.
        column->addWidget(fixedLabel(i == 0 ? QStringLiteral("Now") : hourText(h.hour), 10, QFont::Normal,
            InfoStyle::textWhite(0.55), 0, Qt::AlignHCenter, item));
        // An HourPoint carries no day or night flag, so night hours get the daytime symbol as
        // well.
        const QString symbol = WeatherLogic::describe(h.code, true).symbol;
        QLabel* glyph = InfoStyle::glyph(symbol, 15, InfoStyle::symbolColor(symbol), item);
        glyph->setFixedHeight(18);
        column->addWidget(glyph);
        column->addWidget(fixedLabel(WeatherLogic::temperatureText(h.temp, f), 11, QFont::DemiBold, Qt::white, 0,
            Qt::AlignHCenter, item));
        // A chance below 1 shows a single space instead of "0%", so each item still holds a line
        // of text there.
        column->addWidget(fixedLabel(h.rainChance >= 1 ? QString::number(h.rainChance) + u'%' : QStringLiteral(" "), 9,
            QFont::Normal, kCyan, 0, Qt::AlignHCenter, item));
        m_hours->addWidget(item);
        tallest = std::max(tallest, item->sizeHint().height());
    }
    // Takes up the spare width, so a short list stays together at the left instead of spreading
    // across the strip.
    m_hours->addStretch(1);
    // As tall as its items, so the rain line is never cut off. Measured on the items themselves:
    // on a strip already on screen they are shown only later, and a hidden item adds nothing to
    // the content's own size hint.
    const QMargins margins = m_hours->contentsMargins();
    // With no hours tallest is still 0, and only the margins remain: 14 px at the top and none at
    // the bottom.
    m_hoursArea->setFixedHeight(tallest + margins.top() + margins.bottom());
}

void WeatherView::fillWeek(const WeatherReport& report)
{
    InfoStyle::clearLayout(m_days);
    const bool f = imperial();
    // Worked out for the whole list at once, because each bar depends on the extremes of all the
    // days. ranges[i] is valid for each i of the loop, as there is one pair per day. The values
    // stay in Celsius even when the texts are in Fahrenheit; the conversion is linear, so the
    // fractions would be the same.
    const auto ranges = barRanges(report.daily);
    for (qsizetype i = 0; i < report.daily.size(); ++i) {
        const DayPoint& d = report.daily[i];
        auto* day = new QWidget(m_weekList);
        day->setObjectName("dayRow");
        auto* row = new QHBoxLayout(day);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The label, symbol, rain and temperature columns have fixed widths and the bar alone
        // stretches. The bars thus start and end at the same place in each row, which makes them
        // comparable from day to day.
        row->addWidget(fixedLabel(d.label, 11, QFont::Medium, Qt::white, 40, Qt::AlignLeft, day));
        const QString symbol = WeatherLogic::describe(d.code, true).symbol;
        QLabel* glyph = InfoStyle::glyph(symbol, 12, InfoStyle::symbolColor(symbol), day);
        glyph->setFixedSize(20, 16);
        row->addWidget(glyph);
        // The week shows a chance from 20 % up, the hour strip already from 1 %. An empty text
        // still occupies its 26 px, so the columns after it don't move.
        row->addWidget(fixedLabel(d.rainChance >= 20 ? QString::number(d.rainChance) + u'%' : QString(), 9, QFont::Normal,
            kCyan, 26, Qt::AlignLeft, day));
        row->addWidget(fixedLabel(WeatherLogic::temperatureText(d.min, f), 11, QFont::Normal, InfoStyle::textWhite(0.55), 30,
            Qt::AlignRight, day));
        auto* bar = new RangeBar(ranges[i].first, ranges[i].second, day);
        bar->setObjectName("bar");
        row->addWidget(bar, 1);
        row->addWidget(fixedLabel(WeatherLogic::temperatureText(d.max, f), 11, QFont::DemiBold, Qt::white, 30, Qt::AlignLeft, day));
        m_days->addWidget(day);
    }
}

/*
 * Builds the timers panel: three panes in a stack, one per mode, above a water row. Timer and
 * water controls call the store, which emits changed(); the view answers by redrawing from the
 * store's engines, so its widgets hold no timer state of their own. A frame timer redraws between
 * those signals while the view is visible. The chosen mode travels through the stored settings: a
 * button writes it, the settings' change signal leads to applyMode(), and that switches the pane.
 * Panes are built once in the constructor and then only refilled.
 */
#include "productivity/TimersView.h"

#include "app/PaintHelpers.h"
#include "media/AudioSymbolButton.h"
#include "media/SoundEngine.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "productivity/CapsuleButton.h"
#include "productivity/MinutesField.h"
#include "productivity/PanelText.h"
#include "productivity/PomodoroDisplay.h"
#include "productivity/ProgressRing.h"
#include "productivity/TimeFormat.h"
#include "productivity/TimersStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

using PaintHelpers::pixelFont;
using PaintHelpers::white;

// Both values are written through the settings and come back through the changed handler in the
// constructor.
const QString kModeKey = QStringLiteral("timers_mode");
const QString kMinutesKey = QStringLiteral("timer_custom_minutes");
const QColor kOrange(255, 149, 0);
const QColor kGreen(52, 199, 89);
const QColor kRed(255, 59, 48);
const QColor kCyan(50, 173, 230);
// refreshTimer() pairs these with the buttons in m_quick by index, so both must keep the same
// order.
const QList<qint64> kQuickMinutes { 5, 10, 15, 25 };

// The raw text is what gets stored and also, with a capital first letter, the button's title;
// after a change here, a mode stored earlier is no longer recognised.
QString modeToRaw(TimersView::Mode mode)
{
    switch (mode) {
    case TimersView::Mode::Timer:
        return QStringLiteral("timer");
    case TimersView::Mode::Stopwatch:
        return QStringLiteral("stopwatch");
    case TimersView::Mode::Pomodoro:
        return QStringLiteral("pomodoro");
    }
    return {};
}

// The round symbol button: prominent ones are white with a black glyph.
AudioSymbolButton* circleButton(const QString& symbol, int size, bool prominent, const QString& label, QWidget* parent)
{
    // The glyph is 0.4 of the diameter: 15.2 for a 38 button.
    auto* b = new AudioSymbolButton(symbol, size * 0.4, QSize(size, size), parent);
    b->setCircle(prominent ? QColor(Qt::white) : white(0.14));
    b->setGlyphColor(prominent ? QColor(Qt::black) : QColor(Qt::white));
    b->setAccessibleName(label);
    return b;
}

// Symbol and accessible name change together, so a screen reader names the action the button now
// performs.
void relabel(AudioSymbolButton* b, const QString& symbol, const QString& label)
{
    b->setSymbol(symbol);
    b->setAccessibleName(label);
}

// Four dots for the focus phases of a cycle.
class FocusDots : public QWidget {
public:
    explicit FocusDots(QWidget* parent)
        : QWidget(parent)
    {
        // Four dots of 6 and three gaps of 4 make 36; painting steps by 10, so the last dot spans
        // 30 to 36.
        setFixedSize(4 * 6 + 3 * 4, 6);
    }
    void setLit(int lit)
    {
        // The count lives in a dynamic property, which reads as 0 while unset; the validity check
        // lets a first call with 0 through to store it.
        if (lit == property("lit").toInt() && property("lit").isValid())
            return;
        setProperty("lit", lit);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const int lit = property("lit").toInt();
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i < lit ? kOrange : white(0.18));
            p.drawEllipse(QRectF(i * 10, 0, 6, 6));
        }
    }
};

} // namespace

std::optional<TimersView::Mode> TimersView::modeFromRaw(const QString& raw)
{
    // Compares against modeToRaw(), so the two directions cannot drift apart; text must match
    // exactly.
    for (Mode m : { Mode::Timer, Mode::Stopwatch, Mode::Pomodoro }) {
        if (modeToRaw(m) == raw)
            return m;
    }
    return std::nullopt;
}

TimersView::TimersView(TimersStore& store, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_defaults(defaults)
{
    PanelText::apply(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* modes = new QWidget(this);
    modes->setFixedWidth(270);
    auto* ml = new QHBoxLayout(modes);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(2);
    // applyMode() lights the button whose index equals the mode's integer value, so this order
    // must follow the enum.
    for (Mode m : { Mode::Timer, Mode::Stopwatch, Mode::Pomodoro }) {
        QString title = modeToRaw(m);
        title[0] = title[0].toUpper();
        auto* b = new CapsuleButton(title, 22, modes);
        ml->addWidget(b, 1);
        m_modeButtons << b;
        // A click only stores the mode. The pane switches when the settings report the change, so
        // a mode stored elsewhere takes the same route.
        connect(b, &QAbstractButton::clicked, this, [this, m] { m_defaults.setString(kModeKey, modeToRaw(m)); });
    }
    column->addWidget(modes, 0, Qt::AlignHCenter);

    m_panes = new QStackedWidget(this);
    // The panes and the water row must exist before the applyMode() that ends the constructor,
    // since it selects a pane and refreshes their widgets.
    m_timerPane = buildTimerPane();
    m_stopwatchPane = buildStopwatchPane();
    m_pomodoroPane = buildPomodoroPane();
    m_panes->addWidget(m_timerPane);
    m_panes->addWidget(m_stopwatchPane);
    m_panes->addWidget(m_pomodoroPane);
    column->addWidget(m_panes, 1);
    column->addSpacing(2 - column->spacing());
    column->addWidget(buildWaterRow(), 0, Qt::AlignHCenter);

    // refresh() runs here without a visibility check because scheduleFrames() and hideEvent() stop
    // this timer while the view is hidden.
    connect(&m_frames, &QTimer::timeout, this, &TimersView::refresh);
    // A hidden view (another tab, or the panel closed) does nothing at the ticker's beat.
    connect(&m_store, &TimersStore::changed, this, [this] {
        if (!isVisible())
            return;
        refresh();
        scheduleFrames();
    });
    // While the user types, the field is already equal to the stored text; skipping setText() then
    // keeps the cursor where it is instead of sending it to the end.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kModeKey)
            applyMode();
        else if (key == kMinutesKey && m_minutes->text() != m_defaults.stringValue(kMinutesKey, QString()))
            m_minutes->setText(m_defaults.stringValue(kMinutesKey, QString()));
    });
    applyMode();
}

QWidget* TimersView::currentPane() const
{
    return m_panes->currentWidget();
}

QWidget* TimersView::buildTimerPane()
{
    auto* pane = new QWidget(this);
    auto* row = new QHBoxLayout(pane);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);
    row->addStretch(1);
    m_countdownRing = new ProgressRing(96, pane);
    row->addWidget(m_countdownRing);

    auto* controls = new QVBoxLayout();
    controls->setSpacing(10);
    auto* quick = new QHBoxLayout();
    quick->setSpacing(6);
    // A button here only passes its minutes to the store; the highlight follows in refreshTimer()
    // from the engine's total.
    for (qint64 m : kQuickMinutes) {
        auto* b = new CapsuleButton(QString::number(m) + u'm', 22, pane);
        quick->addWidget(b);
        m_quick << b;
        connect(b, &QAbstractButton::clicked, this, [this, m] { m_store.countdownSetLength(m); });
    }
    m_minutes = new QLineEdit(pane);
    m_minutes->setPlaceholderText(QStringLiteral("min"));
    m_minutes->setFont(pixelFont(font(), 11));
    m_minutes->setAlignment(Qt::AlignCenter);
    m_minutes->setFixedSize(36, 22);
    m_minutes->setFrame(false);
    QPalette mp = m_minutes->palette();
    mp.setColor(QPalette::Base, white(0.1));
    mp.setColor(QPalette::Text, Qt::white);
    mp.setColor(QPalette::PlaceholderText, PaintHelpers::faintText());
    m_minutes->setPalette(mp);
    // Filled before textChanged is connected, so restoring the text does not write it back.
    m_minutes->setText(m_defaults.stringValue(kMinutesKey, QString()));
    quick->addWidget(m_minutes);
    controls->addLayout(quick);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    m_countdownStart = circleButton(QStringLiteral("play.fill"), 38, true, QStringLiteral("Start timer"), pane);
    m_countdownReset = circleButton(QStringLiteral("arrow.counterclockwise"), 38, false, QStringLiteral("Reset timer"), pane);
    buttons->addWidget(m_countdownStart);
    buttons->addWidget(m_countdownReset);
    buttons->addStretch(1);
    controls->addLayout(buttons);
    row->addLayout(controls);
    row->addStretch(1);

    // Stored at each edit, so half-typed text survives a rebuild of the view.
    connect(m_minutes, &QLineEdit::textChanged, this, [this](const QString& t) { m_defaults.setString(kMinutesKey, t); });
    connect(m_minutes, &QLineEdit::returnPressed, this, &TimersView::submitMinutes);
    connect(m_countdownStart, &QAbstractButton::clicked, this, [this] { m_store.countdownStartPause(); });
    connect(m_countdownReset, &QAbstractButton::clicked, this, [this] { m_store.countdownReset(); });
    return pane;
}

QWidget* TimersView::buildStopwatchPane()
{
    auto* pane = new QWidget(this);
    auto* col = new QVBoxLayout(pane);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_stopwatchTime = new QLabel(pane);
    m_stopwatchTime->setFont(pixelFont(font(), 40, QFont::Light));
    PanelText::setColor(m_stopwatchTime, Qt::white);
    col->addWidget(m_stopwatchTime, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    m_stopwatchStart = circleButton(QStringLiteral("play.fill"), 38, true, QStringLiteral("Start stopwatch"), pane);
    m_lap = circleButton(QStringLiteral("flag.fill"), 38, false, QStringLiteral("Lap"), pane);
    m_stopwatchReset = circleButton(QStringLiteral("arrow.counterclockwise"), 38, false, QStringLiteral("Reset stopwatch"), pane);
    buttons->addStretch(1);
    buttons->addWidget(m_stopwatchStart);
    buttons->addWidget(m_lap);
    buttons->addWidget(m_stopwatchReset);
    buttons->addStretch(1);
    col->addLayout(buttons);

    m_lapList = new QWidget(pane);
    m_lapList->setFixedWidth(220);
    auto* laps = new QVBoxLayout(m_lapList);
    laps->setContentsMargins(0, 0, 0, 0);
    laps->setSpacing(2);
    // Three rows are made once and reused: refreshStopwatch() fills them with the latest laps and
    // hides the spare ones.
    for (int i = 0; i < 3; ++i) {
        auto* rowWidget = new QWidget(m_lapList);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(rowWidget);
        auto* split = new QLabel(rowWidget);
        name->setFont(pixelFont(font(), 11));
        split->setFont(pixelFont(font(), 11));
        row->addWidget(name);
        row->addStretch(1);
        row->addWidget(split);
        laps->addWidget(rowWidget);
        m_lapRows << rowWidget;
        m_lapNames << name;
        m_lapSplits << split;
    }
    col->addWidget(m_lapList, 0, Qt::AlignHCenter);
    col->addStretch(1);

    connect(m_stopwatchStart, &QAbstractButton::clicked, this, [this] { m_store.stopwatchStartStop(); });
    connect(m_lap, &QAbstractButton::clicked, this, [this] { m_store.stopwatchLap(); });
    connect(m_stopwatchReset, &QAbstractButton::clicked, this, [this] { m_store.stopwatchReset(); });
    return pane;
}

QWidget* TimersView::buildPomodoroPane()
{
    auto* pane = new QWidget(this);
    auto* row = new QHBoxLayout(pane);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);
    row->addStretch(1);
    m_pomodoroRing = new ProgressRing(96, pane);
    row->addWidget(m_pomodoroRing);

    auto* right = new QVBoxLayout();
    right->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->setSpacing(14);
    auto* info = new QVBoxLayout();
    info->setSpacing(3);
    auto* phaseRow = new QHBoxLayout();
    phaseRow->setSpacing(5);
    m_phaseIcon = new QLabel(pane);
    phaseRow->addWidget(m_phaseIcon);
    m_phase = new QLabel(pane);
    m_phase->setFont(pixelFont(font(), 14, QFont::DemiBold));
    PanelText::setColor(m_phase, Qt::white);
    phaseRow->addWidget(m_phase);
    phaseRow->addStretch(1);
    info->addLayout(phaseRow);
    m_headline = new QLabel(pane);
    m_headline->setFont(pixelFont(font(), 11));
    PanelText::setColor(m_headline, white(0.6));
    info->addWidget(m_headline);
    m_dots = new FocusDots(pane);
    info->addWidget(m_dots);
    m_today = new QLabel(pane);
    m_today->setFont(pixelFont(font(), 10));
    PanelText::setColor(m_today, PaintHelpers::faintText());
    info->addWidget(m_today);
    top->addLayout(info);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_pomodoroStart = circleButton(QStringLiteral("play.fill"), 38, true, QStringLiteral("Start"), pane);
    m_skip = circleButton(QStringLiteral("forward.fill"), 32, false, QStringLiteral("Skip to the next phase"), pane);
    m_pomodoroReset = circleButton(QStringLiteral("arrow.counterclockwise"), 32, false, QStringLiteral("Reset"), pane);
    buttons->addWidget(m_pomodoroStart);
    buttons->addWidget(m_skip);
    buttons->addWidget(m_pomodoroReset);
    top->addLayout(buttons);
    right->addLayout(top);

    auto* pickers = new QHBoxLayout();
    pickers->setSpacing(8);
    pickers->addStretch(1);
    m_preset = new QComboBox(pane);
    m_preset->setFont(pixelFont(font(), 11));
    // Filled in allCases() order, because refreshPomodoro() selects by index in that list; the raw
    // name travels as item data for the handler below.
    for (PomodoroPreset p : PomodoroPresets::allCases()) {
        m_preset->addItem(QStringLiteral("%1 / %2 min")
                              .arg(PomodoroPresets::minutes(p, PomodoroPhase::Focus))
                              .arg(PomodoroPresets::minutes(p, PomodoroPhase::ShortBreak)),
            PomodoroPresets::toRaw(p));
    }
    pickers->addWidget(m_preset);
    m_sound = new QComboBox(pane);
    m_sound->setFont(pixelFont(font(), 11));
    // Index 0, which refreshPomodoro() falls back to when the stored room is not in the list.
    m_sound->addItem(QStringLiteral("No Sound"), QString());
    for (const SoundRoom& room : SoundEngine::rooms())
        m_sound->addItem(room.name, room.id);
    pickers->addWidget(m_sound);
    right->addLayout(pickers);
    row->addLayout(right);
    row->addStretch(1);

    connect(m_pomodoroStart, &QAbstractButton::clicked, this, [this] { m_store.pomodoroStartPause(); });
    connect(m_skip, &QAbstractButton::clicked, this, [this] { m_store.pomodoroSkip(); });
    connect(m_pomodoroReset, &QAbstractButton::clicked, this, [this] { m_store.pomodoroReset(); });
    // activated fires for a choice by the user and not for setCurrentIndex(), so refreshPomodoro()
    // can move the selection without storing anything.
    connect(m_preset, &QComboBox::activated, this, [this](int index) {
        if (const auto p = PomodoroPresets::fromRaw(m_preset->itemData(index).toString()))
            m_store.pomodoroSetPreset(*p);
    });
    connect(m_sound, &QComboBox::activated, this, [this](int index) { m_store.setFocusSound(m_sound->itemData(index).toString()); });
    return pane;
}

QWidget* TimersView::buildWaterRow()
{
    auto* rowWidget = new QWidget(this);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* drop = new QLabel(rowWidget);
    drop->setPixmap(platform::Icons::pixmap(QStringLiteral("drop.fill"), 11, kCyan, devicePixelRatioF()));
    row->addWidget(drop);
    m_glasses = new QLabel(rowWidget);
    m_glasses->setFont(pixelFont(font(), 11));
    PanelText::setColor(m_glasses, white(0.7));
    row->addWidget(m_glasses);
    m_less = circleButton(QStringLiteral("minus"), 20, false, QStringLiteral("One less glass"), rowWidget);
    m_more = circleButton(QStringLiteral("plus"), 20, false, QStringLiteral("One more glass"), rowWidget);
    row->addWidget(m_less);
    row->addWidget(m_more);
    m_water = new QCheckBox(QStringLiteral("Nudge every 30 min"), rowWidget);
    m_water->setFont(pixelFont(font(), 10));
    PanelText::setColor(m_water, white(0.7));
    row->addWidget(m_water);

    // At 0 this passes −1, which setGlasses() raises back to 0.
    connect(m_less, &QAbstractButton::clicked, this, [this] { m_store.setGlasses(m_store.glasses() - 1); });
    connect(m_more, &QAbstractButton::clicked, this, [this] { m_store.setGlasses(m_store.glasses() + 1); });
    connect(m_water, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires for changes made in code; a value that already matches the store
        // needs no new request.
        if (on != m_store.waterReminder())
            m_store.setWaterReminder(on);
    });
    return rowWidget;
}

void TimersView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Store changes are ignored while hidden, so the widgets may be out of date by now.
    refresh();
    scheduleFrames();
}

void TimersView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

void TimersView::applyMode()
{
    // With nothing stored the mode is pomodoro. Stored text that names no mode gives nullopt: no
    // button is lit, and the pomodoro pane is shown as the last choice below.
    const auto mode = modeFromRaw(m_defaults.stringValue(kModeKey, QStringLiteral("pomodoro")));
    for (int i = 0; i < m_modeButtons.size(); ++i)
        m_modeButtons.at(i)->setHighlighted(mode && int(*mode) == i);
    m_panes->setCurrentWidget(mode == Mode::Timer ? m_timerPane : mode == Mode::Stopwatch ? m_stopwatchPane : m_pomodoroPane);
    refresh();
    // In the constructor the view is not visible yet, so this leaves the timer stopped until
    // showEvent().
    scheduleFrames();
}

void TimersView::submitMinutes()
{
    if (const auto minutes = MinutesField::parse(m_minutes->text()))
        m_store.countdownSetLength(*minutes);
    // Cleared even when parsing fails. clear() fires textChanged, so the stored text is emptied as
    // well.
    m_minutes->clear();
}

void TimersView::scheduleFrames()
{
    if (!isVisible()) {
        m_frames.stop();
        return;
    }
    // Whole seconds are sampled twice a second. The stopwatch pane shows hundredths and needs 50
    // ms while running; stopped, its text stands still and 1000 ms is enough.
    int interval = 500;
    if (m_panes->currentWidget() == m_stopwatchPane)
        interval = m_store.stopwatch().running ? 50 : 1000;
    // start() begins the interval anew, and this method runs at each store change; restarting only
    // when needed keeps frequent changes from pushing the next frame back.
    if (m_frames.interval() != interval || !m_frames.isActive())
        m_frames.start(interval);
}

void TimersView::refresh()
{
    // Only the pane in front is refilled; the others catch up when applyMode() brings them
    // forward. The water row shows in each mode.
    QWidget* pane = m_panes->currentWidget();
    if (pane == m_timerPane)
        refreshTimer();
    else if (pane == m_stopwatchPane)
        refreshStopwatch();
    else
        refreshPomodoro();
    refreshWater();
}

void TimersView::refreshTimer()
{
    // One instant serves both the arc and the text, so the two cannot disagree.
    const QDateTime t = platform::Clock::currentTime();
    const CountdownEngine& c = m_store.countdown();
    m_countdownRing->set(c.progress(t), TimeFormat::clock(c.remaining(t)), Qt::white);
    // A total of 630 s is 10.5 minutes and lights the 10 button. Comparing as double avoids
    // converting a huge total to an integer, and −1 matches no button.
    const double wholeMinutes = std::isfinite(c.total) ? std::trunc(c.total / 60) : -1;
    for (int i = 0; i < m_quick.size(); ++i) {
        m_quick.at(i)->setHighlighted(wholeMinutes == double(kQuickMinutes.at(i)));
        // The length may change only while the countdown is not running, so both inputs are locked
        // meanwhile.
        m_quick.at(i)->setEnabled(!c.running);
    }
    m_minutes->setReadOnly(c.running);
    if (c.running)
        relabel(m_countdownStart, QStringLiteral("pause.fill"), QStringLiteral("Pause timer"));
    else
        relabel(m_countdownStart, QStringLiteral("play.fill"), QStringLiteral("Start timer"));
}

void TimersView::refreshStopwatch()
{
    const QDateTime t = platform::Clock::currentTime();
    const StopwatchEngine& s = m_store.stopwatch();
    m_stopwatchTime->setText(TimeFormat::stopwatch(s.elapsed(t)));
    if (s.running)
        relabel(m_stopwatchStart, QStringLiteral("pause.fill"), QStringLiteral("Pause stopwatch"));
    else
        relabel(m_stopwatchStart, QStringLiteral("play.fill"), QStringLiteral("Start stopwatch"));
    // The lap button is dimmed but not disabled while stopped; a click still reaches lap(), which
    // ignores it. The circle's opacity falls from 0.14 to 0.056.
    m_lap->setGlyphColor(white(s.running ? 1.0 : 0.4));
    m_lap->setCircle(white(s.running ? 0.14 : 0.14 * 0.4));

    const QList<Lap> laps = LapMath::laps(s.lapTotals);
    // Found over all laps, so with more than three the best or worst may lie outside the rows
    // shown.
    const auto extremes = LapMath::extremes(laps);
    m_lapList->setVisible(!laps.isEmpty());
    for (int i = 0; i < m_lapRows.size(); ++i) {
        // Newest first: five laps put indexes 4, 3 and 2 in the rows, while two laps give the
        // third row −1 and hide it.
        const qsizetype index = laps.size() - 1 - i;
        m_lapRows.at(i)->setVisible(index >= 0);
        if (index < 0)
            continue;
        const Lap& lap = laps.at(index);
        QColor color = white(0.7);
        // Best is tested first: when all splits are equal, lap 1 is both best and worst and turns
        // green.
        if (extremes && lap.number == extremes->best)
            color = kGreen;
        else if (extremes && lap.number == extremes->worst)
            color = QColor(kRed.red(), kRed.green(), kRed.blue(), 230);
        m_lapNames.at(i)->setText(QStringLiteral("Lap %1").arg(lap.number));
        m_lapSplits.at(i)->setText(TimeFormat::stopwatch(lap.split));
        PanelText::setColor(m_lapNames.at(i), color);
        PanelText::setColor(m_lapSplits.at(i), color);
    }
}

void TimersView::refreshPomodoro()
{
    const QDateTime t = platform::Clock::currentTime();
    const PomodoroEngine& p = m_store.pomodoro();
    // Both kinds of break share one label, icon and tint; the headline and the dots are worked out
    // from the phase itself.
    const bool focus = p.phase == PomodoroPhase::Focus;
    m_pomodoroRing->set(p.progress(t), TimeFormat::clock(p.remaining(t)), focus ? kOrange : kGreen);
    m_phase->setText(focus ? QStringLiteral("Focus") : QStringLiteral("Break"));
    m_phaseIcon->setPixmap(platform::Icons::pixmap(focus ? QStringLiteral("brain.head.profile") : QStringLiteral("cup.and.saucer.fill"),
        14, Qt::white, devicePixelRatioF()));
    m_headline->setText(PomodoroDisplay::headline(p.phase, p.completedFocus));
    // A long break lights all four dots, where a count of 4 would give 4 % 4 = 0 and light none; a
    // count of 6 otherwise lights two. The cast relies on buildPomodoroPane() having put a
    // FocusDots in m_dots.
    static_cast<FocusDots*>(m_dots)->setLit(p.phase == PomodoroPhase::LongBreak ? 4 : int(p.completedFocus % 4));
    m_today->setText(PomodoroDisplay::todayText(m_store.sessionsToday()));
    if (p.running)
        relabel(m_pomodoroStart, QStringLiteral("pause.fill"), QStringLiteral("Pause"));
    else
        relabel(m_pomodoroStart, QStringLiteral("play.fill"), QStringLiteral("Start"));
    m_preset->setCurrentIndex(int(PomodoroPresets::allCases().indexOf(p.preset)));
    m_preset->setEnabled(!p.running);
    const int sound = m_sound->findData(m_store.focusSound());
    m_sound->setCurrentIndex(sound >= 0 ? sound : 0);
}

void TimersView::refreshWater()
{
    const qint64 n = m_store.glasses();
    m_glasses->setText(QString::number(n) + (n == 1 ? QStringLiteral(" glass today") : QStringLiteral(" glasses today")));
    // The store switches the reminder off by itself when permission is refused; the box follows
    // here, with its signals blocked so that the change is not taken for a click.
    if (m_water->isChecked() != m_store.waterReminder()) {
        const QSignalBlocker block(m_water);
        m_water->setChecked(m_store.waterReminder());
    }
}

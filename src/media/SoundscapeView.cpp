/*
 * Builds the room tiles, the volume slider and the timer chips, and keeps them in step with the
 * engine. Clicks and edits go to the engine, and its signals bring the result back: tiles repaint
 * from the active set, the slider takes the level, and the chips count down the minutes left. The
 * chosen timer length is kept here, because the engine reports only the minutes that remain.
 */
#include "media/SoundscapeView.h"

#include "app/AdaptiveSlider.h"
#include "app/ThemeManager.h"
#include "app/UiFont.h"
#include "media/SoundEngine.h"
#include "platform/Icons.h"
#include "app/PaintHelpers.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace {

using PaintHelpers::white;

QFont mediumFont(int pixels)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(QFont::Medium);
    return f;
}

// A room tile: the room's symbol over its name on a rounded tile, solid white while it plays.
class RoomTile : public QAbstractButton {
public:
    // The tile keeps a reference to the engine, which must therefore outlive it.
    RoomTile(const SoundRoom& room, const SoundEngine& engine, QWidget* parent)
        : QAbstractButton(parent)
        , m_room(room)
        , m_engine(engine)
    {
        setText(room.name);
        setFont(mediumFont(11));
        setFixedHeight(54);
        // The small minimum together with the expanding policy leaves the width to the grid, whose
        // four columns can shrink and grow evenly.
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read at each paint rather than stored, so a plain update() after activeChanged is enough
        // to show the new state.
        const bool on = m_engine.active().contains(m_room.id);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(tile, on ? QColor(Qt::white) : white(0.08));
        const QColor ink = on ? QColor(Qt::black) : white(0.85);
        const int textHeight = fontMetrics().height();
        // Symbol, gap and name are centred as one block: with text 14 high, (54 - 38) / 2 puts the
        // symbol at 8 and the name at 32.
        const double top = (height() - (18 + 6 + textHeight)) / 2.0;
        platform::Icons::paint(p, QRectF((width() - 22) / 2.0, top, 22, 18), m_room.icon, ink);
        p.setPen(ink);
        p.drawText(QRectF(0, top + 24, width(), textHeight), Qt::AlignCenter, text());
    }

private:
    SoundRoom m_room;
    const SoundEngine& m_engine;
};

// A sleep-timer chip: its text on a capsule, brighter when it is the chosen one.
class TimerChip : public QAbstractButton {
public:
    explicit TimerChip(QWidget* parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setFont(mediumFont(11));
        setFixedHeight(22);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        // Text width plus 12 of padding, but at least 34: a text 16 wide still gets 34, one 26
        // wide gets 38.
        return { std::max(34, int(std::ceil(UiFont::tabularWidth(font(), text()))) + 12), 22 };
    }

protected:
    // A click must not flip the check mark by itself; refreshChips sets it from the choice.
    // Otherwise a second click on the chosen chip would uncheck it, while setTimerChoice returns
    // early and never puts it right.
    void nextCheckState() override { }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(capsule, isChecked() ? white(0.18) : white(0.06));
        p.setPen(isChecked() ? QColor(Qt::white) : white(0.55));
        UiFont::drawTabular(p, rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SoundscapeView::SoundscapeView(SoundEngine& engine, ThemeManager& themes, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_slider(new AdaptiveSlider(themes, "speaker.wave.2.fill", this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const auto& rooms = SoundEngine::rooms();
    for (int i = 0; i < rooms.size(); ++i) {
        auto* tile = new RoomTile(rooms[i], engine, this);
        connect(tile, &QAbstractButton::clicked, this, [this, id = rooms[i].id] { m_engine.toggle(id); });
        // Four tiles to a row: index 5 lands in row 1, column 1.
        grid->addWidget(tile, i / 4, i % 4);
        m_tiles << tile;
    }
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(14);
    m_slider->setRange(0, 1);
    m_slider->setValue(engine.volume());
    connect(m_slider, &AdaptiveSlider::valueEdited, &engine, &SoundEngine::setVolume);
    // An edit comes back here with the engine's clamped level. The round trip ends there, since
    // the engine ignores a level it already has.
    connect(&engine, &SoundEngine::volumeChanged, m_slider, &AdaptiveSlider::setValue);
    controls->addWidget(m_slider, 1);

    auto* timers = new QHBoxLayout;
    timers->setSpacing(4);
    auto* clock = new QLabel(this);
    clock->setPixmap(platform::Icons::pixmap("timer", 11, white(0.5), devicePixelRatioF()));
    timers->addWidget(clock);
    for (int minutes : timerChoices()) {
        auto* chip = new TimerChip(this);
        connect(chip, &QAbstractButton::clicked, this, [this, minutes] { setTimerChoice(minutes); });
        timers->addWidget(chip);
        // Chips are stored in the order of timerChoices(); refreshChips pairs the two lists by
        // index.
        m_chips << chip;
    }
    controls->addLayout(timers, 0);
    column->addLayout(controls);

    connect(&engine, &SoundEngine::activeChanged, this, [this] {
        for (auto* tile : std::as_const(m_tiles))
            tile->update();
    });
    connect(&engine, &SoundEngine::minutesLeftChanged, this, [this](std::optional<int> left) {
        // The timer ran out or was cancelled elsewhere: the choice returns to "Off".
        if (!left)
            m_timerChoice = 0;
        refreshChips();
    });
    // The chips have no text or check mark until this first call.
    refreshChips();
}

const QList<int>& SoundscapeView::timerChoices()
{
    static const QList<int> choices { 0, 15, 30, 60 };
    return choices;
}

void SoundscapeView::setTimerChoice(int minutes)
{
    // Clicking the chosen chip again therefore does not restart its countdown.
    if (minutes == m_timerChoice)
        return;
    // Stored before the engine is called, because setTimer can emit minutesLeftChanged at once and
    // the chips refreshed by it must already see the new choice.
    m_timerChoice = minutes;
    m_engine.setTimer(minutes == 0 ? std::nullopt : std::optional<int>(minutes));
    // Needed even though the signal refreshes too: going from 30 to 15 with exactly 15 minutes
    // left changes no minute count, so the engine emits nothing.
    refreshChips();
}

QString SoundscapeView::chipText(int minutes) const
{
    if (minutes == 0)
        return "Off";
    const auto left = m_engine.minutesLeft();
    // Only the chosen chip counts down: with 30 chosen and 12 minutes left it reads "12m", while
    // the others keep their full length.
    const int shown = minutes == m_timerChoice && left ? *left : minutes;
    return QString::number(shown) + "m";
}

void SoundscapeView::refreshChips()
{
    for (int i = 0; i < m_chips.size(); ++i) {
        const int minutes = timerChoices().at(i);
        m_chips[i]->setText(chipText(minutes));
        m_chips[i]->setChecked(minutes == m_timerChoice);
        // The chip's width follows its text, so the layout is asked to measure it again.
        m_chips[i]->updateGeometry();
    }
}

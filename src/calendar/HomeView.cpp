#include "calendar/HomeView.h"

#include "app/PaintHelpers.h"
#include "app/ThemeManager.h"
#include "calendar/AgendaEventRow.h"
#include "calendar/AgendaLogic.h"
#include "calendar/CalendarAccess.h"
#include "calendar/CalendarConnectButton.h"
#include "calendar/CalendarStyle.h"
#include "calendar/GreetingLogic.h"
#include "calendar/HomeButtons.h"
#include "calendar/RemindersAccess.h"
#include "media/AudioView.h"
#include "media/BrightnessView.h"
#include "media/VolumeView.h"
#include "platform/Clock.h"
#include "platform/Calendar.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "platform/Platform.h"
#include "platform/RunThenCallback.h"
#include "platform/SerialQueue.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using PaintHelpers::pixelFont;
using PaintHelpers::white;
using Role = platform::Workspace::Role;

namespace HomeTool {

AnyTool make()
{
    return { QStringLiteral("home_tool"), QStringLiteral("Home"), [](QWidget* parent) -> QWidget* {
                return new HomeView(CalendarAccess::shared(), RemindersAccess::shared(), ThemeManager::shared(),
                    platform::Defaults::shared(), parent);
            } };
}

} // namespace HomeTool

namespace {

const QString kSelectedTab = QStringLiteral("selected_tab");

// The program's icon, or our own mark when the application has none.
QPixmap appIcon(qreal dpr)
{
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(QSize(28, 28), dpr);
    QPixmap pixmap(QSize(28, 28) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(38, 38, 44));
    p.drawRoundedRect(QRectF(0, 0, 28, 28), 7, 7);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(7, 3, 14, 6), 3, 3);
    p.setBrush(white(0.85));
    p.drawEllipse(QRectF(17.5, 4.5, 3, 3));
    return pixmap;
}

// A Home reminder line: a circle and the title on one line, cut to fit.
class ReminderLine : public QWidget {
public:
    ReminderLine(const QString& title, QWidget* parent)
        : QWidget(parent)
        , m_title(title)
    {
        setFixedHeight(16);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(title);
    }
    const QString& title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        platform::Icons::paint(p, QRectF(0, height() / 2.0 - 5.5, 11, 11), QStringLiteral("circle"), white(0.6));
        const QFont font = pixelFont(this->font(), 12);
        const QFontMetricsF fm(font);
        const double left = 11 + 7;
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
            fm.elidedText(m_title, Qt::ElideRight, width() - left));
    }

private:
    QString m_title;
};

void clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

const QList<HomeView::Launcher>& HomeView::launchers()
{
    // The desktop's own applications for each job, under names that say what they open.
    static const QList<Launcher> list = {
        { QStringLiteral("Browser"), QStringLiteral("safari.fill"), Role::webBrowser, QStringLiteral("web browser") },
        { QStringLiteral("Files"), QStringLiteral("folder.fill"), Role::fileManager, QStringLiteral("file manager") },
        { QStringLiteral("Terminal"), QStringLiteral("terminal.fill"), Role::terminal, QStringLiteral("terminal") },
        { QStringLiteral("Editor"), QStringLiteral("note.text"), Role::textEditor, QStringLiteral("text editor") },
        { QStringLiteral("Settings"), QStringLiteral("gearshape.fill"), Role::systemSettings, QStringLiteral("settings app") },
    };
    return list;
}

HomeView::HomeView(CalendarAccess& calendar, RemindersAccess& reminders, ThemeManager& themes, platform::Defaults& defaults,
    QWidget* parent)
    : QWidget(parent)
    , m_calendar(calendar)
    , m_reminders(reminders)
    , m_themes(themes)
    , m_defaults(defaults)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);

    auto* greetingRow = new QHBoxLayout;
    greetingRow->setContentsMargins(9, 5, 0, 0);
    greetingRow->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setFixedSize(28, 28);
    icon->setPixmap(appIcon(devicePixelRatioF()));
    greetingRow->addWidget(icon);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_greeting = CalendarStyle::label(QString(), 15, QFont::DemiBold, 1.0, this);
    m_date = CalendarStyle::label(QString(), 12, QFont::Normal, 0.5, this);
    lines->addWidget(m_greeting);
    lines->addWidget(m_date);
    greetingRow->addLayout(lines, 1);
    column->addLayout(greetingRow);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(18);
    m_audio = new AudioView(this);
    m_audio->setFixedWidth(380);
    middle->addWidget(m_audio, 0, Qt::AlignTop);
    auto* agenda = new QVBoxLayout;
    agenda->setSpacing(10);
    auto section = [&](SectionHeader*& header, const QString& title, const QString& symbol, const QString& tab,
                       QWidget*& box, QVBoxLayout*& layout) {
        auto* s = new QVBoxLayout;
        s->setSpacing(5);
        header = new SectionHeader(title, symbol, tab, this);
        connect(header, &QAbstractButton::clicked, this, [this, tab] { m_defaults.setString(kSelectedTab, tab); });
        s->addWidget(header, 0, Qt::AlignLeft);
        box = new QWidget(this);
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
        s->addWidget(box);
        agenda->addLayout(s);
    };
    section(m_todayHeader, QStringLiteral("Today"), QStringLiteral("calendar"), QStringLiteral("calendar"), m_todayBox, m_todayLayout);
    section(m_remindersHeader, QStringLiteral("Reminders"), QStringLiteral("list.bullet"), QStringLiteral("reminders"),
        m_remindersBox, m_remindersLayout);
    agenda->addStretch(1);
    middle->addLayout(agenda, 1);
    column->addLayout(middle);

    auto* launcherRow = new QHBoxLayout;
    launcherRow->setSpacing(8);
    for (const Launcher& l : launchers()) {
        auto* button = new LauncherButton(l.name, l.symbol, this);
        connect(button, &QAbstractButton::clicked, this, [this, l] { launch(l); });
        launcherRow->addWidget(button, 1);
        m_launchers << button;
    }
    column->addLayout(launcherRow);
    m_launchProblem = CalendarStyle::label(QString(), 11, QFont::Normal, 0.45, this);
    m_launchProblem->setObjectName("launchProblem");
    m_launchProblem->setAlignment(Qt::AlignHCenter);
    m_launchProblem->hide();
    column->addWidget(m_launchProblem);
    m_launchProblemTimer = new QTimer(this);
    m_launchProblemTimer->setSingleShot(true);
    m_launchProblemTimer->setInterval(kLaunchProblemMs);
    connect(m_launchProblemTimer, &QTimer::timeout, m_launchProblem, &QWidget::hide);

    auto* levels = new QHBoxLayout;
    levels->setSpacing(10);
    m_volume = new VolumeView(themes, this);
    m_brightness = new BrightnessView(themes, this);
    levels->addWidget(m_volume, 1);
    levels->addWidget(m_brightness, 1);
    column->addLayout(levels);

    connect(&m_themes, &ThemeManager::currentThemeChanged, this, &HomeView::applyTheme);
    connect(&m_calendar, &CalendarAccess::stateChanged, this, [this] {
        rebuildToday();
        if (m_appeared)
            reload();
    });
    connect(&m_reminders, &RemindersAccess::stateChanged, this, [this] {
        rebuildReminders();
        if (m_appeared)
            m_reminders.load();
    });
    connect(&m_reminders, &RemindersAccess::remindersChanged, this, &HomeView::rebuildReminders);
    applyTheme();
    refreshGreeting();
    rebuildToday();
    rebuildReminders();
}

void HomeView::showEvent(QShowEvent*)
{
    if (m_appeared)
        return;
    m_appeared = true;
    reload();
}

void HomeView::reload()
{
    m_calendar.refresh();
    m_reminders.refresh();
    m_reminders.load();
    const quint64 generation = ++m_readGeneration;
    // Grouped where they are read: today may hold tens of thousands of events.
    const auto today = [calendar = m_calendar.calendar()](const QList<AgendaEvent>& events) {
        const QList<AgendaDay> days = AgendaLogic::group(events, platform::Clock::currentTime(), 1, calendar);
        return days.isEmpty() ? QList<AgendaEvent> {} : days.first().events;
    };
    CalendarAccess::later(m_calendar.agendaEventsRead(1), today, this, [this, generation](QList<AgendaEvent> events) {
        // An older read that comes back late must not replace a newer one.
        if (generation != m_readGeneration)
            return;
        m_today = std::move(events);
        refreshGreeting();
        rebuildToday();
    });
}

void HomeView::launch(const Launcher& launcher)
{
    // Finding the application reads every desktop entry: that happens on a queue of its own, one
    // click after the other, and the answer comes back here.
    auto& workspace = platform::Platform::get<platform::Workspace>();
    platform::runThenCallback(
        platform::SerialQueue::named(QStringLiteral("orvinta.launch")),
        [&workspace, launcher] {
            const auto app = workspace.application(launcher.role);
            if (!app)
                return QStringLiteral("No %1 is installed").arg(launcher.kind);
            if (!workspace.launch(*app))
                return QStringLiteral("The %1 could not start").arg(launcher.kind);
            return QString();
        },
        this, [this](const QString& problem) { showLaunchProblem(problem); });
}

void HomeView::showLaunchProblem(const QString& problem)
{
    m_launchProblem->setText(problem);
    m_launchProblem->setVisible(!problem.isEmpty());
    if (problem.isEmpty())
        m_launchProblemTimer->stop();
    else
        m_launchProblemTimer->start();
}

void HomeView::refreshGreeting()
{
    const QDateTime now = platform::Clock::currentTime();
    const platform::Calendar calendar = m_calendar.calendar();
    const int hour = now.toTimeZone(calendar.timeZone).time().hour();
    m_greeting->setText(GreetingLogic::line(hour, platform::Platform::get<platform::Workspace>().fullUserName()));
    // The date follows the user's own locale, unlike the fixed en_GB texts of the lists. Qt's own
    // locale tables name the day and month: the page is built at launch, and ICU's calendar,
    // zone and symbol data would add some 4 MB to the resident size for this one line.
    const QDate today = now.toTimeZone(platform::Calendar::current().timeZone).date();
    m_date->setText(QLocale().toString(today, QStringLiteral("dddd, MMMM d")));
}

void HomeView::rebuildToday()
{
    clear(m_todayLayout);
    const auto state = m_calendar.state();
    if (state != CalendarAccess::State::authorized) {
        auto* button = new CalendarConnectButton(m_calendar, m_todayBox);
        button->setFont(pixelFont(button->font(), CalendarStyle::kCaption2));
        m_todayLayout->addWidget(button, 0, Qt::AlignLeft);
        return;
    }
    if (m_today.isEmpty()) {
        m_todayLayout->addWidget(CalendarStyle::label(QStringLiteral("No more events today"), 11, QFont::Normal, 0.45, m_todayBox));
        return;
    }
    const platform::Calendar calendar = m_calendar.calendar();
    for (const AgendaEvent& e : m_today.mid(0, kRowsPerSection))
        m_todayLayout->addWidget(new AgendaEventRow(e, AgendaLogic::timeText(e, calendar), AgendaEventRow::Look::home, m_todayBox));
}

void HomeView::rebuildReminders()
{
    clear(m_remindersLayout);
    switch (m_reminders.state()) {
    case CalendarAccess::State::authorized:
        if (m_reminders.reminders().isEmpty()) {
            m_remindersLayout->addWidget(
                CalendarStyle::label(QStringLiteral("All clear"), CalendarStyle::kCaption, QFont::Normal, 0.45, m_remindersBox));
            return;
        }
        for (const ReminderItem& r : m_reminders.reminders().mid(0, kRowsPerSection))
            m_remindersLayout->addWidget(new ReminderLine(r.title, m_remindersBox));
        return;
    case CalendarAccess::State::notDetermined: {
        auto* connectButton = new QPushButton(QStringLiteral("Connect"), m_remindersBox);
        connectButton->setFont(pixelFont(connectButton->font(), CalendarStyle::kCaption2));
        connectButton->setCursor(Qt::PointingHandCursor);
        connect(connectButton, &QPushButton::clicked, this, [this] { m_reminders.request(); });
        m_remindersLayout->addWidget(connectButton, 0, Qt::AlignLeft);
        return;
    }
    case CalendarAccess::State::denied:
        m_remindersLayout->addWidget(
            CalendarStyle::label(QStringLiteral("Reminders access is off"), CalendarStyle::kCaption, QFont::Normal, 0.45, m_remindersBox));
        return;
    }
}

void HomeView::applyTheme()
{
    for (LauncherButton* b : m_launchers)
        b->setTheme(m_themes.currentTheme());
}

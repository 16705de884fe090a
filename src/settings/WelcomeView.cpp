/*
 * Builds the whole welcome page in its constructor: a centred header, four rows made from a local
 * table, and a line of buttons. Nothing is rebuilt later, so the shortcut's label is fixed at that
 * point. The view does not hide itself; two of the buttons call the close function it was given,
 * and the owner decides what closing means. The owner can also reach the "Got it" button through
 * gotIt().
 */
#include "settings/WelcomeView.h"

#include "platform/Icons.h"
#include "platform/NotificationHub.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsWindowController.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Works on a copy, so the family and other traits of the base font carry over. Sizes are in pixels
// to match the page's fixed pixel layout.
QFont sized(const QFont& base, int px, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QLabel* secondary(const QString& text, int px, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(sized(label->font(), px));
    label->setWordWrap(true);
    // Only the alpha changes, so the text is dimmed yet keeps the palette's own colour on light
    // and dark themes.
    QPalette p = label->palette();
    QColor ink = p.color(QPalette::WindowText);
    ink.setAlphaF(0.75f);
    p.setColor(QPalette::WindowText, ink);
    label->setPalette(p);
    return label;
}

} // namespace

// A label of "Ctrl+Space" gives "Or press Ctrl+Space"; with none, the sentence points to Settings
// instead. An empty label is not the same as none and leaves nothing after "Or press ".
QString WelcomeView::shortcutTitle(const std::optional<QString>& label)
{
    return QStringLiteral("Or press ") + (label ? *label : QStringLiteral("a shortcut of your choice (Settings)"));
}

WelcomeView::WelcomeView(std::function<void()> close, std::optional<QString> shortcutLabel, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(500, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(22);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    // Asks for the icon at the screen's pixel ratio so that it stays sharp on scaled displays; the
    // label is held at 84 by 84 and fits whatever size comes back.
    icon->setPixmap(OnboardingView::appIcon().pixmap(QSize(84, 84), devicePixelRatioF()));
    icon->setFixedSize(84, 84);
    icon->setScaledContents(true);
    header->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Welcome to Orvinta"), this);
    title->setFont(sized(font(), 26, QFont::Bold));
    header->addWidget(title, 0, Qt::AlignHCenter);
    auto* tagline = secondary(QStringLiteral("A panel that lives in your notch."), 13, this);
    tagline->setAlignment(Qt::AlignCenter);
    header->addWidget(tagline);
    column->addLayout(header);

    // The title is a QString because the second row's is put together at run time; the other two
    // fields point to string literals, which outlive the table.
    struct Row {
        const char* symbol;
        QString title;
        const char* detail;
    };
    const QList<Row> rows {
        { "cursorarrow.motionlines", QStringLiteral("Hover the notch"),
            "Move your mouse to the top-centre of the screen and the panel opens. Move away and it tucks back in." },
        { "keyboard", shortcutTitle(shortcutLabel),
            "Open it from anywhere. You can change or turn off the shortcut in Settings." },
        { "square.grid.2x2", QStringLiteral("Keep the tools you use"),
            "Revenue, music, timers, clipboard, notes and more. Every tab is a switch in Settings." },
        { "lock.shield", QStringLiteral("Private by default"),
            "Everything stays on this computer. Calendars, media players and location are only read when you use that "
            "feature." },
    };
    auto* list = new QVBoxLayout;
    list->setSpacing(18);
    // The symbols take the palette's highlight colour as it is now; a later theme change does not
    // recolour these pixmaps.
    const QColor accent = palette().color(QPalette::Highlight);
    for (const Row& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(14);
        line->setAlignment(Qt::AlignTop);
        auto* symbol = new QLabel(this);
        symbol->setFixedSize(34, 34);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setPixmap(platform::Icons::pixmap(QString::fromLatin1(row.symbol), 20, accent, devicePixelRatioF()));
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* rowTitle = new QLabel(row.title, this);
        rowTitle->setFont(sized(font(), 13, QFont::DemiBold));
        texts->addWidget(rowTitle);
        texts->addWidget(secondary(QString::fromUtf8(row.detail), 12, this));
        // The stretch gives the texts all the width beside the symbol: 500 less the 56 of margins,
        // 34 of symbol and 14 of spacing leaves 396, where the detail wraps.
        line->addLayout(texts, 1);
        list->addLayout(line);
    }
    column->addLayout(list);
    // Takes up the spare height, which keeps the buttons at the bottom edge.
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* settings = new QPushButton(QStringLiteral("Open Settings"), this);
    settings->setObjectName(QStringLiteral("welcomeSettings"));
    buttons->addWidget(settings);
    buttons->addStretch(1);
    auto* panel = new QPushButton(QStringLiteral("Show me the panel"), this);
    panel->setObjectName(QStringLiteral("welcomePanel"));
    buttons->addWidget(panel);
    m_gotIt = new QPushButton(QStringLiteral("Got it"), this);
    m_gotIt->setObjectName(QStringLiteral("welcomeGotIt"));
    // Qt's handling of a default button belongs to QDialog, and this is a plain widget, so the
    // welcome window passes Return on to this button itself.
    m_gotIt->setDefault(true);
    m_gotIt->setAutoDefault(true);
    buttons->addWidget(m_gotIt);
    column->addLayout(buttons);

    // The welcome stays open behind the panel.
    connect(settings, &QPushButton::clicked, this, [] { SettingsWindowController::shared().show(); });
    // The function is captured by value because the constructor's parameter is gone by the time of
    // a click. The welcome is closed before the notification asks for the panel.
    connect(panel, &QPushButton::clicked, this, [close] {
        close();
        platform::NotificationHub::shared().post(QStringLiteral("OrvintaOpenPanel"));
    });
    connect(m_gotIt, &QPushButton::clicked, this, [close] { close(); });
}

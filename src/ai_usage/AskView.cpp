/*
 * Shows the chat store as one of three stacked pages: checking, unavailable or ready. The ready
 * page stacks a welcome screen and the message list above an input bar. The store's signals lead
 * to syncStatus, syncMessages and syncButtons, which read the store afresh, so the view keeps no
 * chat state beyond its widgets. The draft lives in the settings: typing, chips and pasting write
 * it there, and send() reads it from there. The pages must be built before the first sync, since
 * the sync methods use their widgets without checking.
 */
#include "ai_usage/AskView.h"

#include "ai_usage/AskStore.h"
#include "app/AskSupport.h"
#include "app/PaintHelpers.h"
#include "app/RoundedFill.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/Icons.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using PaintHelpers::pixelFont;
using PaintHelpers::white;

namespace {

const QString kDraftKey = QStringLiteral("ask_draft");
constexpr int kReadyHeight = 178;
// Amber, readable on every theme's dark panel.
const QColor kWarningInk(255, 196, 80);

// Whitespace without line breaks, as the Send button judges the draft.
bool blankOnSpaces(const QString& text)
{
    for (const QChar c : text) {
        if (!(c == ' ' || c == '\t' || c.category() == QChar::Separator_Space))
            return false;
    }
    // An empty text has no character to fail the test, so it counts as blank. Two spaces and a tab
    // are blank too, while a line break is not.
    return true;
}

// The colour is set through the palette's text role, so the label needs no style sheet.
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(pixelFont(l->font(), pixelSize, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// A glyph button; an optional filled circle behind it.
class GlyphButton : public QAbstractButton {
public:
    GlyphButton(const QString& symbol, double glyph, QSize frame, QWidget* parent)
        : QAbstractButton(parent)
        , symbol(symbol)
        , m_glyph(glyph)
    {
        setFixedSize(frame);
        setCursor(Qt::PointingHandCursor);
        // Without keyboard focus of its own, a click on the button leaves the cursor in the input
        // field.
        setFocusPolicy(Qt::NoFocus);
    }
    // These three are plain fields read at paint time. Changing one after the button is on screen
    // needs a call to update().
    QString symbol;
    QColor glyphColor = white(0.5);
    QColor circle = Qt::transparent;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (circle.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(circle);
            painter.drawEllipse(QRectF(rect()));
        }
        // Centres the glyph in the frame: an 11 px glyph in a 24 px button starts at 12 - 5.5 =
        // 6.5.
        const QRectF glyph(QPointF(width() / 2.0 - m_glyph / 2, height() / 2.0 - m_glyph / 2), QSizeF(m_glyph, m_glyph));
        platform::Icons::paint(painter, glyph, symbol, glyphColor);
    }

private:
    double m_glyph;
};

// A text button on a filled capsule: the suggestion chips and "New chat".
class CapsuleButton : public QAbstractButton {
public:
    CapsuleButton(const QString& text, int pixelSize, QFont::Weight weight, int height, QColor fill, QColor ink,
        QWidget* parent)
        : QAbstractButton(parent)
        , m_fill(std::move(fill))
        , m_ink(std::move(ink))
    {
        setText(text);
        setFont(pixelFont(font(), pixelSize, weight));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The padding follows the text size: the chips at 11 px get 12 on each side, "New chat" at
        // 10 px gets 8.
        const int padding = pixelSize >= 11 ? 12 : 8;
        // Measured after the font is set, because the width depends on it. The size is fixed, so a
        // text changed later would not fit itself again.
        setFixedSize(QFontMetrics(font()).horizontalAdvance(text) + 2 * padding, height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        // A corner radius of half the height turns both ends into half circles.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(m_ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_fill;
    QColor m_ink;
};

// A standard push-style button in caption size, for "Check again".
class TextButton : public QAbstractButton {
public:
    TextButton(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setFont(pixelFont(font(), 11));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(QFontMetrics(font()).horizontalAdvance(text) + 20, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The fill is brighter while the button is held down, which is its one sign of being
        // pressed.
        painter.setBrush(white(isDown() ? 0.25 : 0.15));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setPen(white(0.9));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The small spinner of an answer that has no words yet; it turns only while on screen.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(14, 14);
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // Twelve steps of 80 ms make one turn in 960 ms.
            m_step = (m_step + 1) % 12;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            // The spoke just before m_step is the brightest and the others fade behind it. At step
            // 3, spoke 2 gets 0.25 + 0.6 * 11 / 11 = 0.85, spoke 1 about 0.80, and spoke 3 has
            // wrapped round to 0.25. As the step grows, the bright spoke moves clockwise.
            painter.setPen(QPen(white(0.25 + 0.6 * ((i + 12 - m_step) % 12) / 11.0), 1.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -3.5), QPointF(0, -6));
            painter.rotate(30);
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

// One message: the user's on blue at the trailing side, the assistant's on white at the
// leading side, a spinner while the answer has no words.
class AskView::Bubble : public QWidget {
public:
    // The side and the colour are settled here for good, so a message with the other role needs a
    // new bubble.
    Bubble(bool user, QWidget* parent)
        : QWidget(parent)
        , m_user(user)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        QColor fill = user ? QColor(0, 122, 255) : QColor(255, 255, 255);
        fill.setAlphaF(user ? 0.55f : 0.10f);
        m_box = new RoundedFill(fill, 12, this);
        auto* inner = new QHBoxLayout(m_box);
        inner->setContentsMargins(10, 7, 10, 7);
        m_text = label(QString(), 11, QFont::Normal, white(1), m_box);
        m_text->setWordWrap(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Text that looks like HTML is shown as typed; left to itself, QLabel would detect it and
        // render it as markup.
        m_text->setTextFormat(Qt::PlainText);
        m_spinner = new Spinner(m_box);
        inner->addWidget(m_spinner);
        inner->addWidget(m_text, 1);
        // The stretch goes before the box for the user and after it for the assistant, which
        // pushes the box to its side.
        if (user)
            row->addStretch(1);
        row->addWidget(m_box);
        if (!user)
            row->addStretch(1);
    }
    // Empty text means the answer hasn't begun, so the spinner takes the label's place until the
    // first words come.
    void setText(const QString& text)
    {
        m_text->setText(text);
        m_text->setVisible(!text.isEmpty());
        m_spinner->setVisible(text.isEmpty());
        // New text doesn't have to cause a resize, so the width is worked out here as well as in
        // resizeEvent.
        fitText();
    }
    QString text() const { return m_text->text(); }
    bool user() const { return m_user; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        fitText();
    }

private:
    // As wide as the text needs, up to the row's width less the 40-point gap and the padding.
    void fitText()
    {
        // The 20 is the box's left and right margin of 10 each. A bubble 300 wide leaves 240 for
        // text; the lower bound of 40 keeps the width usable before the first layout, when the
        // bubble may be very narrow.
        const int room = std::max(40, width() - 40 - 20);
        int natural = 0;
        // The widest line decides, and the search stops once a line fills the room. With a room of
        // 240, a widest line of 82 gives a label 82 wide, while one of 310 gives 240 and wraps.
        for (const QString& line : m_text->text().split('\n')) {
            natural = std::max(natural, m_text->fontMetrics().horizontalAdvance(line) + 2);
            if (natural >= room)
                break;
        }
        m_text->setFixedWidth(std::min(natural, room));
    }

    bool m_user;
    RoundedFill* m_box;
    QLabel* m_text;
    Spinner* m_spinner;
};

const QStringList& AskView::suggestions()
{
    static const QStringList list { "Explain something simply", "Draft a short reply", "Help me plan my day" };
    return list;
}

AskView::AskView(AskStore& store, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_defaults(defaults)
{
    m_bodies = new QStackedLayout(this);
    m_bodies->setContentsMargins(0, 0, 0, 0);
    m_checking = buildChecking();
    m_unavailable = buildUnavailable();
    m_ready = buildReady();
    m_bodies->addWidget(m_checking);
    m_bodies->addWidget(m_unavailable);
    m_bodies->addWidget(m_ready);

    // Connected after the pages are built, since the slots use widgets that the build methods
    // create.
    connect(&m_store, &AskStore::statusChanged, this, &AskView::syncStatus);
    connect(&m_store, &AskStore::messagesChanged, this, &AskView::syncMessages);
    connect(&m_store, &AskStore::busyChanged, this, &AskView::syncButtons);
    // The tab stays while the user is on it whatever the background check finds; what it found
    // is said here, and the chat comes back when the server answers again.
    connect(&AskSupport::shared(), &AskSupport::supportedChanged, &m_store, &AskStore::refreshStatus);
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        // Typing writes the draft, and that change comes back through this signal. Setting the
        // same text again would throw the cursor to the end, so the field is touched just when it
        // differs.
        if (key == kDraftKey && m_field->text() != draft())
            m_field->setText(draft());
    });
    // The store outlives the view and may already hold a chat and a status, so both are shown at
    // once instead of waiting for a signal.
    syncStatus();
    syncMessages();
}

QWidget* AskView::buildChecking()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    m_checkingLabel = label(QStringLiteral("Checking the local model\u2026"), 11, QFont::Normal, white(0.55), page);
    m_checkingLabel->setAlignment(Qt::AlignCenter);
    m_checkingLabel->setMinimumHeight(120);
    column->addWidget(m_checkingLabel);
    return page;
}

QWidget* AskView::buildUnavailable()
{
    auto* page = new QWidget(this);
    page->setMinimumHeight(150);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addStretch(1);
    auto* icon = new GlyphButton(QStringLiteral("sparkles"), 20, QSize(24, 24), page);
    // A glyph button serves as a plain picture here. Disabled, it takes no clicks, and its
    // painting doesn't look at the enabled state, so it isn't greyed.
    icon->setEnabled(false);
    icon->setCursor(Qt::ArrowCursor);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_reason = label(QString(), 11, QFont::Normal, white(0.65), page);
    m_reason->setAlignment(Qt::AlignCenter);
    m_reason->setWordWrap(true);
    column->addWidget(m_reason);
    m_checkAgain = new TextButton(QStringLiteral("Check again"), page);
    // The page stays as it is while the check runs, because the store keeps its old status until
    // an answer comes.
    connect(m_checkAgain, &QAbstractButton::clicked, &m_store, &AskStore::refreshStatus);
    column->addWidget(m_checkAgain, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Creates the widgets behind the welcome texts, the bubbles and the input bar. The page has a
// fixed height, so a long chat scrolls inside it instead of making the tab grow.
QWidget* AskView::buildReady()
{
    auto* page = new QWidget(this);
    page->setFixedHeight(kReadyHeight);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* area = new QWidget(page);
    m_area = new QStackedLayout(area);
    m_area->setContentsMargins(0, 0, 0, 0);

    m_welcome = new QWidget(area);
    auto* welcome = new QVBoxLayout(m_welcome);
    welcome->setContentsMargins(0, 0, 0, 0);
    welcome->setSpacing(6);
    welcome->addStretch(1);
    auto* title = new QHBoxLayout();
    title->setSpacing(6);
    title->addStretch(1);
    auto* sparkle = new GlyphButton(QStringLiteral("sparkle"), 12, QSize(14, 14), m_welcome);
    sparkle->glyphColor = white(1);
    sparkle->setEnabled(false);
    sparkle->setCursor(Qt::ArrowCursor);
    title->addWidget(sparkle);
    m_title = label(QString(), 13, QFont::DemiBold, white(1), m_welcome);
    title->addWidget(m_title);
    title->addStretch(1);
    welcome->addLayout(title);
    m_note = label(QString(), 11, QFont::Normal, white(0.55), m_welcome);
    m_note->setAlignment(Qt::AlignCenter);
    welcome->addWidget(m_note);
    m_warning = label(QString(), 11, QFont::Normal, kWarningInk, m_welcome);
    m_warning->setAlignment(Qt::AlignCenter);
    welcome->addWidget(m_warning);
    m_powered = label(QString(), 10, QFont::Normal, white(0.35), m_welcome);
    m_powered->setAlignment(Qt::AlignCenter);
    welcome->addWidget(m_powered);
    welcome->addSpacing(8);
    auto* chipRow = new QHBoxLayout();
    chipRow->setSpacing(8);
    chipRow->addStretch(1);
    for (const QString& suggestion : suggestions()) {
        auto* chip = new CapsuleButton(suggestion, 11, QFont::Medium, 26, white(0.10), white(1), m_welcome);
        // A chip fills in the draft and sends nothing, so the user can finish the sentence first.
        connect(chip, &QAbstractButton::clicked, this, [this, suggestion] { setDraft(suggestion); });
        chipRow->addWidget(chip);
        m_chips << chip;
    }
    chipRow->addStretch(1);
    welcome->addLayout(chipRow);
    welcome->addStretch(1);
    m_area->addWidget(m_welcome);

    m_chat = new QWidget(area);
    auto* chatLayout = new QVBoxLayout(m_chat);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    chatLayout->setSpacing(4);
    // "New chat" keeps a strip of its own at the top-right: floating over the messages, it hid
    // whichever bubble was scrolled under it, often the newest question above a long answer.
    m_newChat = new CapsuleButton(QStringLiteral("New chat"), 10, QFont::Normal, 20, QColor(0, 0, 0, 153), white(0.6), m_chat);
    connect(m_newChat, &QAbstractButton::clicked, &m_store, &AskStore::newChat);
    chatLayout->addWidget(m_newChat, 0, Qt::AlignRight);
    m_scroll = new QScrollArea(m_chat);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both bars are hidden but still exist: the code below moves the vertical one to follow the
    // newest message.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the rows take the width of the viewport; the bubbles work out their text width from it.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget();
    rows->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    // This stretch stays the last item. It holds a short chat at the top, and syncMessages inserts
    // new bubbles in front of it.
    m_rows->addStretch(1);
    m_scroll->setWidget(rows);
    chatLayout->addWidget(m_scroll, 1);
    m_area->addWidget(m_chat);
    // Keep the newest message in view as it grows.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
        [this](int, int max) { m_scroll->verticalScrollBar()->setValue(max); });
    column->addWidget(area, 1);

    auto* bar = new RoundedFill(white(0.07), 12, page);
    bar->setFixedHeight(36);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 6, 0);
    barRow->setSpacing(8);
    auto* paste = new GlyphButton(QStringLiteral("doc.on.clipboard"), 12, QSize(18, 18), bar);
    paste->setToolTip(QStringLiteral("Paste what's on the clipboard"));
    paste->setAccessibleName(QStringLiteral("Paste clipboard"));
    m_paste = paste;
    connect(m_paste, &QAbstractButton::clicked, this, &AskView::paste);
    barRow->addWidget(m_paste);
    m_field = new QLineEdit(bar);
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Ask anything\u2026"));
    m_field->setFont(pixelFont(m_field->font(), 13));
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    // Brings back a draft left from an earlier view.
    m_field->setText(draft());
    // textEdited fires for the user's edits and not for setText, so filling the field from code
    // doesn't write the draft a second time.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_defaults.setString(kDraftKey, text);
        syncButtons();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &AskView::send);
    barRow->addWidget(m_field, 1);
    // Stop and Send are neighbours in the bar, and syncButtons shows one of them at a time.
    auto* stop = new GlyphButton(QStringLiteral("stop.circle.fill"), 22, QSize(24, 24), bar);
    stop->glyphColor = white(0.9);
    stop->setAccessibleName(QStringLiteral("Stop"));
    m_stop = stop;
    connect(m_stop, &QAbstractButton::clicked, &m_store, &AskStore::stop);
    barRow->addWidget(m_stop);
    auto* sendButton = new GlyphButton(QStringLiteral("arrow.up"), 11, QSize(24, 24), bar);
    // The black arrow needs the light circle behind it, which syncButtons fills in.
    sendButton->glyphColor = QColor(0, 0, 0);
    sendButton->setAccessibleName(QStringLiteral("Send"));
    m_send = sendButton;
    connect(m_send, &QAbstractButton::clicked, this, &AskView::send);
    barRow->addWidget(m_send);
    column->addWidget(bar);
    return page;
}

QString AskView::draft() const
{
    return m_defaults.stringValue(kDraftKey, QString());
}

// Used for changes that don't come from typing. The settings are written first, and their change
// signal may already have updated the field, hence the comparison before setting it. The buttons
// are refreshed here because setText doesn't emit textEdited.
void AskView::setDraft(const QString& text)
{
    m_defaults.setString(kDraftKey, text);
    if (m_field->text() != text)
        m_field->setText(text);
    syncButtons();
}

void AskView::send()
{
    // The text is taken from the stored draft, which the field mirrors, and copied before the
    // draft is cleared.
    const QString text = draft();
    if (blankOnSpaces(text))
        return;
    setDraft(QString());
    m_store.send(text);
}

// The pasted text replaces the draft rather than being inserted into it. An empty clipboard, or
// one without text, leaves the draft alone.
void AskView::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Whole characters: a pair of code units or a letter with its marks is never split.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Starts at the full length, so text with fewer characters than the limit is kept whole.
    qsizetype end = text.size();
    while (characters.toNextBoundary() >= 0) {
        // Each boundary closes one visible character. With a limit of 2, "abc" has boundaries at 1
        // and 2, the second stops the search, and "ab" is kept. An emoji made of several code
        // units counts once.
        if (++count == kPasteLimit) {
            end = characters.position();
            break;
        }
    }
    setDraft(text.left(end));
}

QString AskView::body() const
{
    switch (m_store.status().kind) {
    case AskStore::Status::Kind::checking: return QStringLiteral("checking");
    case AskStore::Status::Kind::unavailable: return QStringLiteral("unavailable");
    case AskStore::Status::Kind::ready: return QStringLiteral("ready");
    }
    // Reached just for a value outside the enum; the switch covers the named kinds.
    return {};
}

// Gives the message of the page now in front, and an empty string on the ready page, which has no
// status line.
QString AskView::statusText() const
{
    return body() == "unavailable" ? m_reason->text() : body() == "checking" ? m_checkingLabel->text() : QString();
}

QStringList AskView::bubbleTexts() const
{
    QStringList out;
    for (const Bubble* b : m_bubbles)
        out << b->text();
    return out;
}

QString AskView::welcomeTitle() const
{
    return m_title->text();
}

QString AskView::welcomeNote() const
{
    return m_note->text();
}

QString AskView::welcomeWarning() const
{
    // Asks about visibility within the welcome page, so the answer is right even while the page or
    // the whole view is off screen.
    return m_warning->isVisibleTo(m_welcome) ? m_warning->text() : QString();
}

QString AskView::poweredBy() const
{
    return m_powered->text();
}

// Coming on screen asks the server again, so a server started or stopped in the meantime is
// noticed without pressing "Check again".
void AskView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_store.refreshStatus();
}

// Picks the page for the status, then refreshes the welcome texts whatever the status is, so they
// are already right when the ready page comes forward.
void AskView::syncStatus()
{
    const AskStore::Status& status = m_store.status();
    switch (status.kind) {
    case AskStore::Status::Kind::checking:
        m_bodies->setCurrentWidget(m_checking);
        break;
    case AskStore::Status::Kind::unavailable:
        m_reason->setText(status.reason);
        m_bodies->setCurrentWidget(m_unavailable);
        break;
    case AskStore::Status::Kind::ready:
        m_bodies->setCurrentWidget(m_ready);
        break;
    }
    const QUrl address = m_store.modelAddress();
    // Whether the server's address is a loopback one decides the title, the note and whether the
    // warning can appear.
    const bool here = platform::Http::isLoopback(address);
    m_title->setText(here ? QStringLiteral("Private, on-device chat") : QStringLiteral("Chat with your model server"));
    m_note->setText(here ? QStringLiteral("Nothing you type leaves this computer.")
                         : QStringLiteral("Questions go to %1.").arg(address.host()));
    // Over plain http to another machine, anyone on the way can read the questions and answers.
    const bool plain = !here && address.scheme() == QLatin1String("http");
    m_warning->setText(plain ? QStringLiteral("Sent over plain http: others on the network can read the chat.") : QString());
    m_warning->setVisible(plain);
    // Blank until a check has found a model to name.
    m_powered->setText(m_store.modelName().isEmpty() ? QString() : "Powered by " + m_store.modelName());
    syncButtons();
}

// Matches bubbles to messages by position and reuses those that fit. While an answer streams in,
// this runs for each new piece, and just the texts are set again instead of the rows being
// rebuilt.
void AskView::syncMessages()
{
    const auto& messages = m_store.messages();
    m_area->setCurrentWidget(messages.isEmpty() ? m_welcome : m_chat);
    // After "New chat" there are more bubbles than messages. Deleting a widget also takes it out
    // of its layout.
    while (m_bubbles.size() > messages.size())
        delete m_bubbles.takeLast();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const bool user = messages[i].role == AskStore::ChatMessage::Role::user;
        // A bubble can't change sides, so from the first mismatch onwards the old ones are removed
        // and the code below makes new ones.
        if (i < m_bubbles.size() && m_bubbles[i]->user() != user) {
            while (m_bubbles.size() > i)
                delete m_bubbles.takeLast();
        }
        if (i >= m_bubbles.size()) {
            auto* bubble = new Bubble(user, m_scroll->widget());
            // The last item is the stretch. With two bubbles the layout counts 3 items, so the new
            // bubble goes in at index 2, right before it.
            m_rows->insertWidget(m_rows->count() - 1, bubble);
            m_bubbles << bubble;
        }
        m_bubbles[i]->setText(messages[i].text);
    }
    // The range may not have grown yet, as layout can happen later; the rangeChanged handler then
    // scrolls once more.
    m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
}

// Has to run after a change of the busy flag, of the status or of the draft, since both buttons
// depend on them.
void AskView::syncButtons()
{
    const bool busy = m_store.busy();
    m_stop->setVisible(busy);
    m_send->setVisible(!busy);
    // Judged by what the field shows, not by the stored draft.
    const bool empty = blankOnSpaces(m_field->text());
    m_send->setEnabled(!empty);
    // The cast is valid because buildReady creates m_send as a GlyphButton. The circle is dimmed
    // to 0.30 for a blank draft and is 0.95 otherwise; being a plain field, it needs the update()
    // below to be repainted.
    static_cast<GlyphButton*>(m_send)->circle = white(empty ? 0.30 : 0.95);
    m_send->update();
}

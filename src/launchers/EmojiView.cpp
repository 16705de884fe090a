/*
 * Joins the search field, group chips and grid into one picker. Typing, choosing a group and
 * picking all end in refresh(), which recomputes the list from the query, the selected group and
 * the stored recents, then updates the widgets. The recents are not cached here: they are read
 * from the defaults each time, so a pick has to store them before it refreshes.
 */
#include "launchers/EmojiView.h"

#include "app/Haptics.h"
#include "app/PaintHelpers.h"
#include "launchers/EmojiGrid.h"
#include "launchers/EmojiPickerLogic.h"
#include "launchers/LauncherWidgets.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "platform/Pasteboard.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using PaintHelpers::white;

namespace {

const QString kRecentsKey = QStringLiteral("emoji_recents");
constexpr int kConfirmationMs = 1200;

} // namespace

// One group chip: its symbol on a rounded square, bright while chosen.
class EmojiView::Chip : public QAbstractButton {
public:
    Chip(const QString& name, const QString& icon, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        // The object name is the group's key: chip() finds the chip by it and refresh() compares
        // it with the selected group.
        setObjectName(name);
        setFixedSize(30, 24);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(name);
        setAccessibleName(name);
    }
    // Set by refresh(), which also asks for the repaint.
    bool chosen = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(chosen ? 0.9 : 0.08));
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        const QRectF glyph((width() - 13) / 2.0, (height() - 13) / 2.0, 13, 13);
        platform::Icons::paint(painter, glyph, m_icon, chosen ? QColor(Qt::black) : white(0.8));
    }

private:
    QString m_icon;
};

EmojiView::EmojiView(platform::Defaults& defaults, platform::Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_pasteboard(pasteboard)
    , m_selected(EmojiPickerLogic::kRecent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const auto search = LauncherWidgets::searchBar(QStringLiteral("Search emoji\u2026"), 34, 12, 13, this);
    m_search = search.field;
    m_confirmation = new QWidget(search.bar);
    auto* confirmation = new QHBoxLayout(m_confirmation);
    confirmation->setContentsMargins(0, 0, 0, 0);
    confirmation->setSpacing(4);
    m_copiedLabel = LauncherWidgets::caption(QStringLiteral("Copied"), 12, 0.75, m_confirmation);
    confirmation->addWidget(m_copiedLabel);
    // In the emoji font of its own, so a joined emoji shows whole.
    m_copiedEmoji = new QLabel(m_confirmation);
    m_copiedEmoji->setTextFormat(Qt::PlainText);
    m_copiedEmoji->setFont(EmojiGrid::emojiFont(13));
    confirmation->addWidget(m_copiedEmoji);
    m_confirmation->hide();
    // The confirmation joins the bar's own row, after the stretching field, so it appears at the
    // right end and the field gives up width while it shows.
    search.bar->layout()->addWidget(m_confirmation);
    column->addWidget(search.bar);
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Return takes the best match, so search, Return, paste needs no pointer.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // The list is computed afresh from the current text, and its first item is the one the
        // grid shows first. With a blank query, Return picks the first item of the selected group.
        const QList<EmojiItem> items = shown();
        if (!items.isEmpty())
            pick(items.first());
    });

    m_chipRow = new QWidget(this);
    auto* chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(4);
    auto addChip = [&](const QString& name, const QString& icon) {
        auto* chip = new Chip(name, icon, m_chipRow);
        connect(chip, &QAbstractButton::clicked, this, [this, name] { selectGroup(name); });
        chips->addWidget(chip);
        m_chips << chip;
    };
    // Recent is not a catalogue group, so its chip is added by hand, ahead of the others.
    addChip(EmojiPickerLogic::kRecent, QStringLiteral("clock"));
    for (const EmojiGroup& g : EmojiLibrary::groups())
        addChip(g.name, g.icon);
    chips->addStretch(1);
    column->addWidget(m_chipRow);

    m_grid = new EmojiGrid(this);
    m_grid->setFixedHeight(108);
    connect(m_grid, &EmojiGrid::picked, this, &EmojiView::pick);
    column->addWidget(m_grid);

    m_empty = LauncherWidgets::caption(QString(), 12, 0.7, this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(90);
    m_empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_empty);
    column->addStretch(1);
    // This has to come last, since refresh() uses the chip row, the grid and the empty label,
    // which are all created above.
    refresh();
}

QString EmojiView::query() const
{
    return m_search->text();
}

QList<EmojiItem> EmojiView::recents() const
{
    return EmojiPickerLogic::recents(m_defaults.stringValue(kRecentsKey, QString()));
}

QList<EmojiItem> EmojiView::shown() const
{
    return EmojiPickerLogic::shown(query(), m_selected, m_defaults.stringValue(kRecentsKey, QString()));
}

void EmojiView::setQuery(const QString& query)
{
    m_search->setText(query);
}

void EmojiView::selectGroup(const QString& name)
{
    m_selected = name;
    refresh();
}

QAbstractButton* EmojiView::chip(const QString& name) const
{
    for (Chip* c : m_chips)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

// Coming from the grid, item refers to the clicked cell's own copy. refresh() may give that cell
// another item, as when the recents reorder, so item must not be read after that call.
void EmojiView::pick(const EmojiItem& item)
{
    Haptics::tap(platform::HapticPattern::Generic);
    // The pasteboard gets the emoji unchanged; only the label below uses the text without U+FE0F.
    m_pasteboard.writeText(item.emoji);
    m_defaults.setString(kRecentsKey, EmojiPickerLogic::picking(m_defaults.stringValue(kRecentsKey, QString()), item));
    m_copied = item;
    // Each timer remembers the number of its pick. With picks at 0 and 500 ms, the first timer
    // fires at 1200, finds the count at 2 and does nothing; the second clears the confirmation at
    // 1700.
    const quint64 pickNumber = ++m_pickCount;
    m_copiedEmoji->setText(EmojiPickerLogic::drawable(item.emoji));
    m_confirmation->show();
    // A later pick keeps its own confirmation for its full time.
    QTimer::singleShot(kConfirmationMs, this, [this, pickNumber] {
        if (pickNumber != m_pickCount)
            return;
        m_copied.reset();
        m_confirmation->hide();
        m_grid->setCopied(std::nullopt);
    });
    // The shown list changes only when the recents are on screen.
    refresh();
}

void EmojiView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Typing on the tab searches at once.
    m_search->setFocus(Qt::OtherFocusReason);
    // The opening group is decided on the first show only, so returning to the picker keeps the
    // group last chosen.
    if (m_appeared)
        return;
    m_appeared = true;
    // The constructor selected Recent, so 12 or more recents open on them. With 11 or fewer, this
    // replaces even a group selected before the first show.
    m_selected = EmojiPickerLogic::openingGroup(int(recents().size()), m_selected);
    refresh();
}

void EmojiView::refresh()
{
    // Chips are hidden during a search because the query then decides the list. The selected group
    // is kept and applies again once the query is blank.
    const bool searching = !EmojiPickerLogic::isBlank(query());
    m_chipRow->setVisible(!searching);
    for (Chip* c : m_chips) {
        c->chosen = c->objectName() == m_selected;
        c->update();
    }
    const QList<EmojiItem> items = shown();
    // The mark is set first, so the layout made by setItems() already draws the copied emoji
    // highlighted.
    m_grid->setCopied(m_copied);
    m_grid->setItems(items);
    // The grid and the empty label take turns: exactly one of them is set visible.
    m_grid->setVisible(!items.isEmpty());
    m_empty->setText(EmojiPickerLogic::emptyText(query()));
    m_empty->setVisible(items.isEmpty());
}

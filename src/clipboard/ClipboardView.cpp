#include "clipboard/ClipboardView.h"

#include "app/PaintHelpers.h"
#include "app/RoundSymbolButton.h"
#include "app/WheelScroll.h"
#include "clipboard/ClipFilter.h"
#include "clipboard/ClipTabLogic.h"
#include "clipboard/ClipboardRules.h"
#include "clipboard/ClipboardStore.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "platform/ImageFile.h"
#include "platform/RunThenCallback.h"
#include "platform/Workspace.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

using PaintHelpers::pixelFont;
using PaintHelpers::white;

const QString kPausedKey = QStringLiteral("clip_paused");
const QString kFilterKey = QStringLiteral("clip_filter");
const QString kIgnoredKey = QStringLiteral("clip_ignored_apps");
const QColor kOrange(255, 159, 10);

// A filter chip: its title on a capsule, filled while selected.
class FilterChip : public QAbstractButton {
public:
    FilterChip(const QString& title, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setFont(pixelFont(font(), 11, QFont::DemiBold));
        setFixedHeight(24);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return { fontMetrics().horizontalAdvance(text()) + 20, 24 }; }

protected:
    void nextCheckState() override { }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            p.fillPath(capsule, white(0.16));
        }
        p.setPen(isChecked() ? QColor(Qt::white) : white(0.55));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The search field on its rounded box, with the magnifying glass in front.
class SearchBox : public QWidget {
public:
    SearchBox(QLineEdit* field, QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(180, 28);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10 + 11 + 6, 0, 10, 0);
        row->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 9, 9);
        p.fillPath(box, white(0.08));
        platform::Icons::paint(p, QRectF(10, (height() - 11) / 2.0, 11, 11), "magnifyingglass", white(0.5));
    }
};

// The options menu's face: a symbol in a soft circle.
QToolButton* makeOptionsButton(QWidget* parent)
{
    auto* button = new RoundSymbolButton(QStringLiteral("ellipsis"), QString(),
        { .diameter = 28, .inset = 7, .fill = 0.08, .hoverFill = 0.14, .ink = 1, .focus = Qt::TabFocus }, parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAccessibleName(QStringLiteral("Clipboard options"));
    return button;
}

} // namespace

ClipboardView::ClipboardView(
    ClipboardStore& store, platform::Defaults& defaults, platform::Workspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_workspace(workspace)
    , m_paused(new QWidget(this))
    , m_search(new QLineEdit)
    , m_options(makeOptionsButton(this))
    , m_menu(new QMenu(this))
    , m_scroll(new QScrollArea(this))
    , m_row(new QWidget)
    , m_empty(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Paused notice.
    auto* pausedRow = new QHBoxLayout(m_paused);
    pausedRow->setContentsMargins(0, 0, 0, 0);
    pausedRow->setSpacing(4);
    auto* pausedIcon = new QLabel(m_paused);
    pausedIcon->setPixmap(platform::Icons::pixmap("pause.circle.fill", 10, kOrange, devicePixelRatioF()));
    auto* pausedText = new QLabel(QStringLiteral("Recording is paused"), m_paused);
    pausedText->setFont(pixelFont(font(), 10));
    QPalette orange = pausedText->palette();
    orange.setColor(QPalette::WindowText, kOrange);
    pausedText->setPalette(orange);
    pausedRow->addWidget(pausedIcon);
    pausedRow->addWidget(pausedText);
    pausedRow->addStretch(1);
    column->addWidget(m_paused);

    // Header: search, chips, options.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFrame(false);
    m_search->setFont(pixelFont(font(), 11));
    QPalette field = m_search->palette();
    field.setColor(QPalette::Base, Qt::transparent);
    field.setColor(QPalette::Text, Qt::white);
    field.setColor(QPalette::PlaceholderText, PaintHelpers::faintText());
    m_search->setPalette(field);
    header->addWidget(new SearchBox(m_search, this));
    for (ClipFilter filter : ClipFilters::allCases()) {
        auto* chip = new FilterChip(ClipFilters::title(filter), this);
        connect(chip, &QAbstractButton::clicked, this,
            [this, raw = ClipFilters::toRaw(filter)] { m_defaults.setString(kFilterKey, raw); });
        header->addWidget(chip);
        m_chips << chip;
    }
    header->addStretch(1);
    m_options->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &ClipboardView::rebuildMenu);
    header->addWidget(m_options);
    column->addLayout(header);

    // Cards, or the empty text.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(134 + 4);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    auto* rowLayout = new QHBoxLayout(m_row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    rowLayout->setSpacing(8);
    rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_scroll->setWidget(m_row);
    wheelScrollsHorizontally(m_scroll);
    column->addWidget(m_scroll);

    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setMinimumHeight(110);
    m_empty->setFont(pixelFont(font(), 11));
    QPalette dim = m_empty->palette();
    dim.setColor(QPalette::WindowText, white(0.5));
    m_empty->setPalette(dim);
    column->addWidget(m_empty);
    column->addStretch(1);

    connect(&m_store, &ClipboardStore::itemsChanged, this, &ClipboardView::rebuild);
    connect(&m_store, &ClipboardStore::justCopiedChanged, this, &ClipboardView::refreshCards);
    connect(m_search, &QLineEdit::textChanged, this, &ClipboardView::rebuild);
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kFilterKey)
            rebuild();
        else if (key == kPausedKey)
            refreshHeader();
    });
    rebuild();
}

void ClipboardView::refreshHeader()
{
    const bool paused = m_defaults.boolValue(kPausedKey, false);
    m_paused->setVisible(paused);
    static_cast<RoundSymbolButton*>(m_options)->setSymbol(paused ? "pause.circle.fill" : "ellipsis");
    const QString filterRaw = m_defaults.stringValue(kFilterKey, QStringLiteral("all"));
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(ClipFilters::toRaw(ClipFilters::allCases()[i]) == filterRaw);
}

void ClipboardView::rebuild()
{
    refreshHeader();
    const QList<ClipItem> shown = ClipTabLogic::filtered(
        m_store.items(), m_defaults.stringValue(kFilterKey, QStringLiteral("all")), m_search->text());

    // A card may be the one whose click led here: let it finish its event before it goes.
    for (ClipCard* card : std::as_const(m_cards)) {
        card->hide();
        m_row->layout()->removeWidget(card);
        card->disconnect(this);
        card->deleteLater();
    }
    m_cards.clear();
    QSet<QString> pictures;
    QSet<QString> files;
    for (qsizetype i = 0; i < shown.size() && i < ClipTabLogic::maxCards; ++i) {
        auto* card = new ClipCard(shown[i], *this, m_row);
        connect(card, &ClipCard::copyRequested, &m_store, &ClipboardStore::copy);
        connect(card, &ClipCard::removeRequested, &m_store, &ClipboardStore::remove);
        connect(card, &ClipCard::pinRequested, &m_store, &ClipboardStore::togglePin);
        connect(card, &ClipCard::hoverChanged, this, &ClipboardView::setHovered);
        m_row->layout()->addWidget(card);
        m_cards << card;
        if (shown[i].imageFile)
            pictures.insert(*shown[i].imageFile);
        if (shown[i].paths && !shown[i].paths->isEmpty())
            files.insert(shown[i].paths->first());
    }
    // Keep only the pictures and file icons still shown.
    for (auto it = m_thumbnails.begin(); it != m_thumbnails.end();)
        it = pictures.contains(it.key()) ? std::next(it) : m_thumbnails.erase(it);
    for (auto it = m_fileIcons.begin(); it != m_fileIcons.end();)
        it = files.contains(it.key()) ? std::next(it) : m_fileIcons.erase(it);

    m_scroll->setVisible(!m_cards.isEmpty());
    m_empty->setVisible(m_cards.isEmpty());
    m_empty->setText(ClipTabLogic::emptyText(m_store.items().isEmpty(), m_search->text()));
    refreshCards();
}

void ClipboardView::refreshCards()
{
    const auto copied = m_store.justCopied();
    for (ClipCard* card : std::as_const(m_cards)) {
        card->setJustCopied(copied == card->item().id);
        card->setHovered(m_hovered == card->item().id);
    }
}

void ClipboardView::setHovered(const QUuid& id, bool inside)
{
    if (inside)
        m_hovered = id;
    else if (m_hovered == id)
        m_hovered.reset();
    refreshCards();
}

void ClipboardView::rebuildMenu()
{
    m_menu->clear();
    QAction* pause = m_menu->addAction(QStringLiteral("Pause recording"));
    pause->setCheckable(true);
    pause->setChecked(m_defaults.boolValue(kPausedKey, false));
    connect(pause, &QAction::toggled, this, [this](bool on) { m_defaults.setBool(kPausedKey, on); });
    QAction* clear = m_menu->addAction(QStringLiteral("Clear history"));
    clear->setEnabled(!m_store.items().isEmpty());
    connect(clear, &QAction::triggered, &m_store, &ClipboardStore::clear);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Don't record copies from:"))->setEnabled(false);

    // The applications are named once the installed ones are known (at once, but just after the
    // start); a menu built again meanwhile takes its own answer.
    const quint64 generation = ++m_menuGeneration;
    m_workspace.runningApplications(this, [this, generation](const QList<platform::RunningApp>& running) {
        if (generation != m_menuGeneration)
            return;
        const QString ignoredRaw = m_defaults.stringValue(kIgnoredKey, QString());
        const QSet<QString> ignored = ClipboardRules::parse(ignoredRaw);
        for (const auto& app :
            ClipTabLogic::runningApps(running, m_workspace.ownId(), ignoredRaw, platform::Calendar::current().locale)) {
            QAction* toggle = m_menu->addAction(app.name);
            toggle->setCheckable(true);
            toggle->setChecked(ignored.contains(app.id));
            connect(toggle, &QAction::toggled, this, [this, id = app.id] {
                m_defaults.setString(kIgnoredKey, ClipboardRules::toggled(id, m_defaults.stringValue(kIgnoredKey, QString())));
            });
        }
    });
}

QPixmap ClipboardView::thumbnail(const ClipItem& item, const QSize& size)
{
    if (!item.imageFile)
        return {};
    const QString name = *item.imageFile;
    const auto cached = m_thumbnails.constFind(name);
    if (cached != m_thumbnails.constEnd())
        return *cached;
    if (m_loadingThumbnails.contains(name))
        return {};
    // Decoded once, off the main thread, at the card's size (filling it) when a card first shows
    // it; the card shows its placeholder until then, and for a picture that cannot be read.
    m_loadingThumbnails.insert(name);
    const QSize target = size * devicePixelRatioF();
    platform::runThenCallback(
        [path = m_store.imagePath(item), target] {
            QImage image = platform::ImageFile::readCovering(path, target);
            if (!image.isNull()) {
                // Crop the centre to the card's proportions.
                const QSize fill = target.scaled(image.size(), Qt::KeepAspectRatio);
                image = image.copy(QRect(QPoint((image.width() - fill.width()) / 2, (image.height() - fill.height()) / 2), fill));
            }
            return image;
        },
        this,
        [this, name](const QImage& image) {
            m_loadingThumbnails.remove(name);
            if (!showsPicture(name))
                return;
            m_thumbnails.insert(name, QPixmap::fromImage(image));
            for (ClipCard* card : std::as_const(m_cards)) {
                if (card->item().imageFile == name)
                    card->update();
            }
        });
    return {};
}

bool ClipboardView::showsPicture(const QString& name) const
{
    return std::any_of(m_cards.begin(), m_cards.end(), [&](const ClipCard* card) { return card->item().imageFile == name; });
}

QIcon ClipboardView::appIcon(const std::optional<QString>& id)
{
    if (!id)
        return {};
    if (const auto kept = m_appIcons.constFind(*id); kept != m_appIcons.constEnd())
        return *kept;
    // The placeholder until the icon is read.
    m_appIcons.insert(*id, QIcon());
    m_workspace.applicationIcon(*id, this, [this, id = *id](const QIcon& icon) {
        m_appIcons.insert(id, icon);
        for (ClipCard* card : std::as_const(m_cards)) {
            if (card->item().sourceBundle == id)
                card->update();
        }
    });
    return m_appIcons.value(*id);
}

QIcon ClipboardView::fileIcon(const QString& path)
{
    if (const auto kept = m_fileIcons.constFind(path); kept != m_fileIcons.constEnd())
        return *kept;
    m_fileIcons.insert(path, QIcon());
    m_workspace.fileIcon(path, this, [this, path](const QIcon& icon) {
        m_fileIcons.insert(path, icon);
        for (ClipCard* card : std::as_const(m_cards)) {
            if (card->item().paths && card->item().paths->value(0) == path)
                card->update();
        }
    });
    return m_fileIcons.value(path);
}

QDateTime ClipboardView::now() const
{
    return platform::Clock::currentTime();
}

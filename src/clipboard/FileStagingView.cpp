/*
 * Shows the shelf as two drop targets side by side and keeps tiles, hint and warning in step with
 * the store. Files dropped on the zone go to the store, whose entriesChanged signal leads to
 * rebuild(), where the current files are compared with the tiles already made. Clicks and drops on
 * the send tile, and a tile's own send request, go through send(), whose outcome shows or hides
 * the warning and resizes both targets. The view keeps no file list of its own: the store gives
 * the order, and m_tiles only finds a tile by its path.
 */
#include "clipboard/FileStagingView.h"

#include "app/PaintHelpers.h"
#include "app/WheelScroll.h"
#include "clipboard/FileDropTarget.h"
#include "clipboard/ShelfItemView.h"
#include "platform/Defaults.h"
#include "platform/FileViewer.h"
#include "platform/Icons.h"
#include "platform/NearbyShare.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using PaintHelpers::pixelFont;
using PaintHelpers::white;

const QString kRetentionKey = QStringLiteral("shelf_retention");
const QColor kOrange(255, 159, 10);
// Height of both targets and width of the send tile. fitTargets() takes the warning's room from
// this figure, not from the current height, so repeated calls do not add up.
constexpr int kSide = 170;

QLabel* label(const QString& text, int size, QFont::Weight weight, double alpha, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(pixelFont(parent->font(), size, weight));
    l->setAlignment(Qt::AlignCenter);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, white(alpha));
    l->setPalette(pal);
    return l;
}

QLabel* symbol(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(platform::Icons::pixmap(name, 24, white(0.9), parent->devicePixelRatioF()));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The column of symbol, title and hint that both targets show.
QWidget* targetFace(const QString& icon, const QString& title, QLabel* hint, QWidget* parent)
{
    auto* face = new QWidget(parent);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(symbol(icon, face));
    column->addWidget(label(title, 13, QFont::DemiBold, 1.0, face));
    hint->setParent(face);
    column->addWidget(hint);
    column->addStretch(1);
    return face;
}

// The tile that sends files to a paired device: clicked, or with files dropped on it.
class SendTile : public FileDropTarget<QAbstractButton> {
public:
    explicit SendTile(QWidget* parent)
        : FileDropTarget(parent)
    {
        setFixedSize(kSide, kSide);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Send to Device"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* hint = label(QStringLiteral("Send to a phone paired with KDE Connect"), 10, QFont::Normal, 0.62, this);
        hint->setWordWrap(true);
        auto* face = targetFace("airplayaudio", QStringLiteral("Send to Device"), hint, this);
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(face);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(shape, white(isTargeted() ? 0.16 : 0.07));
    }
};

// The dashed zone that takes dropped files onto the shelf.
class DropZone : public FileDropTarget<QWidget> {
public:
    explicit DropZone(QWidget* parent)
        : FileDropTarget(parent)
    {
        setObjectName(QStringLiteral("shelfDropZone"));
        setFixedHeight(kSide);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 1 px pen is centred on its path, so the box is drawn in by half a pixel: at height 170
        // the path runs from 0.5 to 169.5 and the stroke fills 0 to 170, with nothing cut off at
        // the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 16, 16);
        p.fillPath(shape, white(isTargeted() ? 0.12 : 0.03));
        QPen dash(white(isTargeted() ? 0.6 : 0.22), 1);
        dash.setDashPattern({ 5, 5 });
        p.setPen(dash);
        p.drawPath(shape);
    }
};

// The options button: an ellipsis on a soft capsule.
class OptionsButton : public QToolButton {
public:
    explicit OptionsButton(QWidget* parent)
        : QToolButton(parent)
    {
        setFixedSize(24, 18);
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Shelf options"));
        setAccessibleName(QStringLiteral("Shelf options"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(capsule, white(underMouse() ? 0.18 : 0.1));
        platform::Icons::paint(p, QRectF((width() - 12) / 2.0, (height() - 12) / 2.0, 12, 12), "ellipsis", Qt::white);
    }
};

// Asks which device gets the files, with a menu at the pointer; none when dismissed. The menu
// belongs to the view, while there is one, so that it takes the panel's colours.
std::optional<QString> pickFromMenu(const QList<platform::NearbyDevice>& devices, QWidget* view)
{
    QMenu menu(view);
    menu.addAction(QStringLiteral("Send to"))->setEnabled(false);
    for (const platform::NearbyDevice& d : devices)
        menu.addAction(d.name)->setData(d.id);
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen || !chosen->data().isValid())
        return std::nullopt;
    return chosen->data().toString();
}

} // namespace

FileStagingView::FileStagingView(ShelfStore& shelf, platform::Defaults& defaults, platform::Workspace& workspace,
    platform::FileViewer& viewer, QWidget* parent)
    : QWidget(parent)
    , m_shelf(shelf)
    , m_defaults(defaults)
    , m_workspace(workspace)
    , m_viewer(viewer)
    , m_pick([view = QPointer<QWidget>(this)](const QList<platform::NearbyDevice>& devices) {
        // The view is held weakly: should it be gone when the picker runs, pickFromMenu() gets
        // null and the menu opens without a parent.
        return pickFromMenu(devices, view);
    })
    , m_sendTile(new SendTile(this))
    , m_dropZone(new DropZone(this))
    , m_empty(nullptr)
    , m_hint(nullptr)
    , m_scroll(new QScrollArea(m_dropZone))
    , m_row(new QWidget)
    , m_options(new OptionsButton(m_dropZone))
    , m_menu(new QMenu(this))
    , m_warning(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(m_sendTile, 0, Qt::AlignTop);
    row->addWidget(m_dropZone, 1, Qt::AlignTop);
    column->addLayout(row);

    // The drop zone: its empty face or the row of tiles, with the options button on top.
    auto* zone = new QVBoxLayout(m_dropZone);
    zone->setContentsMargins(0, 0, 0, 0);
    m_hint = label(QString(), 10, QFont::Normal, 0.62, this);
    m_hint->setWordWrap(true);
    m_empty = targetFace("tray.and.arrow.down", QStringLiteral("Drop files here"), m_hint, m_dropZone);
    zone->addWidget(m_empty);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The row keeps its own width instead of being squeezed into the viewport, and SetFixedSize
    // below makes it follow its tiles; that is what leaves something to scroll.
    m_scroll->setWidgetResizable(false);
    m_row->setAutoFillBackground(false);
    // The row's layout is in place before setWidget(), as QScrollArea requires. That call also
    // takes ownership of the row, which was made without a parent.
    auto* tiles = new QHBoxLayout(m_row);
    tiles->setContentsMargins(10, 10, 10, 10);
    tiles->setSpacing(10);
    tiles->setSizeConstraint(QLayout::SetFixedSize);
    m_scroll->setWidget(m_row);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    wheelScrollsHorizontally(m_scroll);
    zone->addWidget(m_scroll);
    m_options->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &FileStagingView::rebuildMenu);
    // The button is in no layout: placeOptions() sets its position, and it has to stay above the
    // face and the scroll area that fill the zone.
    m_options->raise();
    // The zone's width is set by the layout, so its resizes are watched here to keep the button in
    // the corner.
    m_dropZone->installEventFilter(this);

    m_warning->setText(QStringLiteral("No paired device is reachable. Open KDE Connect on your phone and try again."));
    m_warning->setFont(pixelFont(font(), 10));
    m_warning->setWordWrap(true);
    QPalette orange = m_warning->palette();
    orange.setColor(QPalette::WindowText, kOrange);
    m_warning->setPalette(orange);
    m_warning->hide();
    column->addWidget(m_warning);
    column->addStretch(1);

    connect(m_sendTile, &QAbstractButton::clicked, this, [this] {
        const QList<QUrl> files = m_shelf.files();
        if (!files.isEmpty())
            send(files);
    });
    static_cast<SendTile*>(m_sendTile)->onDrop = [this](const QList<QUrl>& urls) { send(urls); };
    static_cast<DropZone*>(m_dropZone)->onDrop = [this](const QList<QUrl>& urls) { m_shelf.add(urls); };
    connect(&m_shelf, &ShelfStore::entriesChanged, this, &FileStagingView::rebuild);
    // rebuild() is called even though the purge may remove nothing, because the hint names the
    // retention and has to change with it.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key != kRetentionKey)
            return;
        m_shelf.purge();
        rebuild();
    });
    rebuild();
}

QString FileStagingView::retentionText(const QString& raw)
{
    switch (ShelfRetentions::fromRaw(raw)) {
    case ShelfRetention::Hour:
        return QStringLiteral("Kept for an hour");
    case ShelfRetention::Day:
        return QStringLiteral("Kept for a day");
    case ShelfRetention::Week:
        return QStringLiteral("Kept for a week");
    case ShelfRetention::Forever:
        return QStringLiteral("Kept until you remove it");
    }
    return {};
}

// Walks the shelf instead of the hash, which has no order, so the result follows the shelf; a file
// with no tile is left out.
QList<ShelfItemView*> FileStagingView::tiles() const
{
    QList<ShelfItemView*> out;
    for (const QUrl& url : m_shelf.files()) {
        if (ShelfItemView* tile = m_tiles.value(url.toLocalFile()))
            out << tile;
    }
    return out;
}

void FileStagingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shelf.purge();
}

// Matches tiles to files by local path. With tiles for a, b and c and a shelf now holding c, a and
// d, the loop takes out c and a, makes d and lays them out as c, a, d; b is left in m_tiles and is
// dropped afterwards. A reused tile keeps its connections, so they are made only once.
void FileStagingView::rebuild()
{
    const QList<QUrl> files = m_shelf.files();
    m_empty->setVisible(files.isEmpty());
    m_scroll->setVisible(!files.isEmpty());
    m_hint->setText(retentionText(m_defaults.stringValue(kRetentionKey, QStringLiteral("day")))
        + QStringLiteral(" \u00B7 Alt-click to remove"));

    // Tiles stay while their file stays on the shelf; the one whose click led here finishes its
    // event before it goes.
    QHash<QString, ShelfItemView*> kept;
    auto* layout = static_cast<QHBoxLayout*>(m_row->layout());
    // Read by the same index as files, so it must hold one entry per file in the same order.
    const QList<std::optional<QString>> timesLeft = m_shelf.timesLeft(files);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QUrl& url = files[i];
        const QString path = url.toLocalFile();
        // Taken out rather than looked up: what is still in m_tiles after the loop is what has no
        // file any more. This relies on each path occurring once in files.
        ShelfItemView* tile = m_tiles.take(path);
        if (!tile) {
            tile = new ShelfItemView(url, m_workspace, m_row);
            connect(tile, &ShelfItemView::previewRequested, this, [this](const QUrl& u) { m_viewer.preview(u.toLocalFile()); });
            connect(tile, &ShelfItemView::revealRequested, this, [this](const QUrl& u) { m_viewer.reveal(u.toLocalFile()); });
            connect(tile, &ShelfItemView::sendRequested, this, [this](const QUrl& u) { send({ u }); });
            connect(tile, &ShelfItemView::removeRequested, &m_shelf, &ShelfStore::remove);
        }
        // Removing and adding again moves a kept tile to the end, so after the loop the row is in
        // shelf order; for a new tile the removal does nothing.
        layout->removeWidget(tile);
        layout->addWidget(tile, 0, Qt::AlignTop);
        tile->setTimeLeft(timesLeft[i]);
        tile->show();
        kept.insert(path, tile);
    }
    for (ShelfItemView* gone : std::as_const(m_tiles)) {
        gone->hide();
        layout->removeWidget(gone);
        // Cuts the preview, reveal and send connections, which end in this view, so a tile
        // awaiting deletion can no longer set them off.
        gone->disconnect(this);
        gone->deleteLater();
    }
    m_tiles = kept;
    m_row->adjustSize();
    placeOptions();
}

bool FileStagingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dropZone && event->type() == QEvent::Resize)
        placeOptions();
    return QWidget::eventFilter(watched, event);
}

// The position comes from the zone's current width, so this must run again after each resize: with
// a zone 400 px wide and a button of 24, x is 370.
void FileStagingView::placeOptions()
{
    // Over the zone's top-right corner, 6 px in.
    m_options->move(m_dropZone->width() - 6 - m_options->width(), 6);
    m_options->raise();
}

void FileStagingView::rebuildMenu()
{
    m_menu->clear();
    m_menu->addSection(QStringLiteral("Keep files on the shelf for"));
    const QString raw = m_defaults.stringValue(kRetentionKey, QStringLiteral("day"));
    auto* group = new QActionGroup(m_menu);
    // Indexed in step with allCases(), so it needs a title for each retention, in the same order.
    const QStringList titles { "1 hour", "1 day", "1 week", "Until removed" };
    for (qsizetype i = 0; i < ShelfRetentions::allCases().size(); ++i) {
        const QString value = ShelfRetentions::toRaw(ShelfRetentions::allCases()[i]);
        QAction* option = m_menu->addAction(titles[i]);
        option->setCheckable(true);
        // A stored text that is no retention leaves every option unchecked.
        option->setChecked(value == raw);
        group->addAction(option);
        connect(option, &QAction::triggered, this, [this, value] { m_defaults.setString(kRetentionKey, value); });
    }
    if (!m_shelf.files().isEmpty()) {
        m_menu->addSeparator();
        connect(m_menu->addAction(QStringLiteral("Clear shelf")), &QAction::triggered, this,
            [this] { m_shelf.setEntries({}); });
    }
}

// The answer may come after the view is gone, so the callback holds it weakly and then drops the
// result. A later success also clears an earlier warning.
void FileStagingView::send(const QList<QUrl>& urls)
{
    m_shelf.sendToDevice(urls, m_pick, [view = QPointer<FileStagingView>(this)](bool sent) {
        if (view)
            view->setSendFailed(!sent);
    });
}

void FileStagingView::setSendFailed(bool failed)
{
    m_sendFailed = failed;
    m_warning->setVisible(failed);
    fitTargets();
}

// The tool keeps the targets' height in all: the warning's lines come out of the two targets, so
// they stay within the panel's content area instead of falling below it.
void FileStagingView::fitTargets()
{
    // A warning wrapped to 24 px plus the spacing of 8 gives a room of 32, so both targets shrink
    // to 138, and 138 + 8 + 24 makes 170 again. Without a warning the room is 0 and the full
    // height comes back.
    int room = 0;
    if (m_sendFailed) {
        const int spacing = layout()->spacing();
        // The column has no side margins, so the view's width is the label's; the lower bound of 1
        // covers a view that has no width yet.
        room = m_warning->heightForWidth(std::max(1, width())) + spacing;
    }
    m_sendTile->setFixedHeight(kSide - room);
    m_dropZone->setFixedHeight(kSide - room);
}

void FileStagingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can wrap the warning onto more or fewer lines; without a warning the targets'
    // height does not depend on the width.
    if (m_sendFailed)
        fitTargets();
}

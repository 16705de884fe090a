/*
 * Shows one shelf file as a tile: a painted square with its thumbnail or icon, the name below it
 * and, if set, the time left. Showing the tile starts background loads, whose callbacks store the
 * picture or icon and repaint. The buttons, the menu and Alt-click only emit signals with the
 * file's URL, so the tile never changes the shelf itself. A left press records a point in
 * m_pressAt, which then ends either as a drag in the move handler or as a click in the release
 * handler.
 */
#include "clipboard/ShelfItemView.h"

#include "app/PaintHelpers.h"
#include "clipboard/ImageLogic.h"
#include "platform/Icons.h"
#include "platform/ImageFile.h"
#include "platform/RunThenCallback.h"
#include "platform/Workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

using PaintHelpers::pixelFont;
using PaintHelpers::white;

constexpr int kSquare = 58;
constexpr int kWidth = 66;
constexpr int kThumbnailSide = 160;

// A round button over the square: one symbol on a dark circle.
class CircleButton : public QAbstractButton {
public:
    CircleButton(const QString& symbol, double glyph, double padding, const QString& label, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_glyph(glyph)
        , m_padding(padding)
    {
        // The symbol plus its padding on both sides: 9 + 2 × 3 = 15 for the preview button and 8 +
        // 2 × 4 = 16 for the remove button.
        const int side = int(std::ceil(glyph + 2 * padding));
        setFixedSize(side, side);
        setAccessibleName(label);
        setToolTip(label);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.55f));
        p.drawEllipse(QRectF(rect()));
        platform::Icons::paint(p, QRectF(m_padding, m_padding, m_glyph, m_glyph), m_symbol, Qt::white);
    }

private:
    QString m_symbol;
    double m_glyph;
    double m_padding;
};

// text laid out in at most lines lines of width, the last one cut with an ellipsis.
QString fitLines(const QString& text, const QFont& font, double width, int lines)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // File names often have no spaces, so a line may also break inside a word.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last line takes all the remaining text, not just what the layout would fit, so that
        // elidedText can mark what is cut; text that fits gets no ellipsis.
        if (out.size() == lines - 1) {
            out << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out.join(u'\n');
}

} // namespace

ShelfItemView::ShelfItemView(const QUrl& url, platform::Workspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_workspace(workspace)
    , m_preview(new CircleButton("eye.fill", 9, 3, QStringLiteral("Preview"), this))
    , m_remove(new CircleButton("xmark", 8, 4, QStringLiteral("Remove from shelf"), this))
    , m_name(new QLabel(this))
    , m_time(new QLabel(this))
    , m_menu(new QMenu(this))
{
    setAccessibleName(QFileInfo(url.toLocalFile()).fileName());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // Keeps room for the square, which is painted and not a widget; the two buttons are placed
    // over it by hand below.
    column->addSpacing(kSquare);
    m_name->setFont(pixelFont(font(), 9));
    m_name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_name->setFixedWidth(kWidth);
    // Uses the accessible name set above, and needs the label's final font, since the line breaks
    // are measured with it.
    m_name->setText(fitLines(accessibleName(), m_name->font(), kWidth, 2));
    column->addWidget(m_name, 0, Qt::AlignHCenter);
    m_time->setFont(pixelFont(font(), 8));
    m_time->setAlignment(Qt::AlignHCenter);
    QPalette dim = m_time->palette();
    dim.setColor(QPalette::WindowText, white(0.6));
    m_time->setPalette(dim);
    m_time->hide();
    column->addWidget(m_time, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setFixedWidth(kWidth);

    // The square spans x from 4 to 62, so the preview button sits at 7 and the remove button at 62
    // - 3 - 16 = 43.
    const QRectF box = square();
    m_preview->move(int(box.left() + 3), int(box.top() + 3));
    m_remove->move(int(box.right() - 3 - m_remove->width()), int(box.top() + 3));
    m_preview->hide();
    m_remove->hide();
    connect(m_preview, &QAbstractButton::clicked, this, [this] { emit previewRequested(m_url); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(m_url); });

    connect(m_menu->addAction(QStringLiteral("Preview")), &QAction::triggered, this, [this] { emit previewRequested(m_url); });
    connect(m_menu->addAction(QStringLiteral("Send to Device")), &QAction::triggered, this, [this] { emit sendRequested(m_url); });
    connect(m_menu->addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, this,
        [this] { emit revealRequested(m_url); });
    connect(m_menu->addAction(QStringLiteral("Remove")), &QAction::triggered, this, [this] { emit removeRequested(m_url); });
}

// With no text the label is hidden, so it takes no room in the column.
void ShelfItemView::setTimeLeft(const std::optional<QString>& text)
{
    m_time->setText(text.value_or(QString()));
    m_time->setVisible(text.has_value());
}

void ShelfItemView::setHovering(bool hovering)
{
    m_hovering = hovering;
    m_preview->setVisible(hovering);
    m_remove->setVisible(hovering);
    update();
}

QRectF ShelfItemView::square() const
{
    // Centred across the tile: (66 - 58) / 2 leaves 4 on each side.
    return QRectF((kWidth - kSquare) / 2.0, 0, kSquare, kSquare);
}

std::unique_ptr<QMimeData> ShelfItemView::dragData() const
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({ m_url });
    return data;
}

// Runs on a worker thread, so it works from the path alone and touches no tile. A file that is not
// an accepted picture gives a null image.
QImage ShelfItemView::loadThumbnail(const QString& path)
{
    if (!ImageLogic::isInput(path))
        return {};
    return platform::ImageFile::read(path, kThumbnailSide);
}

void ShelfItemView::loadThumbnailAsync()
{
    // Decoded off the main thread each time the tile appears; kept only by the tile.
    platform::runThenCallback([path = m_url.toLocalFile()] { return loadThumbnail(path); }, this, [this](const QImage& thumb) {
        // A failed read leaves an earlier thumbnail, or the icon, in place.
        if (thumb.isNull())
            return;
        m_thumb = thumb;
        update();
    });
}

void ShelfItemView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadThumbnailAsync();
    // The icon of the file's kind, found off the main thread once; the plain symbol until then.
    if (!m_iconAsked) {
        // Set before the request, so that hiding and showing the tile while the answer is pending
        // does not ask again.
        m_iconAsked = true;
        m_workspace.fileIcon(m_url.toLocalFile(), this, [this](const QIcon& icon) {
            m_icon = icon;
            update();
        });
    }
}

void ShelfItemView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = square();
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    p.fillPath(clip, white(0.07));
    // Rounds the corners of whatever is drawn from here on, and cuts off the parts of a thumbnail
    // that reach past the square.
    p.setClipPath(clip);
    if (!m_thumb.isNull()) {
        // Scaled to fill the square, centred.
        const QSizeF fill = QSizeF(m_thumb.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A 160 × 80 thumbnail grows to cover the square at 116 × 58, so 29 on the left and right
        // fall to the clip.
        p.drawImage(QRectF(box.center() - QPointF(fill.width() / 2, fill.height() / 2), fill), m_thumb);
        return;
    }
    const QRectF inner = box.adjusted(6, 6, -6, -6);
    if (!m_icon.isNull())
        m_icon.paint(&p, inner.toRect());
    else
        platform::Icons::paint(p, inner, QFileInfo(m_url.toLocalFile()).isDir() ? "folder.fill" : "doc", white(0.8));
}

void ShelfItemView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

// Qt sends no leave event when the pointer moves onto a child, so the buttons stay visible while
// they are being used.
void ShelfItemView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ShelfItemView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons leave m_pressAt empty, so they can start neither a drag nor a click.
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void ShelfItemView::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes, so 3 across and 4 down count as 7; a smaller wobble
    // leaves the press a click.
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which runs its own event loop until the drop: later moves cannot start
    // a second drag, and the release does not count as a click.
    m_pressAt.reset();
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, hence release().
    drag->setMimeData(dragData().release());
    // Unlike the painted tile, the drag picture shows the whole image: 160 × 80 becomes 58 × 29.
    if (!m_thumb.isNull())
        drag->setPixmap(QPixmap::fromImage(m_thumb.scaled(kSquare, kSquare, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Only copying is offered, so a drop target is not invited to move the file away.
    drag->exec(Qt::CopyAction);
}

void ShelfItemView::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the reset below empties m_pressAt. Letting go outside the tile calls the
    // click off.
    const bool click = m_pressAt && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressAt.reset();
    // Alt-click removes; a plain click does nothing.
    if (click && (event->modifiers() & Qt::AltModifier))
        emit removeRequested(m_url);
    QWidget::mouseReleaseEvent(event);
}

void ShelfItemView::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once, and the menu built in the constructor is used each time.
    m_menu->popup(event->globalPos());
}

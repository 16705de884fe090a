/*
 * Builds the message editor: a text field, a live preview, an animation picker, a colour button
 * and the two notch buttons. Editing controls do not touch the preview themselves; they write to
 * the settings, whose changed signal leads to reload(), which refreshes the preview and the
 * controls for that key. A change made elsewhere thus arrives by the same path. The colour dialog
 * writes through as well, and remembers the earlier stored components so that a rejection can put
 * them back. While it exists, the view keeps a hold on the panel.
 */
#include "panel/MessageView.h"

#include "panel/DotMatrixScroller.h"
#include "panel/LiveActivityCenter.h"
#include "panel/LiveModeSetting.h"
#include "panel/MessageSettings.h"
#include "platform/Defaults.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr double kPitch = 3;
constexpr double kSpeed = 14;
constexpr int kPreviewHeight = 32;
constexpr double kPreviewRadius = 8;

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The black, outlined, rounded strip the preview scrolls in.
class PreviewFrame : public QWidget {
public:
    explicit PreviewFrame(DotMatrixScroller* scroller, QWidget* parent)
        : QWidget(parent)
        , m_scroller(scroller)
    {
        setFixedHeight(kPreviewHeight);
        // The scroller is created without a parent; this makes the frame its owner.
        scroller->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Inside the outline, and clipped to the rounded corners.
        const QRect inner = rect().adjusted(1, 1, -1, -1);
        m_scroller->setGeometry(inner);
        // The mask is in the scroller's own coordinates, hence the origin at 0, 0. Its radius is
        // 7, one less than the frame's 8, because the scroller is inset by one pixel and the two
        // curves should run parallel.
        m_scroller->setMask(QRegion(roundedPath(QRectF(QPointF(0, 0), QSizeF(inner.size())), kPreviewRadius - 1).toFillPolygon().toPolygon()));
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the one-pixel outline on pixel centres; on whole coordinates
        // it would be smeared over two rows.
        const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPreviewRadius);
        painter.fillPath(shape, Qt::black);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
        painter.drawPath(shape);
    }

private:
    DotMatrixScroller* m_scroller;
};

QString pickerLabel(MessageAnimation animation)
{
    const QString raw = MessageAnimations::toRaw(animation);
    return raw.left(1).toUpper() + raw.mid(1);
}

QIcon swatch(const QColor& color)
{
    QPixmap pixmap(28, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 1));
    painter.setBrush(color);
    // 27 by 15 at an offset of 0.5 leaves half the pen's width on each side of the 28 by 16 image,
    // so the outline is not cut off.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 27, 15), 4, 4);
    return QIcon(pixmap);
}

} // namespace

MessageView::MessageView(platform::Defaults& defaults, LiveActivityCenter& center, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_center(center)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Say anything…"));
    column->addWidget(m_field);

    // The empty text and invalid colour are placeholders until the reload calls at the end of the
    // constructor.
    m_preview = new DotMatrixScroller(QString(), QColor(), MessageAnimation::Wave, kPitch, kSpeed);
    column->addWidget(new PreviewFrame(m_preview, this));

    auto* row = new QHBoxLayout();
    m_picker = new QComboBox(this);
    m_picker->setFixedWidth(110);
    // The item shows the label but carries the raw string as data, which is what gets stored and
    // what reload() searches for.
    for (MessageAnimation a : MessageAnimations::allCases())
        m_picker->addItem(pickerLabel(a), MessageAnimations::toRaw(a));
    m_picker->setAccessibleName(QStringLiteral("Animation"));
    row->addWidget(m_picker);
    m_well = new QPushButton(this);
    m_well->setAccessibleName(QStringLiteral("Colour"));
    m_well->setIconSize(QSize(28, 16));
    row->addWidget(m_well);
    row->addStretch(1);
    m_flash = new QPushButton(QStringLiteral("Flash"), this);
    row->addWidget(m_flash);
    m_live = new QPushButton(this);
    row->addWidget(m_live);
    column->addLayout(row);

    // textEdited is emitted for the user's edits and not for setText, so reload() filling the
    // field does not write to the settings again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_defaults.setString(MessageSettings::kText, text);
    });
    // For the same reason activated is used: setCurrentIndex in reload() does not emit it.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_defaults.setString(MessageSettings::kAnimation, m_picker->itemData(index).toString());
    });
    connect(m_well, &QPushButton::clicked, this, &MessageView::openColorDialog);
    connect(m_flash, &QPushButton::clicked, this, [this] { m_center.flash(2.5); });
    connect(m_live, &QPushButton::clicked, this, [this] { LiveModeSetting::toggle(m_defaults, QStringLiteral("message")); });
    connect(&m_defaults, &platform::Defaults::changed, this, &MessageView::reload);

    // Fills the controls from the settings at the start. Red alone stands for the colour, because
    // reload() reads all three components whichever of their keys it is given.
    for (const QString& key : { MessageSettings::kText, MessageSettings::kAnimation, MessageSettings::kRed, LiveModeSetting::kKey })
        reload(key);
}

void MessageView::reload(const QString& key)
{
    if (key == MessageSettings::kText) {
        const QString text = MessageSettings::text(m_defaults);
        // setText moves the cursor to the end and clears the undo history, so calling it after
        // each keystroke would disturb typing in the middle of the text.
        if (m_field->text() != text)
            m_field->setText(text);
        m_preview->setText(text);
    } else if (key == MessageSettings::kAnimation) {
        // A stored value that is no animation selects no entry and scrolls as wave.
        m_picker->setCurrentIndex(m_picker->findData(MessageSettings::animationRaw(m_defaults)));
        m_preview->setAnimation(MessageSettings::animation(m_defaults));
    } else if (key == MessageSettings::kRed || key == MessageSettings::kGreen || key == MessageSettings::kBlue) {
        const QColor color = MessageSettings::color(m_defaults);
        m_preview->setColor(color);
        m_well->setIcon(swatch(color));
    } else if (key == LiveModeSetting::kKey) {
        const bool shown = LiveModeSetting::read(m_defaults) == QStringLiteral("message");
        m_live->setText(shown ? QStringLiteral("Stop") : QStringLiteral("Show on notch"));
    }
}

void MessageView::openColorDialog()
{
    // One dialog at a time: a second would remember a colour the first is still trying out.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    // A window of its own: parented to a widget of the panel it would be drawn inside the panel.
    m_dialog = new QColorDialog(MessageSettings::color(m_defaults));
    // Closing destroys the dialog, and the destroyed connection below relies on this to release
    // the hold.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setOption(QColorDialog::DontUseNativeDialog);
    // Like a colour well: the message follows the colour while it is being picked, and Cancel
    // (Escape, the window's close button, the panel closing) puts back the colour from before.
    connect(m_dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& color) {
        MessageSettings::storeColor(m_defaults, color);
    });
    connect(m_dialog, &QColorDialog::colorSelected, this, [this](const QColor& color) {
        MessageSettings::storeColor(m_defaults, color);
    });
    // The components are captured now, before a pick can overwrite them, and as raw values, so
    // keys that were unset become unset again.
    connect(m_dialog, &QDialog::rejected, this, [this, before = MessageSettings::storedColor(m_defaults)] {
        MessageSettings::restoreColor(m_defaults, before);
    });
    // The dialog is a separate window, so the pointer leaves the panel to reach it; without the
    // hold the panel could close meanwhile.
    m_hold = m_center.holdOpen();
    // Tied to destruction and not to accept or reject, so that the hold ends however the dialog
    // goes away.
    connect(m_dialog, &QObject::destroyed, this, [this] { m_hold.release(); });
    // The dialog has no parent to delete it, so the end of the view has to.
    connect(this, &QObject::destroyed, m_dialog, &QObject::deleteLater);
    platform::Platform::get<platform::OverlayWindows>().presentDialog(m_dialog);
}

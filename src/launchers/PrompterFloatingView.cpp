/*
 * Fills the floating reader's window: it paints the dark background, lays the reader, control bar
 * and resize handle over it, and turns their input into calls. The sliders and text size buttons
 * write only to the defaults, whose change signal runs loadSettings to push the values into the
 * reader and sliders, so a change made in the tab arrives by the same path. Play and restart go to
 * the shared store. Resizing and closing go out through the two callbacks, as the window's frame
 * is set outside this class.
 */
#include "launchers/PrompterFloatingView.h"

#include "launchers/PrompterControls.h"
#include "launchers/PrompterSettings.h"
#include "launchers/PrompterStore.h"
#include "launchers/ScriptReader.h"
#include "launchers/ThinSlider.h"
#include "platform/Defaults.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>

namespace {

constexpr double kCorner = 18;
constexpr int kHandleHeight = 18;

QString scriptOrHint(const platform::Defaults& d)
{
    const QString s = d.stringValue(PrompterSettings::kScript, QString());
    return s.isEmpty() ? QStringLiteral("Write a script in the Teleprompter tab") : s;
}

} // namespace

PrompterFloatingView::PrompterFloatingView(platform::Defaults& defaults, PrompterStore& store,
    std::function<void(double)> resize, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_store(store)
    , m_resize(std::move(resize))
    , m_close(std::move(close))
{
    // White text whatever the theme: it sits on its own black background.
    QPalette pal = palette();
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        pal.setColor(role, Qt::white);
    setPalette(pal);
    setWindowTitle(QStringLiteral("Teleprompter"));

    m_reader = new ScriptReader(m_store, { 22, 24, 60, 0.86, true }, this);
    m_reader->setLimitExtra(14);

    m_bar = new QWidget(this);
    m_bar->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    m_play = new PrompterCircleButton(QStringLiteral("play.fill"), 22, 0, QStringLiteral("Play"), m_bar);
    auto* restart = new PrompterCircleButton(QStringLiteral("arrow.counterclockwise"), 22, 0, QStringLiteral("Restart"), m_bar);
    m_speed = new ThinSlider(10, 120, m_bar);
    m_speed->setFixedWidth(80);
    auto* smaller = new PrompterLetterButton(10, false, QStringLiteral("Smaller text"), m_bar);
    auto* larger = new PrompterLetterButton(15, true, QStringLiteral("Larger text"), m_bar);
    m_background = new ThinSlider(0.15, 1.0, m_bar);
    m_background->setFixedWidth(60);
    m_background->setToolTip(QStringLiteral("Background see-through"));
    auto* closeButton = new PrompterCircleButton(QStringLiteral("xmark.circle.fill"), 22, 0, QStringLiteral("Close teleprompter"), m_bar);
    for (QWidget* w : std::initializer_list<QWidget*> { m_play, restart, m_speed, smaller, larger, m_background, closeButton })
        row->addWidget(w);
    // Starts hidden to match m_hovering being false: setHovering returns early when the state
    // doesn't change, so the two must agree from the start.
    m_bar->hide();

    m_handle = new QWidget(this);
    m_handle->setToolTip(QStringLiteral("Drag to resize"));
    m_handle->setCursor(Qt::SizeVerCursor);
    m_handle->installEventFilter(this);
    m_bar->installEventFilter(this);

    // Pausing freezes the position worked out from this speed and limit, so both must be the ones
    // this reader is showing.
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_store.toggle(m_reader->speed(), m_reader->maxOffset()); });
    // The store emits nothing on a restart, so the repaint is asked for here.
    connect(restart, &QAbstractButton::clicked, this, [this] {
        m_store.restart();
        m_reader->update();
    });
    connect(m_speed, &ThinSlider::valueChanged, this, [this](double v) { m_defaults.setDouble(PrompterSettings::kSpeed, v); });
    connect(m_background, &ThinSlider::valueChanged, this,
        [this](double v) { m_defaults.setDouble(PrompterSettings::kBackground, v); });
    // Steps of 2 down to 14, so 15 goes to 14 and not 13. The size is read from the defaults on
    // each click, as the tab's slider may have changed it.
    connect(smaller, &QAbstractButton::clicked, this, [this] {
        const double size = setting(PrompterSettings::kSize, PrompterSettings::kDefaultSize);
        m_defaults.setDouble(PrompterSettings::kSize, std::max(size - 2, 14.0));
    });
    connect(larger, &QAbstractButton::clicked, this, [this] {
        const double size = setting(PrompterSettings::kSize, PrompterSettings::kDefaultSize);
        m_defaults.setDouble(PrompterSettings::kSize, std::min(size + 2, 40.0));
    });
    connect(closeButton, &QAbstractButton::clicked, this, [this] { m_close(); });
    connect(&m_store, &PrompterStore::runningChanged, this, [this](bool running) {
        m_play->setSymbol(running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
            running ? QStringLiteral("Pause") : QStringLiteral("Play"));
    });
    // The prefix covers the script, speed, size, background and float height keys, so a change to
    // one of them reloads them together.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key.startsWith(QStringLiteral("prompter_")))
            loadSettings();
    });
    loadSettings();
}

double PrompterFloatingView::setting(const QString& key, double fallback) const
{
    return m_defaults.doubleValue(key, fallback);
}

void PrompterFloatingView::loadSettings()
{
    m_reader->setScript(scriptOrHint(m_defaults));
    m_reader->setSpeed(setting(PrompterSettings::kSpeed, PrompterSettings::kDefaultSpeed));
    m_reader->setFontSize(setting(PrompterSettings::kSize, PrompterSettings::kDefaultSize));
    m_speed->setValue(setting(PrompterSettings::kSpeed, PrompterSettings::kDefaultSpeed));
    m_background->setValue(setting(PrompterSettings::kBackground, PrompterSettings::kDefaultBackground));
    update();
}

// Each bottom corner is a quadratic curve with the rectangle's own corner as its control point: at
// a height of 190 the right side runs straight down to 172. paintEvent fills this path and
// layoutParts makes the window's drawn region from it, so the two stay in step.
QPainterPath PrompterFloatingView::shape() const
{
    const QRectF r = rect();
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - kCorner);
    path.quadTo(r.bottomRight(), QPointF(r.right() - kCorner, r.bottom()));
    path.lineTo(r.left() + kCorner, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - kCorner));
    path.closeSubpath();
    return path;
}

// At a height of 190 the reader covers 0 to 176, the handle 172 to 190, and the bar ends at 170,
// clear of the handle.
void PrompterFloatingView::layoutParts()
{
    m_reader->setGeometry(0, 0, width(), std::max(0, height() - 14));
    const QSize bar = m_bar->sizeHint();
    m_bar->setGeometry((width() - bar.width()) / 2, height() - 20 - bar.height(), bar.width(), bar.height());
    m_handle->setGeometry(0, height() - kHandleHeight, width(), kHandleHeight);
    // The handle overlaps the reader's last 4 pixels and the bar lies over the reader too, so both
    // are raised to get the mouse first.
    m_handle->raise();
    m_bar->raise();
    // Without a compositor the corners outside the shape would come out black.
    platform::Platform::get<platform::OverlayWindows>().setDrawnRegion(this, QRegion(shape().toFillPolygon().toPolygon()));
}

void PrompterFloatingView::resizeEvent(QResizeEvent*)
{
    layoutParts();
}

void PrompterFloatingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, float(setting(PrompterSettings::kBackground, PrompterSettings::kDefaultBackground))));
    p.drawPath(shape());
    if (m_hovering) {
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.16f));
        // The bar doesn't fill its own background, so its capsule is painted here from its
        // geometry.
        const QRectF bar = m_bar->geometry();
        p.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.45f));
        p.drawRoundedRect(QRectF((width() - 44) / 2.0, height() - 6 - 4, 44, 4), 2, 2);
    }
}

void PrompterFloatingView::setHovering(bool on)
{
    if (on == m_hovering)
        return;
    m_hovering = on;
    m_bar->setVisible(on);
    update();
}

void PrompterFloatingView::enterEvent(QEnterEvent*)
{
    setHovering(true);
}

// Qt sends no leave event to a parent when the pointer moves onto one of its children, so the bar
// stays up while its buttons are used.
void PrompterFloatingView::leaveEvent(QEvent*)
{
    setHovering(false);
}

// Runs the resize drag: a press notes the pointer's screen y, the first move of a pixel or more
// fixes the starting height, and each move from then on asks for that height plus the whole
// distance since the press.
bool PrompterFloatingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_handle) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_resizePressY = static_cast<QMouseEvent*>(event)->globalPosition().y();
            m_resizeStart.reset();
            return true;
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (!(e->buttons() & Qt::LeftButton))
                break;
            // Measured on the screen: the window moves under the pointer while it resizes.
            const double translation = e->globalPosition().y() - m_resizePressY;
            if (!m_resizeStart && std::abs(translation) < 1)
                return true;
            // Taken once per drag. The controller saves the new height under this same key, so
            // reading it on each move would count the distance twice: from 190, distances of 10
            // and then 20 must ask for 200 and 210, not 200 and 220.
            if (!m_resizeStart)
                m_resizeStart = setting(PrompterSettings::kFloatHeight, PrompterSettings::kDefaultFloatHeight);
            m_resize(*m_resizeStart + translation);
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_resizeStart.reset();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

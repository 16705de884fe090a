#include "settings/ToolsSettings.h"

#include "app/TabCatalog.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "settings/ToolsSettingsLogic.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Logic = ToolsSettingsLogic;

namespace {

const QString kDisabled = QStringLiteral("disabled_tabs");
const QString kOrder = QStringLiteral("tab_order");

// Drawn by the row itself: the drag handle and the tab's symbol on its small tile.
constexpr double kHandleWidth = 14;
constexpr double kIconTile = 26;
constexpr int kSpacing = 10;

} // namespace

ToolsSettingsRow::ToolsSettingsRow(const NotchTab& tab, bool inNotch, std::optional<int> index, QWidget* parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_inNotch(inNotch)
    , m_index(index)
{
    setObjectName("tabRow_" + tab.id);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tab.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(kHandleWidth + kSpacing + kIconTile + kSpacing), 3, 0, 3);
    row->setSpacing(kSpacing);
    auto* title = new QLabel(tab.title, this);
    row->addWidget(title, 1);
    m_toggle = SettingsForm::toggle(this);
    m_toggle->setChecked(inNotch);
    m_toggle->setAccessibleName(tab.title);
    row->addWidget(m_toggle);
    setMinimumHeight(int(kIconTile) + 6);
    connect(m_toggle, &QCheckBox::toggled, this, &ToolsSettingsRow::switched);
    if (inNotch)
        setCursor(Qt::OpenHandCursor);
}

void ToolsSettingsRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double mid = height() / 2.0;
    if (m_inNotch) {
        platform::Icons::paint(p, QRectF(0, mid - kHandleWidth / 2, kHandleWidth, kHandleWidth), "line.3.horizontal",
            QColor::fromRgbF(1, 1, 1, 0.35f));
    }
    const QRectF tile(kHandleWidth + kSpacing, mid - kIconTile / 2, kIconTile, kIconTile);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
    p.drawRoundedRect(tile, 7, 7);
    platform::Icons::paint(p, tile.adjusted(7, 7, -7, -7), m_tab.icon, palette().color(QPalette::WindowText));
    if (hasFocus()) {
        QColor focus = palette().color(QPalette::Highlight);
        focus.setAlphaF(0.6f);
        p.setPen(QPen(focus, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

void ToolsSettingsRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* up = menu.addAction(tr("Move up"), this, [this] { emit moveUpRequested(); });
    QAction* down = menu.addAction(tr("Move down"), this, [this] { emit moveDownRequested(); });
    up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    down->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    up->setEnabled(m_index.has_value());
    down->setEnabled(m_index.has_value());
    menu.exec(event->globalPos());
}

void ToolsSettingsRow::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::AltModifier && event->key() == Qt::Key_Up) {
        emit moveUpRequested();
        return;
    }
    if (event->modifiers() == Qt::AltModifier && event->key() == Qt::Key_Down) {
        emit moveDownRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ToolsSettingsRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_inNotch)
        m_pressAt = event->position();
    QWidget::mousePressEvent(event);
}

void ToolsSettingsRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_inNotch || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_dragging && (event->position() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
}

void ToolsSettingsRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        emit dropped(mapToParent(event->position()));
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

ToolsSettings::ToolsSettings(platform::Defaults& defaults, QWidget* parent)
    : SettingsForm::Page(parent)
    , m_defaults(defaults)
{
    m_inNotchLayout = addSection(tr("In the notch"));
    m_inNotchBox = m_inNotchLayout->parentWidget();
    m_inNotchLayout->setSpacing(2);
    auto* hint = SettingsForm::caption(tr("Drag to reorder. Settings always stays at the end of the bar."), this);
    hint->setContentsMargins(8, 0, 0, 0);
    addFooter(hint);

    m_moreLayout = addSection(tr("More tools"));
    m_moreLayout->setSpacing(2);
    m_empty = new QLabel(tr("Every tool is in the notch"), this);
    SettingsForm::setTextAlpha(m_empty, 0.55);
    m_moreLayout->addWidget(m_empty);

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 8, 0, 0);
    footerRow->addStretch(1);
    m_restore = new QPushButton(tr("Restore defaults"), footer);
    m_restore->setCursor(Qt::PointingHandCursor);
    footerRow->addWidget(m_restore);
    addFooter(footer);
    finish();

    connect(m_restore, &QPushButton::clicked, this, [this] {
        m_defaults.setString(kOrder, QString());
        m_defaults.setString(kDisabled, TabCatalog::defaultDisabledRaw());
    });
    connect(&defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key != kDisabled && key != kOrder)
            return;
        // A switch's own signal may be what wrote the key: rebuild after it returns.
        if (!m_rebuildQueued) {
            m_rebuildQueued = true;
            QMetaObject::invokeMethod(this, &ToolsSettings::rebuild, Qt::QueuedConnection);
        }
    });
    rebuild();
}

QString ToolsSettings::orderRaw() const
{
    return m_defaults.stringValue(kOrder, QString());
}

QString ToolsSettings::disabledRaw() const
{
    return m_defaults.stringValue(kDisabled, TabCatalog::defaultDisabledRaw());
}

void ToolsSettings::rebuild()
{
    m_rebuildQueued = false;
    for (ToolsSettingsRow* row : m_inNotchRows + m_moreRows) {
        row->hide();
        row->deleteLater();
    }
    m_inNotchRows.clear();
    m_moreRows.clear();

    const QList<NotchTab> ordered = Logic::ordered(TabCatalog::defaultTabs(), orderRaw());
    const QSet<QString> off = Logic::disabled(disabledRaw());
    const QList<NotchTab> in = Logic::inNotch(ordered, off);
    const QList<NotchTab> more = Logic::moreTools(ordered, off);

    auto wire = [this](ToolsSettingsRow* row) {
        const QString id = row->tab().id;
        connect(row, &ToolsSettingsRow::switched, this, [this, id](bool on) {
            m_defaults.setString(kDisabled, Logic::withTab(disabledRaw(), id, on));
        });
    };
    for (int i = 0; i < in.size(); ++i) {
        auto* row = new ToolsSettingsRow(in[i], true, i, m_inNotchBox);
        wire(row);
        const int count = int(in.size());
        connect(row, &ToolsSettingsRow::moveUpRequested, this, [this, i] {
            if (const auto m = Logic::moveUp(i))
                moveInNotch({ m->offset }, m->destination);
        });
        connect(row, &ToolsSettingsRow::moveDownRequested, this, [this, i, count] {
            if (const auto m = Logic::moveDown(i, count))
                moveInNotch({ m->offset }, m->destination);
        });
        connect(row, &ToolsSettingsRow::dropped, this, [this, i](QPointF at) { moveInNotch({ i }, dropOffset(at)); });
        m_inNotchLayout->addWidget(row);
        m_inNotchRows << row;
    }
    m_inNotchBox->setVisible(!in.isEmpty());
    for (const NotchTab& tab : more) {
        auto* row = new ToolsSettingsRow(tab, false, std::nullopt, m_empty->parentWidget());
        wire(row);
        m_moreLayout->addWidget(row);
        m_moreRows << row;
    }
    m_empty->setVisible(more.isEmpty());
    m_restore->setEnabled(Logic::restoreEnabled(orderRaw(), disabledRaw()));
}

int ToolsSettings::dropOffset(QPointF position) const
{
    int offset = 0;
    for (ToolsSettingsRow* row : m_inNotchRows)
        if (row->geometry().center().y() < position.y())
            ++offset;
    return offset;
}

void ToolsSettings::moveInNotch(const QList<int>& offsets, int destination)
{
    const QList<NotchTab> ordered = Logic::ordered(TabCatalog::defaultTabs(), orderRaw());
    const QSet<QString> off = Logic::disabled(disabledRaw());
    m_defaults.setString(kOrder,
        Logic::moveInNotch(Logic::ids(Logic::inNotch(ordered, off)), Logic::ids(Logic::moreTools(ordered, off)), offsets, destination));
}

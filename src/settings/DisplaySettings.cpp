#include "settings/DisplaySettings.h"

#include "app/NotchGeometry.h"
#include "platform/Defaults.h"
#include "settings/PanelSizeRow.h"
#include "settings/SettingRow.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString kChoice = QStringLiteral("display_choice");
const QString kAuto = QStringLiteral("auto");
constexpr double kPadding = 8;

} // namespace

DisplayPicture::DisplayPicture(std::vector<platform::ScreenInfo> screens, std::optional<size_t> automatic,
    platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_screens(std::move(screens))
    , m_automatic(automatic)
    , m_defaults(defaults)
{
    QList<QRectF> frames;
    for (const auto& s : m_screens)
        frames << s.frame;
    m_picture = DisplayPictureLogic::picture(frames);
    setCursor(Qt::PointingHandCursor);
    connect(&defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kChoice)
            update();
    });
}

QSize DisplayPicture::sizeHint() const
{
    return QSize(int(std::ceil(m_picture.size.width())), int(std::ceil(m_picture.size.height() + 2 * kPadding)));
}

QPointF DisplayPicture::origin() const
{
    return QPointF((width() - m_picture.size.width()) / 2, kPadding);
}

QRectF DisplayPicture::tileRect(int index) const
{
    return m_picture.tiles.value(index).translated(origin());
}

void DisplayPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString choice = m_defaults.stringValue(kChoice, kAuto);
    const QColor secondary = QColor::fromRgbF(1, 1, 1, 0.55f);
    const QColor accent = palette().color(QPalette::Highlight);
    QFont nameFont = font();
    nameFont.setPixelSize(10);
    p.setFont(nameFont);
    // Later tiles are drawn over earlier ones where they overlap.
    for (size_t i = 0; i < m_screens.size(); ++i) {
        const auto& screen = m_screens[i];
        const bool selected = DisplayPictureLogic::selected(choice, screen.name, m_automatic == i);
        const QRectF tile = tileRect(int(i));
        // The shape fills the tile above the name room; a small gap separates the name.
        const double nameRoom = DisplayPictureLogic::kNameRoom;
        const QRectF shape(tile.x(), tile.y(), tile.width(), std::max(0.0, tile.height() - nameRoom));
        QColor fill = secondary;
        fill.setAlphaF(0.18f);
        p.setBrush(fill);
        QColor border = selected ? accent : QColor::fromRgbF(1, 1, 1, 0.4f * 0.55f);
        const double borderWidth = selected ? 2 : 1;
        p.setPen(QPen(border, borderWidth));
        p.drawRoundedRect(shape.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), 5, 5);
        // The notch mark, centred on the top edge.
        p.setPen(Qt::NoPen);
        p.setBrush(selected ? accent : QColor::fromRgbF(1, 1, 1, 0.5f * 0.55f));
        const QRectF notch(shape.center().x() - 9, shape.y() + 3, 18, 4);
        p.drawRoundedRect(notch, 2, 2);
        // The name, centred under the shape and at least 60 points wide.
        const double nameWidth = std::max(60.0, tile.width());
        const QRectF nameRect(tile.center().x() - nameWidth / 2, shape.bottom() + 3, nameWidth, nameRoom - 3);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
            p.fontMetrics().elidedText(screen.name, Qt::ElideRight, int(nameWidth)));
    }
}

void DisplayPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The topmost tile under the pointer wins; a click never stores "auto".
    for (int i = int(m_screens.size()) - 1; i >= 0; --i) {
        if (tileRect(i).contains(event->position())) {
            m_defaults.setString(kChoice, m_screens[size_t(i)].name);
            return;
        }
    }
}

DisplaySettings::DisplaySettings(platform::Defaults& defaults, platform::Screens& screens, QWidget* parent)
    : SettingsForm::Page(parent)
    , m_defaults(defaults)
    , m_screens(screens.screens())
{
    const auto automatic = NotchGeometry::targetScreen(m_screens, screens.mainScreen(), kAuto);

    QVBoxLayout* pictureSection = addSection();
    m_picture = new DisplayPicture(m_screens, automatic, defaults, this);
    pictureSection->addWidget(m_picture);
    auto* hint = SettingsForm::caption(tr("Click a display to put the notch on it."), this);
    hint->setAlignment(Qt::AlignHCenter);
    pictureSection->addWidget(hint);

    QVBoxLayout* choice = addSection(tr("Show the notch on"));
    QStringList names { tr("Automatic") };
    for (const auto& s : m_screens)
        names << s.name;
    m_choice = SettingsForm::picker(190, names, this);
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        m_defaults.setString(kChoice, index == 0 ? kAuto : m_screens[size_t(index - 1)].name);
    });
    // Linux screens report no camera housing, so the automatic choice is the main display.
    choice->addWidget(new SettingRow(tr("Display"), tr("Automatic uses the main display."), m_choice, this));

    if (!m_screens.empty()) {
        QVBoxLayout* sizes = addSection(tr("Panel size"));
        for (const auto& s : m_screens) {
            auto* row = new PanelSizeRow(s.name, false, defaults, this);
            row->setFixedWidth(210);
            sizes->addWidget(new SettingRow(s.name, tr("How large the panel is on this display."), row, this));
        }
    }
    finish();

    connect(&defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kChoice)
            refreshChoice();
    });
    refreshChoice();
}

void DisplaySettings::refreshChoice()
{
    const QString choice = m_defaults.stringValue(kChoice, kAuto);
    int index = -1;
    if (choice == kAuto) {
        index = 0;
    } else {
        for (size_t i = 0; i < m_screens.size() && index < 0; ++i)
            if (m_screens[i].name == choice)
                index = int(i) + 1;
    }
    m_choice->setCurrentIndex(index);
}

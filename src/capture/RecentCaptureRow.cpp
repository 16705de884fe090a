#include "capture/RecentCaptureRow.h"

#include "app/UiFont.h"
#include "capture/CaptureLogic.h"
#include "capture/CaptureThumbnails.h"
#include "capture/RecentCaptures.h"
#include "platform/Clock.h"
#include "platform/FileViewer.h"
#include "platform/Icons.h"
#include "platform/ImageFile.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/RunThenCallback.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

class RecentCaptureRow::Thumb : public QWidget {
public:
    Thumb(RecentCaptureRow* row)
        : QWidget(row)
        , m_row(row)
    {
        setFixedSize(56, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        p.setClipPath(clip);
        const QImage& thumb = m_row->m_thumb;
        if (thumb.isNull()) {
            p.fillRect(rect(), QColor(255, 255, 255, 20));
        } else {
            // Scaled to fill the frame, the overflow cut off.
            const QSizeF filled = QSizeF(thumb.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(), filled.height()),
                thumb);
        }
        if (m_row->m_movie) {
            const QRectF glyph(width() / 2.0 - 6, height() / 2.0 - 6, 12, 12);
            platform::Icons::paint(p, glyph.translated(0, 1), QStringLiteral("play.fill"), QColor(0, 0, 0, 84));
            platform::Icons::paint(p, glyph, QStringLiteral("play.fill"), Qt::white);
        }
    }

private:
    RecentCaptureRow* m_row;
};

namespace {

QToolButton* rowButton(const QString& symbol, const QString& label, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(platform::Icons::icon(symbol, QColor::fromRgbF(1, 1, 1, 0.85f)));
    b->setIconSize(QSize(13, 13));
    b->setFixedSize(22, 22);
    b->setToolTip(label);
    b->setAccessibleName(label);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

RecentCaptureRow::RecentCaptureRow(const QString& path, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent)
    , m_path(path)
    , m_movie(CaptureLogic::isMovie(path))
{
    const QDateTime born = QFileInfo(path).birthTime();
    m_date = born.isValid() ? born : platform::Platform::get<platform::Clock>().now();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_thumbView = new Thumb(this);
    row->addWidget(m_thumbView);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_kind = new QLabel(m_movie ? QStringLiteral("Recording") : QStringLiteral("Screenshot"), this);
    m_kind->setFont(UiFont::font(12));
    m_age = new QLabel(this);
    m_age->setFont(UiFont::font(11));
    QPalette dim = m_age->palette();
    dim.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.6f));
    m_age->setPalette(dim);
    texts->addWidget(m_kind);
    texts->addWidget(m_age);
    row->addLayout(texts);
    row->addStretch(1);

    if (!m_movie) {
        m_copy = rowButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy image"), this);
        connect(m_copy, &QToolButton::clicked, this, &RecentCaptureRow::copyImage);
        row->addWidget(m_copy);
    }
    m_open = rowButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Open"), this);
    connect(m_open, &QToolButton::clicked, this, [this] { platform::Platform::get<platform::FileViewer>().open(m_path); });
    row->addWidget(m_open);
    m_reveal = rowButton(QStringLiteral("magnifyingglass"), QStringLiteral("Show in Folder"), this);
    connect(m_reveal, &QToolButton::clicked, this, [this] { platform::Platform::get<platform::FileViewer>().reveal(m_path); });
    row->addWidget(m_reveal);
    m_remove = rowButton(QStringLiteral("xmark"), QStringLiteral("Remove from list"), this);
    connect(m_remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove)
            onRemove();
    });
    row->addWidget(m_remove);

    refreshAge(platform::Platform::get<platform::Clock>().now());
    loadThumb();
}

void RecentCaptureRow::refreshAge(const QDateTime& now)
{
    m_age->setText(RecentCaptures::age(m_date, now));
}

void RecentCaptureRow::loadThumb()
{
    const auto shown = [this](const QImage& thumb) {
        m_thumb = thumb;
        m_thumbView->update();
    };
    // A movie's frame comes from a child process that may run up to its time limit: long work.
    if (m_movie)
        platform::runLongThenCallback([path = m_path] { return CaptureThumbnails::movie(path); }, this, shown);
    else
        platform::runThenCallback([path = m_path] { return CaptureThumbnails::picture(path); }, this, shown);
}

void RecentCaptureRow::copyImage()
{
    // Read off the main thread: the file may have been replaced by one that never ends.
    platform::runThenCallback([path = m_path] { return platform::ImageFile::read(path); }, this, [](const QImage& image) {
        if (!image.isNull())
            platform::Platform::get<platform::Pasteboard>().writeImage(image);
    });
}

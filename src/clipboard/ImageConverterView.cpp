/*
 * Builds the image converter's tab and keeps it in step with the stored settings and with the
 * converter it is given. A picker writes the user's choice to the defaults, whose changed signal
 * leads back to refreshSettings, which loads the stored values into the widgets. Dropped or chosen
 * files go to run, which reads the settings from the defaults, not from the widgets, and hands the
 * files to the converter. The converter's busyChanged and resultsChanged signals then bring the
 * drop zone and the result rows up to date.
 */
#include "clipboard/ImageConverterView.h"

#include "app/PaintHelpers.h"
#include "app/SegmentedControl.h"
#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "clipboard/FileDropTarget.h"
#include "clipboard/ImageConverter.h"
#include "clipboard/ImageLogic.h"
#include "panel/LiveActivityCenter.h"
#include "panel/PanelHold.h"
#include "platform/Defaults.h"
#include "platform/FileViewer.h"
#include "platform/Icons.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

using PaintHelpers::pixelFont;
using PaintHelpers::white;

// The fallbacks for these keys (jpeg, 80 and 0) are repeated wherever they are read. They must
// stay equal in run and refreshSettings, or the tab would show other settings than it converts
// with.
const QString kFormatKey = QStringLiteral("img_format");
const QString kQualityKey = QStringLiteral("img_quality");
const QString kMaxKey = QStringLiteral("img_max");
const QColor kGreen(48, 209, 88);
const QColor kOrange(255, 159, 10);
// The converter's list is newest first, so the rows are its first entries and older results stay
// in the list unseen.
constexpr int kShownResults = 4;

// The font derives from the parent's, so parent must not be null; alpha is the opacity of the
// white text.
QLabel* caption(const QString& text, int size, double alpha, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    l->setFont(pixelFont(parent->font(), size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, white(alpha));
    l->setPalette(pal);
    return l;
}

// The dashed drop zone over the theme's tile.
class ImageDropZone : public FileDropTarget<QWidget> {
public:
    ImageDropZone(ThemeManager& themes, QWidget* parent)
        : FileDropTarget(parent)
        , m_themes(themes)
    {
        setObjectName(QStringLiteral("imageDropZone"));
        connect(&themes, &ThemeManager::currentThemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const TileStyle::Look look = TileStyle::look(m_themes.currentTheme(), isTargeted() ? 0.14 : 0.06, 10);
        TileStyle::paintBackground(p, box, look);
        TileStyle::paintBorder(p, box, look);
        QPainterPath shape;
        shape.addRoundedRect(box, 10, 10);
        QPen dash(white(isTargeted() ? 0.7 : 0.25), 1);
        // Dash lengths count in pen widths, so a pen 1 wide draws 5 on and 5 off.
        dash.setDashPattern({ 5, 5 });
        p.setPen(dash);
        p.drawPath(shape);
    }

private:
    ThemeManager& m_themes;
};

void chooseWithPanel(platform::FilePanel::Done done)
{
    QStringList patterns;
    // Each extension goes in twice, as "*.png" and "*.PNG", so a filter that minds case still
    // lists names in capitals.
    for (const char* ext : { "png", "jpg", "jpeg", "heic", "heif", "tif", "tiff", "gif", "bmp", "webp", "svg", "ico" })
        patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + QString(ext).toUpper();
    platform::Platform::get<platform::FilePanel>().open(
        { QStringLiteral("Choose images"), QStringLiteral("Images"), patterns, true,
            platform::FilePanel::Request::StartIn::pictures, QStringLiteral("last_image_folder") },
        std::move(done));
}

} // namespace

ImageConverterView::ImageConverterView(ImageConverter& converter, platform::Defaults& defaults, ThemeManager& themes,
    platform::FileViewer& viewer, QWidget* parent)
    : QWidget(parent)
    , m_converter(converter)
    , m_defaults(defaults)
    , m_viewer(viewer)
    , m_chooser(&chooseWithPanel)
    , m_qualityRow(new QWidget(this))
    , m_dropZone(new ImageDropZone(themes, this))
    , m_results(new QWidget(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Format and size.
    QStringList titles;
    // The segments follow allCases(), so a segment's index is also the format's index there; the
    // handler below and refreshSettings both rely on it.
    for (ImageFormat f : ImageFormats::allCases())
        titles << ImageFormats::title(f);
    m_format = new SegmentedControl(titles, this);
    m_size = new QComboBox(this);
    m_size->setFixedWidth(120);
    // The side travels as the item's data, which is what gets stored and looked up; 0 keeps the
    // original size.
    for (int side : { 0, 2048, 1600, 1024, 512 })
        m_size->addItem(side == 0 ? QStringLiteral("Original size") : QStringLiteral("%1 px").arg(side), side);
    auto* settings = new QHBoxLayout;
    settings->setSpacing(8);
    settings->addWidget(m_format, 1);
    settings->addWidget(m_size);
    column->addLayout(settings);
    connect(m_format, &SegmentedControl::activated, this,
        [this](int index) { m_defaults.setString(kFormatKey, ImageFormats::toRaw(ImageFormats::allCases()[index])); });
    // QComboBox emits activated only when the user picks an item, so refreshSettings can set the
    // index without writing the setting back.
    connect(m_size, &QComboBox::activated, this,
        [this](int index) { m_defaults.setInt(kMaxKey, m_size->itemData(index).toInt()); });

    // Quality, for the formats that take one.
    auto* quality = new QHBoxLayout(m_qualityRow);
    quality->setContentsMargins(0, 0, 0, 0);
    quality->setSpacing(8);
    quality->addWidget(caption(QStringLiteral("Quality"), 11, 1.0, m_qualityRow));
    m_slider = new QSlider(Qt::Horizontal, m_qualityRow);
    // Must come before valueChanged is connected: raising the minimum to 10 moves the slider from
    // 0 to 10, and the handler would store that 10 over the user's quality.
    m_slider->setRange(10, 100);
    m_slider->setSingleStep(5);
    m_slider->setPageStep(5);
    quality->addWidget(m_slider, 1);
    m_qualityValue = caption(QString(), 11, 1.0, m_qualityRow);
    m_qualityValue->setFixedWidth(28);
    m_qualityValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    quality->addWidget(m_qualityValue);
    column->addWidget(m_qualityRow);
    // Adding 2 before the whole-number division finds the nearest multiple of 5: 82 gives 84 / 5 =
    // 16, so 80, while 83 gives 85 / 5 = 17, so 85.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // In steps of 5, as the slider's marks.
        const int stepped = std::clamp((value + 2) / 5 * 5, 10, 100);
        // Setting the rounded value emits valueChanged again, and that nested call does the
        // storing; this one must stop here.
        if (stepped != value) {
            m_slider->setValue(stepped);
            return;
        }
        // Compared as quality() reads it, so a stored 80.6 counts as 80 and is not rewritten when
        // the slider lands there.
        if (ImageLogic::quality(m_defaults.doubleValue(kQualityKey, 80)) != stepped)
            m_defaults.setDouble(kQualityKey, stepped);
    });

    // The drop zone.
    auto* zone = new QVBoxLayout(m_dropZone);
    zone->setContentsMargins(12, 14, 12, 14);
    zone->setSpacing(6);
    m_dropSymbol = new QLabel(m_dropZone);
    m_dropSymbol->setAlignment(Qt::AlignCenter);
    zone->addWidget(m_dropSymbol);
    m_dropText = caption(QString(), 11, 1.0, m_dropZone, QFont::Medium);
    m_dropText->setAlignment(Qt::AlignCenter);
    zone->addWidget(m_dropText);
    auto* choose = new QPushButton(QStringLiteral("Choose files\u2026"), m_dropZone);
    choose->setFont(pixelFont(font(), 11));
    choose->setCursor(Qt::PointingHandCursor);
    m_choose = choose;
    zone->addWidget(choose, 0, Qt::AlignHCenter);
    column->addWidget(m_dropZone);
    // The cast holds because the initializer list creates m_dropZone as an ImageDropZone; the
    // member is only typed QWidget since that class is local to this file.
    static_cast<ImageDropZone*>(m_dropZone)->onDrop = [this](const QList<QUrl>& urls) {
        // Each dropped file is a batch of its own.
        for (const QUrl& url : urls)
            run({ url });
    };
    connect(choose, &QAbstractButton::clicked, this, &ImageConverterView::choose);

    // Results and their footer.
    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(6);
    m_rowsBox = new QWidget(m_results);
    auto* rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    results->addWidget(m_rowsBox);
    auto* footer = new QHBoxLayout;
    footer->addWidget(caption(QStringLiteral("Saved next to the original. Nothing is overwritten."), 10, 0.62, m_results));
    footer->addStretch(1);
    auto* clear = new QPushButton(QStringLiteral("Clear"), m_results);
    clear->setFont(pixelFont(font(), 10));
    clear->setAccessibleName(QStringLiteral("Clear recent conversions"));
    clear->setCursor(Qt::PointingHandCursor);
    m_clear = clear;
    footer->addWidget(clear);
    results->addLayout(footer);
    column->addWidget(m_results);
    column->addStretch(1);
    // Goes straight to the converter; the rows here change only once resultsChanged arrives.
    connect(clear, &QAbstractButton::clicked, &m_converter, &ImageConverter::clearResults);

    connect(&m_converter, &ImageConverter::busyChanged, this, &ImageConverterView::refreshBusy);
    connect(&m_converter, &ImageConverter::resultsChanged, this, &ImageConverterView::refreshResults);
    // Catches changes to the three keys whoever makes them, the pickers above included.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kFormatKey || key == kQualityKey || key == kMaxKey)
            refreshSettings();
    });
    // The signals only report later changes, so the first state is loaded by hand, after every
    // widget these methods touch has been created.
    refreshSettings();
    refreshBusy();
    refreshResults();
}

// An unknown stored format converts as JPEG. The quality is passed along for each format;
// ImageLogic::arguments leaves it out where the format takes none.
void ImageConverterView::run(const QList<QUrl>& urls)
{
    const ImageFormat format
        = ImageFormats::fromRaw(m_defaults.stringValue(kFormatKey, QStringLiteral("jpeg"))).value_or(ImageFormat::Jpeg);
    m_converter.convert(urls, format, ImageLogic::quality(m_defaults.doubleValue(kQualityKey, 80)),
        ImageLogic::maxDimension(m_defaults.intValue(kMaxKey, 0)));
}

void ImageConverterView::choose()
{
    // The panel stays open while the chooser has the pointer.
    auto hold = std::make_shared<PanelHold>(LiveActivityCenter::shared().holdOpen());
    // The answer may come after this view is gone, hence the QPointer; the callback keeps its own
    // share of the hold, which therefore outlives choose().
    m_chooser([self = QPointer(this), hold](const QStringList& chosen) {
        // Released before anything else, so a cancelled choice or a destroyed view also lets the
        // panel go.
        hold->release();
        QList<QUrl> urls;
        for (const QString& path : chosen)
            urls << QUrl::fromLocalFile(path);
        if (self && !urls.isEmpty())
            self->run(urls);
    });
}

// Loads the stored settings into the widgets without causing a write back to the defaults.
void ImageConverterView::refreshSettings()
{
    const QString raw = m_defaults.stringValue(kFormatKey, QStringLiteral("jpeg"));
    const auto stored = ImageFormats::fromRaw(raw);
    // Unrecognised text selects index -1 instead of posing as a choice of JPEG, although the
    // quality row below treats it as JPEG, just as run does.
    m_format->setCurrentIndex(stored ? int(ImageFormats::allCases().indexOf(*stored)) : -1);
    const ImageFormat format = stored.value_or(ImageFormat::Jpeg);
    m_qualityRow->setVisible(ImageFormats::hasQuality(format));
    // findData gives -1 for a side that is not on offer, such as 800, which leaves the box without
    // a selection while run still uses the 800.
    m_size->setCurrentIndex(m_size->findData(int(ImageLogic::maxDimension(m_defaults.intValue(kMaxKey, 0)))));
    const int quality = ImageLogic::quality(m_defaults.doubleValue(kQualityKey, 80));
    // Without the blocker, showing a stored 83 would run the rounding handler and overwrite it
    // with 85. The label is set by hand below, so it does not depend on the signal.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(quality);
    m_qualityValue->setText(QString::number(quality));
}

void ImageConverterView::refreshBusy()
{
    // Counts the converter's unfinished files, so the hourglass stays until the last one is done,
    // whoever started them.
    const bool busy = m_converter.busy() >= 1;
    m_dropSymbol->setPixmap(platform::Icons::pixmap(busy ? "hourglass" : "arrow.down.doc", 20, Qt::white, devicePixelRatioF()));
    m_dropText->setText(busy ? QStringLiteral("Converting\u2026") : QStringLiteral("Drop images here"));
}

// Rebuilds the rows from scratch on each change.
void ImageConverterView::refreshResults()
{
    // deleteLater waits for the event loop, so the old rows are hidden at once; otherwise they
    // would stand beside the new ones until then.
    for (QWidget* row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const QList<ConvertedImage>& results = m_converter.results();
    for (qsizetype i = 0; i < results.size() && i < kShownResults; ++i) {
        const ConvertedImage& r = results[i];
        auto* row = new QWidget(m_rowsBox);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* status = new QLabel(row);
        status->setPixmap(platform::Icons::pixmap(r.ok ? "checkmark.circle.fill" : "exclamationmark.triangle.fill", 14,
            r.ok ? kGreen : kOrange, devicePixelRatioF()));
        line->addWidget(status);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel* name = caption(QString(), 11, 1.0, row);
        // The label is made empty first so that its own font measures the name. Cutting in the
        // middle at 300 pixels keeps the "-converted" ending and the extension visible, and the
        // tooltip has the full name.
        name->setText(name->fontMetrics().elidedText(r.name, Qt::ElideMiddle, 300));
        name->setToolTip(r.name);
        texts->addWidget(name);
        texts->addWidget(caption(r.detail, 10, 0.62, row));
        line->addLayout(texts, 1);
        // A failed conversion has no output, so its row gets no button.
        if (r.url) {
            auto* reveal = new QToolButton(row);
            reveal->setIcon(platform::Icons::icon("magnifyingglass", Qt::white));
            reveal->setAutoRaise(true);
            reveal->setToolTip(QStringLiteral("Show in File Manager"));
            reveal->setAccessibleName(QStringLiteral("Show in File Manager"));
            reveal->setCursor(Qt::PointingHandCursor);
            // The path is copied into the handler because r refers into the converter's list,
            // which can change while the row is still on screen.
            connect(reveal, &QAbstractButton::clicked, this, [this, path = r.url->toLocalFile()] { m_viewer.reveal(path); });
            line->addWidget(reveal);
        }
        m_rowsBox->layout()->addWidget(row);
        m_rows << row;
    }
    // With no results the whole section goes, including the footer and its Clear button.
    m_results->setVisible(!results.isEmpty());
}

/*
 * Shows the links box, an in-panel page preview and the saved links, with the settings as the
 * single source of truth. Actions write a setting first and then call the matching sync method,
 * which reads it back and updates the widgets. The preview page is the costly part: syncPreview
 * makes it only while the tool is visible in an open panel, and hiding the tool deletes it while
 * its address stays stored. Saved rows are rebuilt from scratch after each change instead of being
 * edited in place.
 */
#include "launchers/LinksView.h"

#include "app/PaintHelpers.h"
#include "app/RoundedFill.h"
#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "app/UiFont.h"
#include "panel/LiveActivityCenter.h"
#include "launchers/LauncherWidgets.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "platform/Pasteboard.h"
#include "platform/UrlOpener.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using PaintHelpers::white;

namespace {

const QString kQueryKey = QStringLiteral("links_query");
const QString kPreviewKey = QStringLiteral("links_preview");
const QString kEngineKey = QStringLiteral("search_engine");
const QString kSavedKey = QStringLiteral("saved_links");
constexpr int kPreviewHeight = 220;

// A text-only button, its text drawn in white at an opacity.
class TextButton : public QAbstractButton {
public:
    // The size is fixed once from the text as given, with 4 spare pixels each way. The font must
    // be set before it is measured, and a later setText would not resize the button.
    TextButton(const QString& text, int pixelSize, double opacity, QWidget* parent)
        : QAbstractButton(parent)
        , m_opacity(opacity)
    {
        setText(text);
        setFont(UiFont::font(pixelSize, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        const QFontMetrics fm(font());
        setFixedSize(fm.horizontalAdvance(text) + 4, fm.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        // Pressing dims the text to 0.6 of its own opacity, so 0.8 becomes 0.48.
        painter.setPen(white(isDown() ? m_opacity * 0.6 : m_opacity));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    double m_opacity;
};

// A saved link: its host over its path, both plain text.
class LinkRowButton : public QAbstractButton {
public:
    // Keeps its own copy of the link, so the row does not depend on the list it was built from.
    LinkRowButton(const WebAddress& link, QWidget* parent)
        : QAbstractButton(parent)
        , m_link(link)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(30);
        setAccessibleName(LinksLogic::rowTitle(link));
        setToolTip(link.text());
    }
    const WebAddress& link() const { return m_link; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFont title = UiFont::font(12);
        const QFont sub = UiFont::font(11);
        // The title takes its font's height from the top and the subtitle gets what is left of the
        // fixed 30 pixels, so larger fonts here need a taller row.
        const int titleHeight = QFontMetrics(title).height();
        painter.setFont(title);
        painter.setPen(white(isDown() ? 0.6 : 0.95));
        painter.drawText(QRect(0, 0, width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(title).elidedText(LinksLogic::rowTitle(m_link), Qt::ElideRight, width()));
        painter.setFont(sub);
        painter.setPen(white(0.6));
        painter.drawText(QRect(0, titleHeight, width(), height() - titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(sub).elidedText(LinksLogic::rowSubtitle(m_link), Qt::ElideRight, width()));
    }

private:
    WebAddress m_link;
};

// The preview's frame: rounded corners of radius 10 around the page.
class PreviewFrame : public QWidget {
public:
    // The height is fixed and the width follows the column, so the space taken does not depend on
    // the page inside.
    explicit PreviewFrame(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(kPreviewHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Both the button position and the mask are worked out from the current size, so they have
        // to be renewed on every resize.
        QWidget::resizeEvent(event);
        placeButtons();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        // The mask also clips child widgets. Painting a rounded background alone would leave the
        // page's square corners showing over it.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.05));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }

public:
    // The button row stays above the page in the top-trailing corner.
    void placeButtons()
    {
        // Until the constructor has named the button row there is nothing to find, and an early
        // resize passes through here without effect. The row is in no layout, so it is moved by
        // hand: its right edge meets the frame's.
        if (QWidget* corner = findChild<QWidget*>(QStringLiteral("previewButtons"), Qt::FindDirectChildrenOnly)) {
            corner->raise();
            corner->move(width() - corner->width(), 0);
        }
    }
};

} // namespace

LinksView::Opener LinksView::desktopOpener()
{
    return &platform::UrlOpener::open;
}

// Builds the widgets first and fills them from the settings at the end, because the sync methods
// use the menu, the labels and the row layout. No page is made here; that waits for the first show
// or for the panel to open. The defaults, pasteboard and center are kept as references and must
// outlive the view.
LinksView::LinksView(platform::Defaults& defaults, platform::Pasteboard& pasteboard, ThemeManager& themes,
    LiveActivityCenter& center, Opener opener, MiniWebView::PageFactory pages, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_pasteboard(pasteboard)
    , m_center(center)
    , m_opener(std::move(opener))
    , m_pages(std::move(pages))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The box.
    auto* tile = new TileStyle(themes, 0.1, 10, this);
    auto* box = new QWidget(tile);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto* glass = new QLabel(box);
    glass->setPixmap(platform::Icons::pixmap(QStringLiteral("magnifyingglass"), 13, white(0.5), devicePixelRatioF()));
    row->addWidget(glass);
    m_field = new QLineEdit(box);
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search or type a web address"));
    m_field->setFont(UiFont::font(13));
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setText(m_defaults.stringValue(kQueryKey, QString()));
    row->addWidget(m_field, 1);
    // textEdited fires for the user's typing only, so text set by the program, like the restored
    // query above, is not written back.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_defaults.setString(kQueryKey, text); });
    m_peek = new LauncherWidgets::SymbolButton(QStringLiteral("rectangle.bottomhalf.inset.filled"), 14, white(0.8),
        QStringLiteral("Peek here in the panel"), box);
    // Return does what the peek button beside the field does.
    connect(m_field, &QLineEdit::returnPressed, m_peek, &QAbstractButton::click);
    connect(m_peek, &QAbstractButton::clicked, this, [this] { go(); });
    row->addWidget(m_peek);
    auto* menuButton = new QToolButton(box);
    menuButton->setAutoRaise(true);
    menuButton->setIcon(platform::Icons::icon(QStringLiteral("ellipsis.circle"), white(0.8)));
    menuButton->setIconSize(QSize(15, 15));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setToolTip(QStringLiteral("Search with"));
    menuButton->setAccessibleName(QStringLiteral("Search with"));
    m_engineMenu = new QMenu(menuButton);
    m_engineMenu->addSection(QStringLiteral("Search with"));
    auto* engines = new QActionGroup(m_engineMenu);
    engines->setExclusive(true);
    for (SearchEngine e : SearchEngines::allCases()) {
        QAction* action = m_engineMenu->addAction(SearchEngines::title(e));
        action->setCheckable(true);
        // The raw value stored with the action is what syncEngineMenu compares with the setting to
        // place the check mark.
        action->setData(SearchEngines::toRaw(e));
        engines->addAction(action);
        connect(action, &QAction::triggered, this, [this, e] {
            m_defaults.setString(kEngineKey, SearchEngines::toRaw(e));
            syncEngineMenu();
        });
    }
    menuButton->setMenu(m_engineMenu);
    row->addWidget(menuButton);
    tile->setContent(box);
    column->addWidget(tile);
    m_openFailed = LauncherWidgets::caption(QStringLiteral("No browser opened the address."), 11, 0.7, this);
    m_openFailed->hide();
    column->addWidget(m_openFailed);
    // A failure message belongs to an earlier attempt, so new typing clears it.
    connect(m_field, &QLineEdit::textEdited, m_openFailed, &QWidget::hide);

    // The preview, with its buttons in the top-trailing corner.
    m_previewFrame = new PreviewFrame(this);
    auto* previewLayout = new QVBoxLayout(m_previewFrame);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto* corner = new QWidget(m_previewFrame);
    auto* cornerInset = new QHBoxLayout(corner);
    cornerInset->setContentsMargins(6, 6, 6, 6);
    // White buttons over a dark capsule, so they show on a white page as on a dark one.
    auto* backdrop = new RoundedFill(QColor(0, 0, 0, 150), std::nullopt, corner);
    backdrop->setObjectName(QStringLiteral("previewButtonsBackdrop"));
    cornerInset->addWidget(backdrop);
    auto* cornerRow = new QHBoxLayout(backdrop);
    cornerRow->setContentsMargins(4, 2, 4, 2);
    cornerRow->setSpacing(6);
    m_openPreview = new LauncherWidgets::SymbolButton(QStringLiteral("arrow.up.right.square.fill"), 14, Qt::white,
        QStringLiteral("Open in browser"), backdrop);
    m_savePreview
        = new LauncherWidgets::SymbolButton(QStringLiteral("star.fill"), 14, Qt::white, QStringLiteral("Save link"), backdrop);
    m_closePreview = new LauncherWidgets::SymbolButton(QStringLiteral("xmark.circle.fill"), 14, Qt::white, QString(), backdrop);
    m_closePreview->setAccessibleName(QStringLiteral("Close preview"));
    for (QAbstractButton* b : { m_openPreview, m_savePreview, m_closePreview })
        cornerRow->addWidget(b);
    // With no layout to size it, the row takes its size here, after its buttons are in.
    // placeButtons relies on that width.
    corner->adjustSize();
    corner->setObjectName(QStringLiteral("previewButtons"));
    // The address is read from the settings at the click, so this opens the stored preview address
    // even after links were followed inside the page.
    connect(m_openPreview, &QAbstractButton::clicked, this, [this] {
        if (const auto p = preview())
            open(*p);
    });
    connect(m_savePreview, &QAbstractButton::clicked, this, [this] {
        if (const auto p = preview())
            save(*p);
    });
    connect(m_closePreview, &QAbstractButton::clicked, this, &LinksView::closePreview);
    column->addWidget(m_previewFrame);

    // The saved links.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(LauncherWidgets::caption(QStringLiteral("Saved"), 12, 0.7, this, QFont::DemiBold));
    header->addStretch(1);
    m_saveClipboard = new TextButton(QStringLiteral("Save from clipboard"), 11, 0.8, this);
    // Works from the pasteboard alone and leaves the text in the search field as it is.
    connect(m_saveClipboard, &QAbstractButton::clicked, this, &LinksView::saveClipboard);
    header->addWidget(m_saveClipboard);
    column->addLayout(header);

    m_empty = LauncherWidgets::caption(
        QStringLiteral("Star a page you peek at, or copy a link and press \u201CSave from clipboard\u201D."), 11, 0.7, this);
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    column->addWidget(m_rows);
    column->addStretch(1);

    syncEngineMenu();
    syncSaved();
    // Only the frame's visibility is set here, so that the layout has the right height before the
    // page exists.
    m_previewFrame->setVisible(preview().has_value());
    // The panel can open or close without a show or hide event reaching this view, so the page
    // follows this signal too.
    connect(&m_center, &LiveActivityCenter::panelOpenChanged, this, [this] { syncPreview(); });
}

// There are two fallbacks to the same engine: the default string covers a setting that was not
// stored, and value_or covers a stored string that names no known engine.
SearchEngine LinksView::engine() const
{
    return SearchEngines::fromRaw(m_defaults.stringValue(kEngineKey, QStringLiteral("duckduckgo")))
        .value_or(SearchEngine::DuckDuckGo);
}

// Parsed afresh on each call; there is no cached list to keep in step with the setting.
QList<WebAddress> LinksView::saved() const
{
    return LinksLogic::readSaved(m_defaults.stringValue(kSavedKey, QString()));
}

std::optional<WebAddress> LinksView::preview() const
{
    return WebAddress::parseWeb(m_defaults.stringValue(kPreviewKey, QString()));
}

void LinksView::go()
{
    const auto target = LinksLogic::resolve(m_field->text(), engine());
    if (!target)
        return;
    m_defaults.setString(kPreviewKey, target->address.text());
    syncPreview();
}

void LinksView::open(const WebAddress& address)
{
    // Only web addresses leave the program.
    if (!address.isWeb())
        return;
    // Hidden before the attempt, so a message left from the last one is not taken for the result
    // of this one.
    m_openFailed->hide();
    // Passing this as the context keeps the callback, which touches m_openFailed, from running
    // once the view is gone.
    m_opener(QUrl(address.text()), this, [this](bool opened) {
        if (!opened)
            m_openFailed->show();
    });
}

// Changes to the saved list go through here, so the stored lines and the rows shown stay in step.
void LinksView::store(const QList<WebAddress>& links)
{
    m_defaults.setString(kSavedKey, LinksLogic::writeSaved(links));
    syncSaved();
}

// The newest link goes first and the cut takes from the end: with 30 saved, a new link makes 31
// and the oldest drops out. Saving one of the 30 again only moves it to the front.
void LinksView::save(const WebAddress& link)
{
    store(LinksLogic::adding(link, saved()).mid(0, LinksLogic::kMaxSaved));
}

void LinksView::saveClipboard()
{
    const auto text = m_pasteboard.text();
    if (!text)
        return;
    // The engine passed makes no difference, since search results are dropped below. A copied
    // "example.com" is saved, while a copied sentence has white space, resolves to a search and is
    // ignored.
    const auto target = LinksLogic::resolve(*text, SearchEngine::DuckDuckGo);
    if (target && target->kind == LinkTarget::Kind::Url && target->address.isWeb())
        save(target->address);
}

// Removes each entry equal to link. When there is none, the same list is stored again and the rows
// are still rebuilt.
void LinksView::remove(const WebAddress& link)
{
    QList<WebAddress> links = saved();
    links.removeAll(link);
    store(links);
}

void LinksView::closePreview()
{
    // The setting is cleared first because syncPreview decides from it whether to hide the frame
    // and delete the page.
    m_defaults.setString(kPreviewKey, QString());
    syncPreview();
}

void LinksView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The widget already counts as visible when its show event arrives, so the isVisible() test in
    // syncPreview passes here.
    syncPreview();
}

void LinksView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Deletes the page but leaves the stored address, so the same preview comes back on the next
    // show. The pointer is reset because syncPreview takes a null m_web as the sign to build a new
    // page.
    delete m_web;
    m_web = nullptr;
}

// Brings the frame and page in line with the setting, and may be called at any time and
// repeatedly. It ends in one of three states: no address and no frame, a frame without a page
// while out of sight, or a frame with a page.
void LinksView::syncPreview()
{
    const auto address = preview();
    m_previewFrame->setVisible(address.has_value());
    if (!address) {
        delete m_web;
        m_web = nullptr;
        return;
    }
    // The page is made only when a preview is on screen, and goes (with its web engine work)
    // when the panel closes; it is made again from the stored address when the tool shows.
    if (!isVisible() || !m_center.panelOpen()) {
        delete m_web;
        m_web = nullptr;
        return;
    }
    if (!m_web) {
        m_web = new MiniWebView(m_pages, m_previewFrame);
        m_previewFrame->layout()->addWidget(m_web);
        m_web->show();
        // The page was added after the button row and would be stacked above it, so the row is
        // raised again. The cast holds because the constructor always makes m_previewFrame a
        // PreviewFrame.
        static_cast<PreviewFrame*>(m_previewFrame)->placeButtons();
    }
    // Repeated syncs do not reload a page that already shows this address. If a link was followed
    // inside the page, the addresses differ and the stored one is loaded again.
    m_web->setAddress(address->text());
}

void LinksView::syncSaved()
{
    // Later: a row's own remove button may be what is being clicked.
    for (QWidget* old : m_rows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop, so the old rows are hidden and taken out of the
        // layout now; otherwise they would share the space with the new ones for a while.
        old->hide();
        m_rowsLayout->removeWidget(old);
        old->deleteLater();
    }
    // Cleared together with the rows, so that the accessors do not hand out buttons about to be
    // deleted.
    m_rowButtons.clear();
    m_removeButtons.clear();
    const QList<WebAddress> links = saved();
    m_empty->setVisible(links.isEmpty());
    m_rows->setVisible(!links.isEmpty());
    // Up to 30 links are kept but only the first 6 get a row, so removing a shown link brings the
    // seventh into view.
    for (const WebAddress& link : links.mid(0, LinksLogic::kShownSaved)) {
        auto* rowWidget = new QWidget(m_rows);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* icon = new QLabel(rowWidget);
        icon->setPixmap(platform::Icons::pixmap(QStringLiteral("link"), 11, white(0.5), devicePixelRatioF()));
        row->addWidget(icon);
        auto* button = new LinkRowButton(link, rowWidget);
        // The link is captured by value, since the list it comes from ends with this method.
        connect(button, &QAbstractButton::clicked, this, [this, link] { open(link); });
        row->addWidget(button, 1);
        auto* x = new LauncherWidgets::SymbolButton(QStringLiteral("xmark"), 10, white(0.6), QString(), rowWidget);
        x->setAccessibleName(QStringLiteral("Remove ") + LinksLogic::rowTitle(link));
        connect(x, &QAbstractButton::clicked, this, [this, link] { remove(link); });
        row->addWidget(x);
        m_rowsLayout->addWidget(rowWidget);
        m_rowButtons << button;
        m_removeButtons << x;
    }
}

// Reads the setting back through engine(), so an unknown stored value checks the fallback engine
// instead of leaving the menu without a mark. The section heading is an action as well, and the
// checkable test skips it.
void LinksView::syncEngineMenu()
{
    const QString raw = SearchEngines::toRaw(engine());
    for (QAction* a : m_engineMenu->actions())
        if (a->isCheckable())
            a->setChecked(a->data().toString() == raw);
}

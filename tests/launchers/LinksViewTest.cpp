#include "app/ThemeManager.h"
#include "launchers/LinksView.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeDesktopOpener.h"
#include "support/fakes/FakePasteboard.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A page that records what it was asked to show.
class FakePage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString currentAddress READ currentAddress)
public:
    using QWidget::QWidget;
    Q_INVOKABLE void showAddress(const QString& address)
    {
        loads << address;
        current = address;
    }
    QString currentAddress() const { return current; }

    QStringList loads;
    QString current;
};

class LinksViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("links"));
        themes = std::make_unique<ThemeManager>(*defaults);
        center.setPanelOpen(true);
    }

    // By default every address is taken by a browser and recorded.
    std::unique_ptr<LinksView> make(bool show = true, LinksView::Opener opener = {})
    {
        if (!opener)
            opener = [this](const QUrl& url, QObject*, const std::function<void(bool)>& done) {
                opened << url.toString(QUrl::FullyEncoded);
                done(true);
            };
        auto view = std::make_unique<LinksView>(*defaults, pasteboard, *themes, center, opener, [this](QWidget* parent) {
                ++pagesMade;
                page = new FakePage(parent);
                return page.data();
            });
        view->resize(420, 480);
        if (show)
            view->show();
        return view;
    }
    QString stored(const char* key) { return defaults->stringValue(key, QString()); }
    QStringList savedTexts(const LinksView& view)
    {
        QStringList out;
        for (const WebAddress& a : view.saved())
            out << a.text();
        return out;
    }

    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<ThemeManager> themes;
    LiveActivityCenter center;
    testing::orvinta::FakePasteboard pasteboard;
    QStringList opened;
    int pagesMade = 0;
    QPointer<FakePage> page;
};

// Return in the box does what the peek button beside it does.
TEST_F(LinksViewTest, ReturnPeeksInThePanelAndKeepsTheWords)
{
    defaults->setString("search_engine", "google");
    auto view = make();
    QTest::keyClicks(view->field(), "orvinta notch");
    EXPECT_EQ(stored("links_query"), "orvinta notch");
    QTest::keyClick(view->field(), Qt::Key_Return);
    const QString expected = SearchEngines::searchPrefix(SearchEngine::Google) + "orvinta%20notch";
    EXPECT_EQ(stored("links_preview"), expected);
    EXPECT_TRUE(view->previewFrame()->isVisible());
    ASSERT_EQ(pagesMade, 1);
    EXPECT_EQ(page->loads, QStringList { expected });
    EXPECT_EQ(view->field()->text(), "orvinta notch");
    EXPECT_EQ(stored("links_query"), "orvinta notch");
    EXPECT_TRUE(opened.isEmpty());

    // Blank text does nothing.
    view->closePreviewButton()->click();
    view->field()->clear();
    QTest::keyClick(view->field(), Qt::Key_Return);
    EXPECT_EQ(stored("links_preview"), "");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LinksViewTest, WithoutABrowserTheToolSaysSo)
{
    defaults->setString("links_preview", "https://ab.cd/page");
    auto view = make(true, LinksView::desktopOpener());
    EXPECT_FALSE(view->openFailedLabel()->isVisible());
    {
        testing::orvinta::FakeDesktopOpener noBrowser(3);
        view->openPreviewButton()->click();
        ASSERT_TRUE(testing::orvinta::waitUntil([&] { return view->openFailedLabel()->isVisible(); }, 30000));
        EXPECT_EQ(noBrowser.opened().size(), 1);
        EXPECT_EQ(view->openFailedLabel()->text(), "No browser opened the address.");
        // Typing takes the message away.
        QTest::keyClicks(view->field(), "!");
        EXPECT_FALSE(view->openFailedLabel()->isVisible());
        view->openPreviewButton()->click();
        EXPECT_TRUE(testing::orvinta::waitUntil([&] { return view->openFailedLabel()->isVisible(); }, 30000));
        EXPECT_EQ(noBrowser.opened().size(), 2);
    }
    // With a browser the message goes.
    testing::orvinta::FakeDesktopOpener browser;
    view->openPreviewButton()->click();
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return browser.opened().size() == 1; }, 30000));
    EXPECT_FALSE(view->openFailedLabel()->isVisible());
}

TEST_F(LinksViewTest, PeekShowsThePageInThePanelAndKeepsTheWords)
{
    defaults->setString("search_engine", "bing"); // names no engine: DuckDuckGo
    auto view = make();
    EXPECT_EQ(pagesMade, 0);
    view->field()->setText("two words");
    view->peekButton()->click();
    const QString expected = SearchEngines::searchPrefix(SearchEngine::DuckDuckGo) + "two%20words";
    EXPECT_EQ(stored("links_preview"), expected);
    EXPECT_EQ(view->field()->text(), "two words");
    EXPECT_TRUE(view->previewFrame()->isVisible());
    EXPECT_EQ(view->previewFrame()->height(), 220);
    ASSERT_EQ(pagesMade, 1);
    EXPECT_EQ(page->loads, QStringList { expected });

    // The same address again loads nothing; a new one loads in the same page.
    view->peekButton()->click();
    EXPECT_EQ(page->loads.size(), 1);
    view->field()->setText("Ab.cd/Path");
    view->peekButton()->click();
    EXPECT_EQ(page->loads.last(), "https://Ab.cd/Path");
    EXPECT_EQ(pagesMade, 1);
    EXPECT_TRUE(opened.isEmpty());

    // Corner buttons: open (the preview stays), save, close.
    view->openPreviewButton()->click();
    EXPECT_EQ(opened, QStringList { "https://ab.cd/Path" });
    EXPECT_TRUE(view->previewFrame()->isVisible());
    view->savePreviewButton()->click();
    EXPECT_EQ(savedTexts(*view), QStringList { "https://Ab.cd/Path" });
    EXPECT_EQ(view->openPreviewButton()->toolTip(), "Open in browser");
    EXPECT_EQ(view->savePreviewButton()->accessibleName(), "Save link");
    view->closePreviewButton()->click();
    EXPECT_EQ(stored("links_preview"), "");
    EXPECT_FALSE(view->previewFrame()->isVisible());
    EXPECT_TRUE(page.isNull());
}

// The corner buttons are white; over a white page they still show, on a backdrop of their own.
TEST_F(LinksViewTest, CornerButtonsShowOverAWhitePage)
{
    defaults->setString("links_preview", "https://example.com/");
    auto view = make();
    ASSERT_TRUE(page);
    page->setAutoFillBackground(true);
    QPalette white = page->palette();
    white.setColor(QPalette::Window, Qt::white);
    page->setPalette(white);
    const QImage shot = view->previewFrame()->grab().toImage();
    for (QAbstractButton* button : { view->openPreviewButton(), view->savePreviewButton(), view->closePreviewButton() }) {
        SCOPED_TRACE(button->accessibleName().toStdString());
        const QRect area(button->mapTo(view->previewFrame(), QPoint(0, 0)), button->size());
        int dark = 0;
        int light = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const int level = qGray(shot.pixel(x * shot.width() / view->previewFrame()->width(),
                    y * shot.height() / view->previewFrame()->height()));
                dark += level < 128;
                light += level > 200;
            }
        EXPECT_GT(dark, area.width() * area.height() / 8) << "no backdrop behind the white glyph";
        EXPECT_GT(light, 10) << "no glyph";
    }
}

TEST_F(LinksViewTest, PageIsMadeOnlyWhileAPreviewIsOnScreen)
{
    defaults->setString("links_preview", "https://example.com/a");
    auto view = make(false);
    EXPECT_EQ(pagesMade, 0);
    view->show();
    ASSERT_EQ(pagesMade, 1);
    EXPECT_EQ(page->loads, QStringList { "https://example.com/a" });
    view->hide();
    EXPECT_TRUE(page.isNull());
    view->show();
    EXPECT_EQ(pagesMade, 2);

    // Laid out ahead of opening, the panel makes no page; closing it drops the page.
    center.setPanelOpen(false);
    EXPECT_TRUE(page.isNull());
    view->hide();
    view->show();
    EXPECT_EQ(pagesMade, 2);
    center.setPanelOpen(true);
    EXPECT_EQ(pagesMade, 3);
}

TEST_F(LinksViewTest, StoredPreviewsOfOtherSchemesShowNothing)
{
    for (const char* raw : { "file:///etc/passwd", "javascript:alert(1)", "not an address", "ftp://x.com/" }) {
        SCOPED_TRACE(raw);
        defaults->setString("links_preview", raw);
        auto view = make();
        EXPECT_FALSE(view->previewFrame()->isVisible());
        EXPECT_EQ(pagesMade, 0);
        view->openPreviewButton()->click();
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(LinksViewTest, EngineMenuListsTheEnginesAndStoresTheChoice)
{
    auto view = make();
    QStringList titles;
    QAction* github = nullptr;
    for (QAction* a : view->engineMenu()->actions()) {
        if (a->isSeparator())
            continue;
        titles << a->text();
        if (a->text() == "GitHub")
            github = a;
    }
    EXPECT_EQ(titles, (QStringList { "DuckDuckGo", "Google", "Perplexity", "YouTube", "GitHub" }));
    ASSERT_NE(github, nullptr);
    EXPECT_FALSE(github->isChecked());
    github->trigger();
    EXPECT_EQ(stored("search_engine"), "github");
    EXPECT_TRUE(github->isChecked());
    EXPECT_EQ(view->engine(), SearchEngine::GitHub);
}

TEST_F(LinksViewTest, SavingMovesToTopCapsAtThirtyAndShowsSix)
{
    auto view = make();
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->emptyLabel()->text(), "Star a page you peek at, or copy a link and press \u201CSave from clipboard\u201D.");
    for (int i = 1; i <= 30; ++i)
        view->save(*WebAddress::parse(QString("https://site%1.com/").arg(i)));
    EXPECT_EQ(view->saved().size(), 30);
    EXPECT_EQ(view->rowButtons().size(), 6);
    EXPECT_FALSE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->rowButtons().first()->accessibleName(), "site30.com");

    view->save(*WebAddress::parse("https://site5.com/"));
    EXPECT_EQ(view->saved().size(), 30);
    EXPECT_EQ(view->saved().first().text(), "https://site5.com/");

    view->save(*WebAddress::parse("https://site31.com/"));
    EXPECT_EQ(view->saved().size(), 30);
    EXPECT_FALSE(savedTexts(*view).contains("https://site1.com/")); // the oldest went
    EXPECT_EQ(stored("saved_links").count('\n'), 29);
}

TEST_F(LinksViewTest, RowsOpenAndRemoveAndBadStoredLinesGoAtTheNextWrite)
{
    defaults->setString("saved_links", "https://www.example.com/docs\n\nfile:///etc/passwd\nnot a url\nhttps://b.org/");
    auto view = make();
    ASSERT_EQ(view->rowButtons().size(), 2);
    EXPECT_EQ(view->rowButtons()[0]->accessibleName(), "example.com");
    view->rowButtons()[0]->click();
    EXPECT_EQ(opened, QStringList { "https://www.example.com/docs" });

    view->removeButtons()[0]->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("saved_links"), "https://b.org/");
    ASSERT_EQ(view->rowButtons().size(), 1);
    EXPECT_EQ(view->rowButtons()[0]->accessibleName(), "b.org");
}

TEST_F(LinksViewTest, SaveFromClipboardKeepsOnlyAddresses)
{
    auto view = make();
    struct Case {
        std::optional<QString> clipboard;
        QStringList saved;
    };
    const Case cases[] = {
        { std::nullopt, {} },
        { QString("a sentence, not a link"), {} },
        { QString("file:///etc/passwd"), {} },
        { QString("  example.com/page \n"), { "https://example.com/page" } },
        { QString("HTTP://Other.org"), { "HTTP://Other.org", "https://example.com/page" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard.value_or("(nothing)").toStdString());
        if (c.clipboard)
            pasteboard.copyText(*c.clipboard);
        view->saveClipboardButton()->click();
        EXPECT_EQ(savedTexts(*view), c.saved);
    }
}

} // namespace

#include "LinksViewTest.moc"

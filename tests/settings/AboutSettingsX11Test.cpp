// The About page in a window of its own on the test's X server, held as the settings hold it: in
// a scrolling form as wide as the settings' page column, with the panel's look.
#include "app/PanelStyle.h"
#include "app/UiFont.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "settings/AboutSettings.h"
#include "settings/AppUpdater.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using testing::orvinta::waitUntil;

// With an update feed the privacy note runs a line longer; at any width the form gives it, it
// keeps the height its lines need, and so shows its first and last lines too.
TEST(AboutSettingsX11Test, PrivacyNoteShowsWholeWithAnUpdateFeed)
{
    // The panel's typeface and style, as the program sets them at start, before any page is built.
    ASSERT_TRUE(UiFont::install());
    PanelStyle::install();
    platform::Defaults defaults(testing::orvinta::freshPath("about"));
    LiveActivityCenter center;
    AppUpdater updater({ QUrl("https://updates.example.org/appcast.xml"), "-----BEGIN PUBLIC KEY-----\nx\n-----END PUBLIC KEY-----\n", 1 },
        defaults, center);
    ASSERT_TRUE(updater.configured());
    QScrollArea form;
    form.setWidgetResizable(true);
    form.setFrameShape(QFrame::NoFrame);
    form.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form.setWidget(new AboutSettings(updater, {}));
    PanelStyle::apply(&form, AppTheme::Minimal);
    form.resize(530, 440);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QLabel* note = nullptr;
    for (QLabel* label : form.findChildren<QLabel*>())
        if (label->text().startsWith("Everything stays on this computer."))
            note = label;
    ASSERT_TRUE(note);
    for (int width = 380; width <= 640; width += 10) {
        SCOPED_TRACE(width);
        form.resize(width, 440);
        EXPECT_TRUE(waitUntil([&] { return note->width() > 0 && note->height() >= note->heightForWidth(note->width()); }))
            << note->height() << " high where its lines need " << note->heightForWidth(note->width());
    }
}

// A key the user pastes into the panel leaves the clipboard and the clipboard history, on disk
// too, as a password manager's keys do: keys stay only in the keyring.
#include "LoginFixture.h"
#include "app/ClipboardSecrets.h"
#include "app/Keychain.h"
#include "business/AnalyticsService.h"
#include "business/DataFastPanel.h"
#include "business/GoogleAnalyticsService.h"
#include "business/GooglePanel.h"
#include "clipboard/ClipboardStore.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakePasteboard.h"
#include "support/fakes/FakeSecretStore.h"
#include "support/fakes/FakeWorkspace.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using testing::orvinta::FakePasteboard;
using testing::orvinta::waitUntil;

namespace {

const QString kApiKey = QStringLiteral("df_live_4f9c1e77b2a8");

class KeysFromTheClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Pasteboard>(pasteboard);
        defaults = std::make_unique<platform::Defaults>(dir.path() + "/settings.json");
        workspace.front = platform::RunningApp { "org.mozilla.firefox", "Firefox" };
        history = std::make_unique<ClipboardStore>(*pasteboard, workspace, *defaults, clock, dir.path() + "/clipboard");
        // The history is read off the main thread.
        platform::JsonFileStore::flushAll();
        QCoreApplication::processEvents();
    }

    // Another program's copy, found by the history's next look.
    void copy(const QString& text)
    {
        pasteboard->copyText(text);
        look();
    }

    // The history's look at the clipboard, whose read runs off the main thread.
    void look()
    {
        history->poll();
        platform::Background::waitForIdle();
        QCoreApplication::processEvents();
    }

    QStringList texts() const
    {
        QStringList out;
        for (const ClipItem& item : history->items())
            out << item.text.value_or(QString());
        return out;
    }

    QByteArray historyFile() const
    {
        history->flush();
        QFile file(dir.path() + "/clipboard/history.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::unique_ptr<platform::Defaults> defaults;
    testing::orvinta::FakeWorkspace workspace;
    platform::Clock clock;
    std::unique_ptr<ClipboardStore> history;
    std::shared_ptr<testing::orvinta::FakeSecretStore> keyring = std::make_shared<testing::orvinta::FakeSecretStore>();
    Keychain keychain { *keyring };
    LiveActivityCenter live;
};

TEST_F(KeysFromTheClipboardTest, AServiceAccountKeyPastedThreeTimesLeavesNoCopy)
{
    GoogleAnalyticsService google(keychain, *defaults, live);
    GooglePanel panel(google, *defaults, *pasteboard, nullptr, {});
    panel.show();
    copy("a note kept");
    const QString key = QString::fromUtf8(loginfixture::keyFile());
    for (int i = 0; i < 3; ++i) {
        copy(key);
        ASSERT_TRUE(texts().contains(key));
        QTest::mouseClick(panel.findChild<QPushButton*>("pasteButton"), Qt::LeftButton);
        EXPECT_FALSE(texts().contains(key)) << "paste " << i + 1;
        EXPECT_FALSE(pasteboard->text().has_value());
        // The emptied clipboard is nothing new to record.
        look();
    }
    EXPECT_EQ(texts(), QStringList { "a note kept" });
    const QByteArray saved = historyFile();
    EXPECT_TRUE(saved.contains("a note kept"));
    EXPECT_FALSE(saved.contains("PRIVATE KEY"));
    EXPECT_EQ(keyring->items.value({ "com.orvinta.keys", "ga_service_account" }), key.toUtf8());
}

// Copied again since, the key is gone from the history but what the clipboard holds now stays.
TEST_F(KeysFromTheClipboardTest, TheClipboardIsEmptiedOnlyWhileItHoldsTheKey)
{
    GoogleAnalyticsService google(keychain, *defaults, live);
    GooglePanel panel(google, *defaults, *pasteboard, nullptr, {});
    panel.show();
    const QString key = QString::fromUtf8(loginfixture::keyFile());
    copy(key);
    QTest::mouseClick(panel.findChild<QPushButton*>("pasteButton"), Qt::LeftButton);
    copy(key);
    copy("something else");
    ClipboardSecrets::shared().taken(key);
    EXPECT_EQ(texts(), QStringList { "something else" });
    EXPECT_EQ(pasteboard->text(), "something else");

    // Text that is no key is refused, and stays where it was.
    copy("not a key file");
    QTest::mouseClick(panel.findChild<QPushButton*>("pasteButton"), Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList({ "not a key file", "something else" }));
    EXPECT_EQ(pasteboard->text(), "not a key file");
}

TEST_F(KeysFromTheClipboardTest, AKeyPastedOrDroppedIntoAKeyFieldLeavesTheHistory)
{
    AnalyticsService dataFast(keychain, *defaults, live);
    const std::pair<const char*, std::function<void(QLineEdit*)>> pastes[] = {
        { "Ctrl+V", [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier); } },
        { "Shift+Insert", [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier); } },
        { "the field's menu",
            [](QLineEdit* field) {
                QContextMenuEvent event(QContextMenuEvent::Mouse, field->rect().center(), field->mapToGlobal(field->rect().center()));
                QCoreApplication::sendEvent(field, &event);
                QMenu* menu = field->findChild<QMenu*>();
                ASSERT_NE(menu, nullptr);
                const QList<QAction*> actions = menu->actions();
                const auto paste = std::find_if(actions.begin(), actions.end(),
                    [](const QAction* a) { return a->text().startsWith("&Paste"); });
                ASSERT_NE(paste, actions.end());
                (*paste)->trigger();
                menu->close();
            } },
        // Dragged from another program: what a drop puts in is taken like a paste.
        { "a drop",
            [](QLineEdit* field) {
                QMimeData data;
                data.setText(kApiKey);
                const QPointF at = field->rect().center();
                QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(field, &enter);
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(field, &drop);
            } },
    };
    for (const auto& [how, paste] : pastes) {
        SCOPED_TRACE(how);
        DataFastPanel panel(dataFast);
        panel.show();
        copy(kApiKey);
        // The field reads the same clipboard through the toolkit.
        QGuiApplication::clipboard()->setText(kApiKey);
        auto* field = panel.findChild<QLineEdit*>("keyField");
        field->setFocus();
        paste(field);
        EXPECT_EQ(field->text(), kApiKey);
        EXPECT_FALSE(texts().contains(kApiKey));
        EXPECT_FALSE(pasteboard->text().has_value());
        EXPECT_FALSE(historyFile().contains(kApiKey.toUtf8()));
    }

    // Typing is no paste: the clip of the same text stays.
    DataFastPanel panel(dataFast);
    panel.show();
    copy("typed");
    QTest::keyClicks(panel.findChild<QLineEdit*>("keyField"), "typed");
    EXPECT_TRUE(texts().contains("typed"));
}

} // namespace

// A key put into a key field of the real program on an X server, with and without a compositor,
// the way X users paste: the middle button pastes the primary selection. Whichever way it came,
// the key ends in the keyring only, as with Ctrl+V: the selection it came from and the clipboard
// let go of it, and the clipboard history, on disk too, keeps no copy.
#include "PanelX11Fixture.h"
#include "business/DataFastPanel.h"
#include "clipboard/ClipboardStore.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/SecretStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeSecretStore.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

using testing::orvinta::centreOf;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;

namespace {

const QString kKey = QStringLiteral("df_live_51Hx9cQ2eZvKYlo2C4f8");
constexpr int kMiddleButton = 2;

class KeyFieldsX11Test : public testing::orvinta::PanelX11Test {
protected:
    void SetUp() override
    {
        PanelX11Test::SetUp();
        if (HasFatalFailure())
            return;
        defaults.setString("analytics_provider", "datafast");
        defaults.setString("datafast_base_url", dataFast.url("").toString());
    }
    void TearDown() override { delegate.reset(); }

    // What another program holds in selection ("primary" or "clipboard"), read as it would be.
    static QString read(const QString& selection)
    {
        QProcess xclip;
        xclip.start("xclip", { "-selection", selection, "-o" });
        if (!xclip.waitForStarted(5000))
            return QStringLiteral("(xclip did not start)");
        // Pumped meanwhile: the selection may be ours to serve.
        waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }
    // Another program offers text as selection; xclip serves it from a child of its own.
    static bool offer(const QString& selection, const QString& text)
    {
        QProcess xclip;
        xclip.start("xclip", { "-selection", selection, "-i" });
        if (!xclip.waitForStarted(5000))
            return false;
        xclip.write(text.toUtf8());
        xclip.closeWriteChannel();
        // Its child takes the selection a moment after the first process has gone.
        return xclip.waitForFinished(10000) && waitUntil([&] { return read(selection) == text; });
    }
    static bool historyHolds(const QString& text)
    {
        for (const ClipItem& item : ClipboardStore::shared().items())
            if (item.text == text)
                return true;
        return false;
    }
    static QByteArray historyFile()
    {
        ClipboardStore::shared().flush();
        QFile file(platform::Paths::dataDir() + "/clipboard/history.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // DataFast, answering nothing in particular.
    LoopbackHttpServer dataFast;
};

} // namespace

TEST_P(KeyFieldsX11Test, AKeyPastedWithTheMiddleButtonEndsInTheKeyringOnly)
{
    ASSERT_TRUE(openPanel("analytics", true));
    DataFastPanel* view = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (view = shown<DataFastPanel>()) != nullptr; }));
    ASSERT_TRUE(offer("clipboard", kKey));
    ASSERT_TRUE(offer("primary", kKey));
    ASSERT_TRUE(waitUntil([] { return historyHolds(kKey); }, 10000)) << "the history saw the copy";
    auto* field = view->findChild<QLineEdit*>("keyField");
    ASSERT_TRUE(field && field->isVisible());

    clickOn(centreOf(field), kMiddleButton);
    ASSERT_TRUE(waitUntil([&] { return field->text() == kKey; })) << field->text().toStdString();
    clickOn(centreOf(view->findChild<QPushButton*>("connectButton")));
    ASSERT_TRUE(waitUntil([&] { return view->findChild<QWidget*>("dashboard")->isVisible(); }));

    auto& keyring = dynamic_cast<testing::orvinta::FakeSecretStore&>(platform::Platform::get<platform::SecretStore>());
    EXPECT_EQ(keyring.items.value({ "com.orvinta.keys", "datafast" }), kKey.toUtf8());
    EXPECT_TRUE(waitUntil([] { return !historyHolds(kKey); })) << "the history keeps the key";
    EXPECT_FALSE(historyFile().contains(kKey.toUtf8()));
    EXPECT_NE(read("clipboard"), kKey);
    EXPECT_NE(read("primary"), kKey);
}

INSTANTIATE_TEST_SUITE_P(Compositor, KeyFieldsX11Test, ::testing::Bool(), testing::orvinta::compositorName);

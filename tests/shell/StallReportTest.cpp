// The stall report on this test's own main thread: held in a read that waits for its data, it is
// reported once per stall, by the calls it was in; turning its loop, never.
#include "shell/StallReport.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// Holds the calling thread in a read of a pipe until its data comes, heldMs later.
[[gnu::noinline]] void readThatWaits(int heldMs)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        QThread::msleep(heldMs);
        [[maybe_unused]] const auto n = ::write(fds[1], "x", 1);
    });
    char byte = 0;
    EXPECT_EQ(::read(fds[0], &byte, 1), 1);
    writer.join();
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace

TEST(StallReportTest, OneLinePerStallNamingWhereTheMainThreadWas)
{
    StallReport::install();
    // The watch starts with the loop.
    testing::orvinta::waitUntil([] { return false; }, 100);

    testing::internal::CaptureStderr();
    // Busy for well over the second, but back at the loop every few milliseconds.
    testing::orvinta::waitUntil([] { return false; }, 2500);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    readThatWaits(2500);
    testing::orvinta::waitUntil([] { return false; }, 100);
    readThatWaits(1600);
    testing::orvinta::waitUntil([] { return false; }, 100);
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    const QStringList lines = said.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << said.toStdString();
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith(StallReport::kLineStart)) << line.toStdString();
        // The read, and this test's own function by its name (from the program's symbol table).
        EXPECT_TRUE(line.contains("read")) << line.toStdString();
        EXPECT_TRUE(line.contains("readThatWaits")) << line.toStdString();
    }
}

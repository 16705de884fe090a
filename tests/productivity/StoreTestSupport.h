/*
 * Gives store tests a temporary folder, a settings file inside it and a fake clock installed as
 * the platform clock. Tests name files without a path, and the helpers that read files back flush
 * pending JSON saves first, so they see what a store has just saved.
 */
#pragma once

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "platform/Platform.h"
#include "support/fakes/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testing::orvinta {

// A private data folder, settings file and a clock that moves only when told.
struct StoreFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<platform::Defaults> defaults;

    StoreFixture()
    {
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(dir.path() + "/settings.json");
    }

    QString path(const QString& name) const { return dir.path() + "/" + name; }

    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        // ASSERT_TRUE leaves only this function: a failed open marks the test as failed, but its
        // body goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray read(const QString& name) const
    {
        platform::JsonFileStore::flushAll();
        QFile f(path(name));
        // A file that cannot be opened reads as empty bytes, just like an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The files moved aside as unreadable, with their bytes.
    QList<QByteArray> movedAside(const QString& name) const
    {
        platform::JsonFileStore::flushAll();
        QList<QByteArray> out;
        for (const QString& f : QDir(dir.path()).entryList({ name + ".unreadable-*" })) {
            QFile file(path(f));
            if (file.open(QIODevice::ReadOnly))
                out << file.readAll();
        }
        return out;
    }
};

} // namespace testing::orvinta

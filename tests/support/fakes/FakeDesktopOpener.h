#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QUrl>

namespace testing::orvinta {

// Stands in for the desktop's opener: an xdg-open first on PATH that keeps every address handed
// to it and ends with the given status (0: a program took the address; 3: none is installed,
// as xdg-open says without a browser or mail program). PATH is restored with the object.
class FakeDesktopOpener {
public:
    explicit FakeDesktopOpener(int exitStatus = 0)
        : m_path(qgetenv("PATH"))
    {
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(log()) + "'\nexit "
            + QByteArray::number(exitStatus) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~FakeDesktopOpener() { qputenv("PATH", m_path); }
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

    // The addresses handed over so far, oldest first.
    QList<QUrl> opened() const
    {
        QFile file(log());
        QList<QUrl> out;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    out << QUrl::fromEncoded(line);
        return out;
    }
    void clear() { QFile::remove(log()); }

private:
    QString log() const { return m_dir.filePath(QStringLiteral("opened.log")); }

    QByteArray m_path;
    QTemporaryDir m_dir { homeDir() + QStringLiteral("/opener-XXXXXX") };
};

} // namespace testing::orvinta

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testing::orvinta {

// Writes an executable shell script (or, with executable false, a plain file) and returns its path.
inline QString writeScript(const QString& path, const QByteArray& body, bool executable = true)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        p |= QFile::ExeOwner;
    f.setPermissions(p);
    return path;
}

} // namespace testing::orvinta

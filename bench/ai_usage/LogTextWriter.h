#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// What the generators of synthetic assistant logs share: words with some non-ASCII and escaped
// text, ids, time stamps and the writing of a log file.
namespace LogTextWriter {

inline const std::vector<std::string> kWords { "the", "function", "returns", "value", "when", "buffer", "index", "error",
    "const", "auto", "result", "file", "path", "line", "test", "build", "cache", "token", "window", "scan",
    "r\xc3\xa9sum\xc3\xa9", "gr\xc3\xb6\xc3\x9f" "e", "\xe6\xbc\xa2\xe5\xad\x97", "na\xc3\xafve", "\xf0\x9f\x9a\x80",
    "\\n", "\\\"quoted\\\"", "std::vector", "{", "}", "=>", "0x1f", "42" };

class Writer {
public:
    Writer(std::mt19937_64& random)
        : m_random(random)
    {
    }

    std::string text(size_t bytes)
    {
        std::string out;
        out.reserve(bytes + 16);
        while (out.size() < bytes) {
            out += kWords[m_random() % kWords.size()];
            out += ' ';
        }
        return out;
    }
    std::string id(const char* prefix, int length)
    {
        static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0123456789";
        std::string out = prefix;
        for (int i = 0; i < length; ++i)
            out += kChars[m_random() % (sizeof(kChars) - 1)];
        return out;
    }
    std::string uuid()
    {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-a%03x-%012llx", unsigned(m_random()), unsigned(m_random() & 0xffff),
            unsigned(m_random() & 0xfff), unsigned(m_random() & 0xfff), (unsigned long long)(m_random() & 0xffffffffffffULL));
        return buf;
    }
    quint64 below(quint64 n) { return m_random() % n; }

private:
    std::mt19937_64& m_random;
};

inline std::string stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODateWithMs).toStdString();
}

// The size of the next of filesLeft files that are to hold totalBytes, of which written are
// written: from a tenth to about twice what is left per file.
inline size_t nextSize(Writer& w, qint64 totalBytes, qint64 written, int filesLeft)
{
    const size_t perFile = size_t(std::max<qint64>(totalBytes - written, 0) / filesLeft);
    return perFile / 10 + size_t(w.below(perFile * 18 / 10 + 1));
}

// Writes the lines to path (making its folders) and gives the file the modification time; returns
// the bytes written.
inline qint64 save(const QString& path, const std::vector<std::string>& lines, const QDateTime& modified)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    for (const std::string& line : lines) {
        f.write(line.data(), qint64(line.size()));
        f.write("\n", 1);
    }
    f.flush();
    f.setFileTime(modified, QFileDevice::FileModificationTime);
    return f.size();
}

} // namespace LogTextWriter

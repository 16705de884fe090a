#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Claude Code log lines and files in a temporary home, for the scan tests.
namespace ClaudeLogFixture {

struct Line {
    QString timestamp = "2026-03-14T09:00:00.000Z";
    QString messageId = "msg_1";
    QString requestId = "req_1";
    QString session = "s1";
    QString model = "claude-sonnet-4-5-20250929";
    qint64 input = 1000;
    qint64 output = 500;
    qint64 cacheCreation = 0;
    qint64 cacheRead = 0;
    int toolUses = 0;
    // Extra "usage" members written as they are (for example a cache_creation object).
    QString usageExtra;
};

inline QByteArray assistant(const Line& l)
{
    QString content = R"({"type":"text","text":"Done — ça marche"})";
    for (int i = 0; i < l.toolUses; ++i)
        content += QStringLiteral(R"(,{"type":"tool_use","id":"toolu_%1","name":"Bash","input":{"command":"ls"}})").arg(i);
    QString message = QStringLiteral(R"({"model":"%1",)").arg(l.model);
    if (!l.messageId.isEmpty())
        message += QStringLiteral(R"("id":"%1",)").arg(l.messageId);
    message += QStringLiteral(R"("type":"message","role":"assistant","content":[%1],"usage":{"input_tokens":%2,"output_tokens":%3,"cache_creation_input_tokens":%4,"cache_read_input_tokens":%5%6}})")
                   .arg(content)
                   .arg(l.input)
                   .arg(l.output)
                   .arg(l.cacheCreation)
                   .arg(l.cacheRead)
                   .arg(l.usageExtra.isEmpty() ? QString() : "," + l.usageExtra);
    QString line = QStringLiteral(R"({"parentUuid":null,"isSidechain":false,"cwd":"/home/u/src/app","sessionId":"%1","message":%2,)")
                       .arg(l.session, message);
    if (!l.requestId.isEmpty())
        line += QStringLiteral(R"("requestId":"%1",)").arg(l.requestId);
    line += QStringLiteral(R"("type":"assistant","uuid":"u","timestamp":"%1"})").arg(l.timestamp);
    return line.toUtf8() + "\n";
}

inline QByteArray user(const QString& timestamp, const QString& session = "s1")
{
    return QStringLiteral(R"({"sessionId":"%1","message":{"role":"user","content":"hello"},"type":"user","timestamp":"%2"})")
               .arg(session, timestamp)
               .toUtf8()
        + "\n";
}

inline void write(const QString& path, const QByteArray& data, QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate,
    const QDateTime& modified = QDateTime())
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(mode))
        return;
    f.write(data);
    f.flush();
    if (modified.isValid())
        f.setFileTime(modified, QFileDevice::FileModificationTime);
}

inline void append(const QString& path, const QByteArray& data, const QDateTime& modified = QDateTime())
{
    write(path, data, QIODevice::WriteOnly | QIODevice::Append, modified);
}

} // namespace ClaudeLogFixture

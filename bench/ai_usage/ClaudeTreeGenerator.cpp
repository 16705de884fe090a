#include "ClaudeTreeGenerator.h"
#include "LogTextWriter.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace ClaudeTreeGenerator {

namespace {

using LogTextWriter::stamp;
using LogTextWriter::Writer;

const char* kModels[] { "claude-sonnet-4-5-20250929", "claude-opus-4-5-20251101", "claude-haiku-4-5-20251001" };

struct Session {
    std::string id;
    std::string cwd;
    std::vector<std::string> lines;
};

// One session's lines, about `bytes` long, from startMs on.
void writeSession(Session& s, Writer& w, size_t bytes, qint64 startMs, bool sidechain)
{
    qint64 t = startMs;
    size_t size = 0;
    std::string parent = "null";
    const auto head = [&](const char* type) {
        std::string u = w.uuid();
        std::string h = "{\"parentUuid\":" + parent + ",\"isSidechain\":" + (sidechain ? "true" : "false")
            + ",\"userType\":\"external\",\"cwd\":\"" + s.cwd + "\",\"sessionId\":\"" + s.id
            + "\",\"version\":\"2.0.14\",\"gitBranch\":\"main\"";
        parent = "\"" + u + "\"";
        (void)type;
        return std::make_pair(h, u);
    };
    const auto push = [&](std::string line) {
        size += line.size() + 1;
        s.lines.push_back(std::move(line));
    };
    const char* model = kModels[w.below(3)];
    while (size < bytes) {
        t += qint64(2000 + w.below(60000));
        {
            auto [h, u] = head("user");
            push(h + ",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"" + w.text(100 + w.below(1500))
                + "\"},\"uuid\":\"" + u + "\",\"timestamp\":\"" + stamp(t) + "\"}");
        }
        // A response: its content blocks, one line each, sharing ids and usage.
        const std::string msg = w.id("msg_01", 22);
        const std::string req = w.id("req_011C", 18);
        char usage[400];
        const unsigned long long cc = w.below(20000), rd = w.below(150000), in = w.below(50), out = w.below(4000);
        std::snprintf(usage, sizeof usage,
            "{\"input_tokens\":%llu,\"cache_creation_input_tokens\":%llu,\"cache_read_input_tokens\":%llu,"
            "\"cache_creation\":{\"ephemeral_5m_input_tokens\":%llu,\"ephemeral_1h_input_tokens\":0},"
            "\"output_tokens\":%llu,\"service_tier\":\"standard\"}",
            in, cc, rd, cc, out);
        const int blocks = 1 + int(w.below(4));
        std::vector<std::string> toolIds;
        for (int b = 0; b < blocks; ++b) {
            std::string content;
            if (b == 0 && w.below(2)) {
                content = "{\"type\":\"thinking\",\"thinking\":\"" + w.text(500 + w.below(3000)) + "\",\"signature\":\""
                    + w.id("", 300) + "\"}";
            } else if (b == blocks - 1 && w.below(3)) {
                const std::string tool = w.id("toolu_01", 22);
                toolIds.push_back(tool);
                content = "{\"type\":\"tool_use\",\"id\":\"" + tool + "\",\"name\":\"Edit\",\"input\":{\"file_path\":\""
                    + s.cwd + "/src/main.cpp\",\"old_string\":\"" + w.text(50 + w.below(800)) + "\",\"new_string\":\""
                    + w.text(50 + w.below(1200)) + "\"}}";
            } else {
                content = "{\"type\":\"text\",\"text\":\"" + w.text(50 + w.below(1200)) + "\"}";
            }
            t += qint64(w.below(3000));
            auto [h, u] = head("assistant");
            push(h + ",\"message\":{\"model\":\"" + model + "\",\"id\":\"" + msg
                + "\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[" + content
                + "],\"stop_reason\":null,\"stop_sequence\":null,\"usage\":" + usage + "},\"requestId\":\"" + req
                + "\",\"type\":\"assistant\",\"uuid\":\"" + u + "\",\"timestamp\":\"" + stamp(t) + "\"}");
        }
        for (const std::string& tool : toolIds) {
            t += qint64(w.below(5000));
            // Tool output of a few KB; now and then far larger.
            const std::string result = w.text(w.below(50) == 0 ? 100000 + w.below(400000) : 1000 + w.below(6000));
            auto [h, u] = head("user");
            push(h + ",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"" + tool
                + "\",\"type\":\"tool_result\",\"content\":\"" + result + "\"}]},\"uuid\":\"" + u + "\",\"timestamp\":\""
                + stamp(t) + "\",\"toolUseResult\":{\"stdout\":\"" + result.substr(0, 2000)
                + "\",\"stderr\":\"\",\"interrupted\":false}}");
        }
    }
}

} // namespace

QStringList generate(const QString& root, const QDateTime& now, const Options& options)
{
    std::mt19937_64 random(options.seed);
    Writer w(random);
    QStringList paths;
    qint64 written = 0;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 spanMs = qint64(options.days - 1) * 86400000;
    std::vector<Session> kept; // sessions a later one may resume
    for (int i = 0; i < options.files; ++i) {
        const int project = i % options.projects;
        const QString folder = root + QStringLiteral("/-home-dev-src-project%1").arg(project);
        Session s;
        s.id = w.uuid();
        s.cwd = "/home/dev/src/project" + std::to_string(project);
        const size_t bytes = LogTextWriter::nextSize(w, options.totalBytes, written, options.files - i);
        const qint64 start = nowMs - spanMs + qint64(w.below(quint64(spanMs - 86400000)));
        const bool subagent = i % 12 == 11;
        if (!subagent && !kept.empty() && w.below(20) == 0) {
            // A resumed session begins with the earlier session's lines, ids and all.
            const Session& earlier = kept[w.below(kept.size())];
            s.lines = earlier.lines;
            s.cwd = earlier.cwd;
        }
        writeSession(s, w, bytes, start, subagent);
        const QString path = subagent ? folder + "/" + QString::fromStdString(s.id) + "/subagents/agent-"
                + QString::fromStdString(w.id("", 8)) + ".jsonl"
                                      : folder + "/" + QString::fromStdString(s.id) + ".jsonl";
        written += LogTextWriter::save(path, s.lines, QDateTime::fromMSecsSinceEpoch(std::min(nowMs, start + 3600000), QTimeZone::utc()));
        paths << path;
        if (kept.size() < 40 && !subagent)
            kept.push_back(std::move(s));
    }
    return paths;
}

} // namespace ClaudeTreeGenerator

#include "CodexTreeGenerator.h"
#include "LogTextWriter.h"

#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace CodexTreeGenerator {

namespace {

using LogTextWriter::stamp;
using LogTextWriter::Writer;

const char* kModels[] { "gpt-5-codex", "gpt-5", "gpt-5-mini" };

struct Counts {
    unsigned long long input = 0, cached = 0, output = 0, reasoning = 0;
    unsigned long long total() const { return input + output; }
};

std::string usageObject(const Counts& c)
{
    char buf[300];
    std::snprintf(buf, sizeof buf,
        "{\"input_tokens\":%llu,\"cached_input_tokens\":%llu,\"output_tokens\":%llu,\"reasoning_output_tokens\":%llu,"
        "\"total_tokens\":%llu}",
        c.input, c.cached, c.output, c.reasoning, c.total());
    return buf;
}

std::string rateLimits(Writer& w, qint64 t, double primary, double secondary)
{
    char buf[400];
    std::snprintf(buf, sizeof buf,
        "{\"primary\":{\"used_percent\":%.1f,\"window_minutes\":300,\"resets_in_seconds\":%llu},"
        "\"secondary\":{\"used_percent\":%.1f,\"window_minutes\":10080,\"resets_at\":%lld},\"plan_type\":\"plus\"}",
        primary, (unsigned long long)w.below(18000), secondary, (long long)(t / 1000 + qint64(w.below(604800))));
    return buf;
}

std::vector<std::string> session(Writer& w, size_t bytes, qint64& t, const std::string& cwd)
{
    std::vector<std::string> lines;
    size_t size = 0;
    const auto push = [&](std::string line) {
        size += line.size() + 1;
        lines.push_back(std::move(line));
    };
    const auto at = [&] { return "{\"timestamp\":\"" + stamp(t) + "\","; };
    push(at() + "\"type\":\"session_meta\",\"payload\":{\"id\":\"" + w.uuid() + "\",\"timestamp\":\"" + stamp(t)
        + "\",\"cwd\":\"" + cwd + "\",\"originator\":\"codex_cli_rs\",\"cli_version\":\"0.46.0\",\"instructions\":\""
        + w.text(3000 + w.below(4000)) + "\",\"git\":{\"commit_hash\":\"" + w.id("", 40)
        + "\",\"branch\":\"main\"}}}");
    const char* model = kModels[w.below(3)];
    Counts running;
    double primary = double(w.below(40)), secondary = double(w.below(60));
    while (size < bytes) {
        t += qint64(5000 + w.below(120000));
        const std::string prompt = w.text(80 + w.below(1200));
        push(at() + "\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":\"user\",\"content\":[{\"type\":\"input_text\",\"text\":\""
            + prompt + "\"}]}}");
        push(at() + "\"type\":\"turn_context\",\"payload\":{\"cwd\":\"" + cwd
            + "\",\"approval_policy\":\"on-request\",\"sandbox_policy\":{\"mode\":\"workspace-write\",\"network_access\":false},\"model\":\""
            + model + "\",\"effort\":\"medium\",\"summary\":\"auto\"}}");
        push(at() + "\"type\":\"event_msg\",\"payload\":{\"type\":\"user_message\",\"message\":\"" + prompt
            + "\",\"images\":[]}}");
        push(at() + "\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":null,\"rate_limits\":"
            + rateLimits(w, t, primary, secondary) + "}}");
        const int steps = 1 + int(w.below(6));
        for (int step = 0; step < steps && size < bytes; ++step) {
            t += qint64(1000 + w.below(20000));
            const std::string summary = w.text(100 + w.below(400));
            push(at() + "\"type\":\"event_msg\",\"payload\":{\"type\":\"agent_reasoning\",\"text\":\"" + summary + "\"}}");
            push(at() + "\"type\":\"response_item\",\"payload\":{\"type\":\"reasoning\",\"summary\":[{\"type\":\"summary_text\",\"text\":\""
                + summary + "\"}],\"content\":null,\"encrypted_content\":\"gAAAAA" + w.id("", 800 + int(w.below(3000)))
                + "\"}}");
            const std::string call = w.id("call_", 24);
            push(at() + "\"type\":\"response_item\",\"payload\":{\"type\":\"function_call\",\"name\":\"shell\",\"arguments\":\"{\\\"command\\\":[\\\"bash\\\",\\\"-lc\\\",\\\"rg -n "
                + w.id("", 8) + " src\\\"],\\\"workdir\\\":\\\"" + cwd + "\\\"}\",\"call_id\":\"" + call + "\"}}");
            // Tool output of a few KB; now and then far larger.
            const std::string output = w.text(w.below(40) == 0 ? 60000 + w.below(300000) : 500 + w.below(6000));
            t += qint64(w.below(8000));
            push(at() + "\"type\":\"response_item\",\"payload\":{\"type\":\"function_call_output\",\"call_id\":\"" + call
                + "\",\"output\":\"{\\\"output\\\":\\\"" + output
                + "\\\",\\\"metadata\\\":{\\\"exit_code\\\":0,\\\"duration_seconds\\\":0.2}}\"}}");
            Counts last;
            last.input = 8000 + w.below(60000);
            last.cached = last.input * w.below(95) / 100;
            last.output = 50 + w.below(3000);
            last.reasoning = w.below(last.output);
            running.input += last.input;
            running.cached += last.cached;
            running.output += last.output;
            running.reasoning += last.reasoning;
            primary = std::min(100.0, primary + double(w.below(20)) / 10.0);
            secondary = std::min(100.0, secondary + double(w.below(5)) / 10.0);
            const std::string count = "\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_token_usage\":"
                + usageObject(running) + ",\"last_token_usage\":" + usageObject(last)
                + ",\"model_context_window\":272000},\"rate_limits\":" + rateLimits(w, t, primary, secondary) + "}}";
            push(at() + count);
            if (w.below(6) == 0) // the same event again, its running total unchanged
                push(at() + count);
        }
        t += qint64(1000 + w.below(5000));
        const std::string answer = w.text(100 + w.below(1500));
        push(at() + "\"type\":\"event_msg\",\"payload\":{\"type\":\"agent_message\",\"message\":\"" + answer + "\"}}");
        push(at() + "\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":\"assistant\",\"content\":[{\"type\":\"output_text\",\"text\":\""
            + answer + "\"}]}}");
    }
    return lines;
}

} // namespace

QStringList models()
{
    QStringList out;
    for (const char* m : kModels)
        out << QString::fromLatin1(m);
    return out;
}

QStringList generate(const QString& root, const QDateTime& now, const Options& options)
{
    std::mt19937_64 random(options.seed);
    Writer w(random);
    QStringList paths;
    qint64 written = 0;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 spanMs = qint64(options.days) * 86400000;
    for (int i = 0; i < options.files; ++i) {
        const size_t bytes = LogTextWriter::nextSize(w, options.totalBytes, written, options.files - i);
        const qint64 start = nowMs - spanMs + qint64(w.below(quint64(spanMs - 3600000)));
        qint64 t = start;
        const std::vector<std::string> lines = session(w, bytes, t, "/home/dev/src/project" + std::to_string(i % 20));
        const QDateTime begun = QDateTime::fromMSecsSinceEpoch(start, QTimeZone::utc());
        const QString path = root + begun.toString(QStringLiteral("/yyyy/MM/dd/'rollout-'yyyy-MM-dd'T'HH-mm-ss-"))
            + QString::fromStdString(w.uuid()) + ".jsonl";
        written += LogTextWriter::save(path, lines, QDateTime::fromMSecsSinceEpoch(std::min(nowMs, t), QTimeZone::utc()));
        paths << path;
    }
    return paths;
}

} // namespace CodexTreeGenerator

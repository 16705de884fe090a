#include "platform/SvgNesting.h"

#include <QHash>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>
#include <vector>

namespace platform::SvgNesting {

namespace {

struct Element {
    std::vector<int> children;
    // The id an href="#id" names, if any.
    QString reference;
};

// Element by element: the document read without recursion; none when it nests too deep, has too
// many elements or is no well-formed XML.
std::optional<std::vector<Element>> elements(const QByteArray& document, int maxDepth, qint64 maxElements,
    QHash<QString, int>& ids)
{
    std::vector<Element> all;
    std::vector<int> open;
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (qsizetype(open.size()) >= maxDepth || qint64(all.size()) >= maxElements)
                return std::nullopt;
            const int index = int(all.size());
            all.emplace_back();
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (attribute.name() == QLatin1String("id"))
                    ids.insert(attribute.value().toString(), index);
                else if (attribute.name() == QLatin1String("href") && attribute.value().startsWith(u'#'))
                    all.back().reference = attribute.value().mid(1).toString();
            }
            if (!open.empty())
                all[size_t(open.back())].children.push_back(index);
            open.push_back(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || all.empty())
        return std::nullopt;
    return all;
}

} // namespace

bool acceptable(const QByteArray& document, int maxDepth, qint64 maxDrawnElements)
{
    // gzip's magic number: an .svgz.
    if (document.startsWith("\x1f\x8b"))
        return false;
    QHash<QString, int> ids;
    const auto all = elements(document, maxDepth, maxDrawnElements, ids);
    if (!all)
        return false;

    // What each element draws, through its children and what it references, walked with a stack
    // of our own: how deep it goes and how many elements it draws in all.
    enum class State : unsigned char { fresh, open, done };
    std::vector<State> state(all->size(), State::fresh);
    std::vector<int> depth(all->size(), 0);
    std::vector<qint64> drawn(all->size(), 0);
    const auto edges = [&](int index) {
        std::vector<int> out = (*all)[size_t(index)].children;
        if (const auto target = ids.constFind((*all)[size_t(index)].reference); target != ids.constEnd())
            out.push_back(*target);
        return out;
    };
    struct Visit {
        int index;
        std::vector<int> edges;
        size_t next = 0;
    };
    std::vector<Visit> stack;
    stack.push_back({ 0, edges(0) });
    state[0] = State::open;
    while (!stack.empty()) {
        Visit& top = stack.back();
        if (top.next < top.edges.size()) {
            const int to = top.edges[top.next++];
            if (state[size_t(to)] == State::open)
                return false; // a reference that draws itself
            if (state[size_t(to)] == State::fresh) {
                if (qsizetype(stack.size()) >= maxDepth)
                    return false;
                state[size_t(to)] = State::open;
                stack.push_back({ to, edges(to) });
            }
            continue;
        }
        int deepest = 0;
        qint64 count = 1;
        for (const int to : top.edges) {
            deepest = std::max(deepest, depth[size_t(to)]);
            count = std::min(count + drawn[size_t(to)], maxDrawnElements + 1);
        }
        depth[size_t(top.index)] = deepest + 1;
        drawn[size_t(top.index)] = count;
        if (deepest + 1 > maxDepth || count > maxDrawnElements)
            return false;
        state[size_t(top.index)] = State::done;
        stack.pop_back();
    }
    return true;
}

} // namespace platform::SvgNesting

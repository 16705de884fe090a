#include "capture/CaptureToolRequest.h"

std::optional<CaptureToolRequest> CaptureToolRequest::parse(const QStringList& arguments)
{
    QStringList options;
    QStringList rest;
    for (const QString& a : arguments) {
        // Options come first; the one path may itself start with a dash only after them.
        if (rest.isEmpty() && a.size() == 2 && a.startsWith('-'))
            options << a;
        else
            rest << a;
    }
    CaptureToolRequest request;
    request.copy = !options.isEmpty() && options.first() == QLatin1String("-c");
    if (request.copy)
        options.removeFirst();
    const QString joined = options.join(' ');
    if (joined == QLatin1String("-x"))
        request.kind = Kind::screen;
    else if (joined == QLatin1String("-i"))
        request.kind = Kind::selection;
    else if (joined == QLatin1String("-i -w"))
        request.kind = Kind::window;
    else if (joined == QLatin1String("-v -x") && !request.copy)
        request.kind = Kind::recording;
    else
        return std::nullopt;
    if (request.copy ? !rest.isEmpty() : rest.size() != 1 || rest.first().isEmpty())
        return std::nullopt;
    if (!request.copy)
        request.path = rest.first();
    return request;
}

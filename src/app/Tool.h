#pragma once

#include <QString>
#include <functional>

class QWidget;

// A panel tool: its id (tabs name tools by it), display name and a view factory. Each call of
// view builds a fresh widget; for most tools that is also when their shared service is made.
struct AnyTool {
    QString id;
    QString name;
    std::function<QWidget*(QWidget* parent)> view;
};

#pragma once

#include "platform/PointerMonitor.h"

namespace testing::orvinta {

// A pointer moved by the test: moveTo reports a move as the real monitor does.
class FakePointerMonitor : public platform::PointerMonitor {
public:
    QPointF where;
    bool left = false;
    bool filesOffered = false;
    QRectF dropArea;

    QPointF location() const override { return where; }
    bool leftButtonDown() const override { return left; }
    bool fileDragOffered() const override { return filesOffered; }
    void setDropArea(const QRectF& area) override { dropArea = area; }

    void moveTo(const QPointF& p)
    {
        where = p;
        emit moved(left);
    }
    void click()
    {
        left = true;
        emit leftPressed();
        left = false;
    }
};

} // namespace testing::orvinta

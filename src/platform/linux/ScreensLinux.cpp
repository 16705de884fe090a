#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform {

namespace {

// Qt's screens, with y flipped about the bottom edge of the primary screen.
class QtScreens : public Screens {
public:
    QtScreens()
    {
        if (!qGuiApp)
            return;
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
            watch(s);
            emit changed();
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Screens::changed);
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &Screens::changed);
        for (QScreen* s : QGuiApplication::screens())
            watch(s);
    }

    std::vector<ScreenInfo> screens() const override
    {
        std::vector<ScreenInfo> out;
        if (!qGuiApp)
            return out;
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            out.push_back({ s->name(), QRectF(g.x(), reference() - (g.y() + g.height()), g.width(), g.height()), 0,
                std::nullopt, std::nullopt });
        }
        return out;
    }

    std::optional<size_t> mainScreen() const override
    {
        if (!qGuiApp)
            return std::nullopt;
        const auto list = QGuiApplication::screens();
        const qsizetype i = list.indexOf(QGuiApplication::primaryScreen());
        if (i < 0)
            return std::nullopt;
        return size_t(i);
    }

    QRectF visibleFrame(const ScreenInfo& screen) const override
    {
        if (!qGuiApp)
            return screen.frame;
        for (QScreen* s : QGuiApplication::screens()) {
            if (s->name() != screen.name)
                continue;
            const QRect a = s->availableGeometry();
            return QRectF(a.x(), reference() - (a.y() + a.height()), a.width(), a.height());
        }
        return screen.frame;
    }

    QRect toWindowSystem(const QRectF& r) const override
    {
        return QRect(int(std::lround(r.x())), int(std::lround(reference() - (r.y() + r.height()))),
            int(std::lround(r.width())), int(std::lround(r.height())));
    }

    QPointF fromWindowSystem(const QPointF& p) const override { return QPointF(p.x(), reference() - p.y()); }

private:
    void watch(QScreen* s) { connect(s, &QScreen::geometryChanged, this, &Screens::changed); }

    static double reference()
    {
        QScreen* primary = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        if (!primary)
            return 0;
        const QRect g = primary->geometry();
        return g.y() + g.height();
    }
};

} // namespace

std::shared_ptr<Screens> Screens::createDefault()
{
    return std::make_shared<QtScreens>();
}

} // namespace platform

#pragma once

#include "app/Animation.h"
#include "app/AppTheme.h"
#include "app/NotchTab.h"

#include <QWidget>

// The bar of tab buttons at the bottom of the open panel. With few entries it is a centred row;
// when 32-point buttons no longer fit the budget it scrolls sideways (the mouse wheel moves it)
// and keeps the selected tab centred. Both ends fade out.
class PanelTabBar : public QWidget {
    Q_OBJECT
public:
    explicit PanelTabBar(QWidget* parent = nullptr);

    static constexpr double kHeight = 50;
    static constexpr double kButtonHeight = 30;
    static constexpr double kBottomPadding = 6.5;
    static constexpr double kEdgePadding = 16;

    void setEntries(const QList<NotchTab>& entries);
    const QList<NotchTab>& entries() const { return m_entries; }
    void setSelected(const QString& id);
    const QString& selected() const { return m_selected; }
    void setTheme(AppTheme theme);

    bool scrolls() const;
    double scrollOffset() const { return m_offset.value(); }
    double maxScrollOffset() const;
    // Where the button of id is drawn now (scroll applied); null when there is no such entry.
    QRectF buttonRect(const QString& id) const;
    QSize sizeHint() const override;

signals:
    void tabClicked(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    int indexAt(const QPointF& pos) const;
    double rowStart() const;
    double centredOffset(const QString& id) const;
    void paintButton(QPainter& p, const QRectF& r, const NotchTab& tab, bool selected) const;

    QList<NotchTab> m_entries;
    QString m_selected;
    AppTheme m_theme = AppTheme::Minimal;
    Tween m_offset;
    int m_pressed = -1;
};

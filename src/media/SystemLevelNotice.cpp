/*
 * Builds the notice as a row with an icon and a wrapping caption, both in the same translucent
 * white, and sets that row as the content of a tile created under the caller's parent.
 */
#include "media/SystemLevelNotice.h"

#include "app/TileStyle.h"
#include "platform/Icons.h"

#include <QHBoxLayout>
#include <QLabel>

TileStyle* makeSystemLevelNotice(ThemeManager& themes, const QString& symbol, const QString& text, QWidget* parent)
{
    auto* tile = new TileStyle(themes, 0.1, 8, parent);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    QColor ink(Qt::white);
    ink.setAlphaF(0.55f);
    auto* icon = new QLabel;
    // Rendered for the parent's pixel ratio so the icon stays sharp on scaled displays; without a
    // parent, 1.0 is used.
    icon->setPixmap(platform::Icons::pixmap(symbol, 14, ink, parent ? parent->devicePixelRatioF() : 1.0));
    auto* caption = new QLabel(text);
    QFont font;
    font.setPixelSize(12);
    caption->setFont(font);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, ink);
    caption->setPalette(palette);
    caption->setWordWrap(true);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(caption, 1, Qt::AlignVCenter);
    tile->setContent(content);
    return tile;
}

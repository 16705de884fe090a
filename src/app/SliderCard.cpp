#include "app/SliderCard.h"

#include "app/AdaptiveSlider.h"
#include "app/ThemeManager.h"

#include <QLabel>
#include <QVBoxLayout>

SliderCard::SliderCard(const QString& title, const QString& icon, QWidget* parent)
    : SliderCard(ThemeManager::shared(), title, icon, parent)
{
}

SliderCard::SliderCard(ThemeManager& themes, const QString& title, const QString& icon, QWidget* parent)
    : TileStyle(themes, 0.1, 8, parent)
    , m_title(new QLabel(title))
    , m_slider(new AdaptiveSlider(themes, icon))
{
    auto* body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(body);
    m_column->setSpacing(10);
    QFont font = m_title->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(palette);
    m_column->addWidget(m_title, 0, Qt::AlignLeft);
    m_column->addWidget(m_slider);
    setContent(body);
    themeChanged(themes.currentTheme());
}

void SliderCard::themeChanged(AppTheme theme)
{
    const bool glass = theme == AppTheme::Glass;
    m_title->setVisible(glass);
    const int inset = glass ? 14 : 12;
    m_column->setContentsMargins(inset, inset, inset, inset);
}

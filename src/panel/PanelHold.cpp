#include "panel/PanelHold.h"

#include "panel/LiveActivityCenter.h"

#include <utility>

PanelHold::PanelHold(LiveActivityCenter* center)
    : m_center(center)
{
}

PanelHold::PanelHold(PanelHold&& other) noexcept
    : m_center(std::exchange(other.m_center, nullptr))
{
}

PanelHold& PanelHold::operator=(PanelHold&& other) noexcept
{
    if (this != &other) {
        release();
        m_center = std::exchange(other.m_center, nullptr);
    }
    return *this;
}

PanelHold::~PanelHold()
{
    release();
}

void PanelHold::release()
{
    if (LiveActivityCenter* center = std::exchange(m_center, nullptr))
        center->giveBackHold();
}

#include "platform/SystemBeep.h"

#include <QApplication>

namespace platform {

void SystemBeep::beep()
{
    QApplication::beep();
}

std::shared_ptr<SystemBeep> SystemBeep::createDefault()
{
    return std::make_shared<SystemBeep>();
}

} // namespace platform

/*
 * A plain value, equal when all fields match; due may be absent.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// One open reminder.
struct ReminderItem {
    QString id;
    QString title;
    std::optional<QDateTime> due;

    bool operator==(const ReminderItem&) const = default;
};

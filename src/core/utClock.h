#pragma once
// "Today" for the rules that depend on it (birth years, creation dates, backup names);
// tests replace it.

#include <QDateTime>
#include <functional>

namespace TClock {
QDateTime Now();
inline QDate Today() { return Now().date(); }
// Replaces the clock; an empty function restores the system clock.
void SetNow(std::function<QDateTime()> now);
} // namespace TClock

// "Today" for the rules that depend on it (birth years, creation dates, backup names).
#include "utClock.h"

namespace {
std::function<QDateTime()> gNow;
}

QDateTime TClock::Now()
{
    return gNow ? gNow() : QDateTime::currentDateTime();
}

void TClock::SetNow(std::function<QDateTime()> now)
{
    gNow = std::move(now);
}

#pragma once

#include <QDateTime>

// The source of the current time. Logic asks a clock instead of the system, so tests can
// fix or step the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

/*
 * Formats instants for display: an abbreviated date with a short time, a short time alone, and an
 * English phrase for the distance between two instants. The absolute forms convert to local time
 * first. relative uses only the seconds between the two instants, so the zones of its inputs do
 * not change its result.
 */
#include "ui/kit/DateText.h"

#include <QRegularExpression>

#include <array>
#include <cstdlib>

namespace DateText {

QString dateAndTime(const QDateTime& when, const QLocale& locale) {
    // The locale's long date without the weekday and with the month abbreviated.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Removes a four-letter weekday token with an optional comma or period and any spaces after
    // it. For example, "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy", then "MMM d, yyyy" after the
    // month is shortened.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime local = when.toLocalTime();
    return locale.toString(local.date(), format.trimmed()) + QStringLiteral(" at ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QString time(const QDateTime& when, const QLocale& locale) {
    return locale.toString(when.toLocalTime().time(), QLocale::ShortFormat);
}

QString relative(const QDateTime& then, const QDateTime& now) {
    struct Unit {
        qint64 seconds;
        const char* name;
    };
    static constexpr std::array<Unit, 7> units{{{365 * 86400, "year"},
                                                {30 * 86400, "month"},
                                                {7 * 86400, "week"},
                                                {86400, "day"},
                                                {3600, "hour"},
                                                {60, "minute"},
                                                {1, "second"}}};
    const qint64 delta = then.secsTo(now);
    const qint64 magnitude = std::llabs(delta);
    for (const Unit& unit : units) {
        // Units run from largest to smallest, and the first one the magnitude reaches is used; the
        // seconds unit always matches, so zero gives "0 seconds ago". For example, 7500 s falls
        // below a day but reaches an hour, so 7500/3600 = 2 gives "2 hours ago", and -7500 gives
        // "in 2 hours". A month counts as 30 days.
        if (magnitude < unit.seconds && unit.seconds != 1)
            continue;
        const qint64 count = magnitude / unit.seconds;
        const QString phrase = QStringLiteral("%1 %2%3")
                                   .arg(count)
                                   .arg(QLatin1String(unit.name))
                                   .arg(count == 1 ? QString() : QStringLiteral("s"));
        return delta < 0 ? QStringLiteral("in ") + phrase : phrase + QStringLiteral(" ago");
    }
    // Not reached, since the seconds unit always returns.
    return {};
}

} // namespace DateText

#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times as the views write them, in the user's locale and time zone.
namespace DateText {

// The abbreviated date and the short time, as in "Dec 13, 2026 at 9:07 PM".
QString dateAndTime(const QDateTime& when, const QLocale& locale = QLocale());
// The short time alone, as in "9:07 PM".
QString time(const QDateTime& when, const QLocale& locale = QLocale());
// How long ago (or how far ahead) `then` is from `now`, in whole units of the largest unit
// that fits: "5 minutes ago", "1 day ago", "in 2 hours".
QString relative(const QDateTime& then, const QDateTime& now);

} // namespace DateText

/*
 * Builds the case-insensitive system-locale collator, and copies a collator's locale, case,
 * numeric and punctuation settings into a fresh instance that shares no collation data.
 */
#include "library/LocaleCollation.h"

#include <QLocale>

QCollator localeCollator() {
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QCollator independentCollator(const QCollator& collator) {
    QCollator copy(collator.locale());
    copy.setCaseSensitivity(collator.caseSensitivity());
    copy.setNumericMode(collator.numericMode());
    copy.setIgnorePunctuation(collator.ignorePunctuation());
    return copy;
}

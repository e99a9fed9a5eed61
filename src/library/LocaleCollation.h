#pragma once

#include <QCollator>

// The order of texts shown to the user: the system locale's collation, ignoring case but not
// diacritics.
QCollator localeCollator();

// A collator with the same settings that shares nothing with `collator`. QCollator prepares
// its collation data on first use, which two threads must not do at once on one instance, so
// work that may run on any thread compares with its own copy.
QCollator independentCollator(const QCollator& collator);

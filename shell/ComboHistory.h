#pragma once
// The history of an editable combo box, as the find box keeps it: the most recent text at the
// top, an entry that begins with a new text giving way to it, and the list kept in the settings
// file as "00", "01", ... of a section. GUI thread only.

#include <QComboBox>
#include <QString>

namespace Ulka::Shell::ComboHistory {

// An entry that begins with the text (ignoring case; the second entry is tried first, the top one
// last) gives way to it at the top, unless it is the top one; then the list is cut to maxCount.
void Add(QComboBox& box, const QString& text, int maxCount);

// Only written, never removed: the stored list never gets shorter than what was stored.
void Save(const QComboBox& box, const char* section);

// Appends the stored texts (at most maxCount, none longer than maxText, none twice) and leaves
// the box with no entry chosen.
void Load(QComboBox& box, const char* section, int maxCount, qsizetype maxText);

}  // namespace Ulka::Shell::ComboHistory

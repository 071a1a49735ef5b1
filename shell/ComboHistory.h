#pragma once
// The history of an editable combo box, as the find box keeps it: the most recent text at the
// top, an entry that begins with a new text giving way to it, and the list kept in the settings
// file as "00", "01", ... of a section. An entry may carry a mark (the find box's: a regular
// expression), kept as the item's data and, when the caller names a second section, under the
// same keys there; a list stored without marks loads as unmarked entries. GUI thread only.

#include <QComboBox>
#include <QString>

namespace Ulka::Shell::ComboHistory {

// An entry that begins with the text (ignoring case; the second entry is tried first, the top one
// last) and carries the same mark gives way to it at the top, unless it is the top one; then the
// list is cut to maxCount. An entry of just that text with the other mark goes too (at the top it
// stays and takes the new mark): a text is listed once, with the mark it was last used with. A
// plain text's beginning is no shorter form of an expression, nor the other way round, so the
// prefix rule never crosses the marks.
void Add(QComboBox& box, const QString& text, int maxCount, bool mark = false);

// The mark of entry i.
bool Mark(const QComboBox& box, int i);

// Only written, never removed: the stored list never gets shorter than what was stored.
// markSection: where the marks go ("00" true or false), or null for a list without marks.
void Save(const QComboBox& box, const char* section, const char* markSection = nullptr);

// Appends the stored texts (at most maxCount, none longer than maxText, none twice) with their
// marks from markSection (unmarked where it has none) and leaves the box with no entry chosen.
void Load(QComboBox& box, const char* section, int maxCount, qsizetype maxText, const char* markSection = nullptr);

}  // namespace Ulka::Shell::ComboHistory

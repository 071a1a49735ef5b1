/*
 * Keeps paths in entries_, newest first, capped at capacity_. Load fills the list from "File1"
 * onwards under the recent-file section and remembers the profile. After that, Add and Remove pass
 * through Publish, which rewrites the whole section and emits Changed.
 */
#include "CRecentFileList.h"

#include "CProfile.h"
#include "PathString.h"

#include <QVariant>

#include <algorithm>

namespace Ulka::Shell {

namespace {

const QString kSection = QStringLiteral("Recent File List");

// Names count from 1: index 0 is "File1".
QString EntryName(std::size_t index) { return QStringLiteral("File%1").arg(index + 1); }

}  // namespace

CRecentFileList::CRecentFileList(std::size_t capacity, QObject* parent) : QObject(parent), capacity_(capacity) {}

void CRecentFileList::Load(CProfile& profile)
{
    entries_.clear();
    for (std::size_t i = 0; i < capacity_; ++i) {
        const QVariant v = profile.GetValue(kSection, EntryName(i));
        std::string bytes;
        if (v.typeId() == QMetaType::QByteArray)
            bytes = v.toByteArray().toStdString();
        else if (v.typeId() == QMetaType::QString)
            bytes = v.toString().toUtf8().toStdString();
        // Missing, empty or other-typed entries are skipped and the rest close up: with "File1"
        // and "File3" present, the next save writes them as "File1" and "File2".
        if (!bytes.empty())
            entries_.push_back(Qel::Ng::PathFromBytes(bytes));
    }
    store_ = &profile;
    emit Changed();
}

void CRecentFileList::Save(CProfile& profile) const
{
    // The whole list in one opening of the file; the names beyond it go.
    QList<std::pair<QString, QVariant>> values;
    for (std::size_t i = 0; i < entries_.size() && i < capacity_; ++i) {
        const std::string bytes = Qel::Ng::PathToBytes(entries_[i]);
        const QString text = QString::fromUtf8(bytes);
        // The text is kept only if converting it back gives the same bytes; otherwise the raw
        // bytes are stored, which Load reads back through its QByteArray branch.
        if (text.toUtf8().toStdString() == bytes)
            values.append({EntryName(i), text});
        else
            values.append({EntryName(i), QByteArray::fromStdString(bytes)});
    }
    profile.SetSection(kSection, values);
}

void CRecentFileList::Publish()
{
    if (store_)
        Save(*store_);
    emit Changed();
}

void CRecentFileList::Add(const std::wstring& path)
{
    if (path.empty())
        return;
    // Any existing copy is removed first so a path is listed once: [a,b,c] with Add(b) gives
    // [b,a,c].
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    entries_.insert(entries_.begin(), path);
    // Trimming after the insert drops the oldest entries at the end.
    if (entries_.size() > capacity_)
        entries_.resize(capacity_);
    Publish();
}

void CRecentFileList::Remove(std::size_t index)
{
    if (index < entries_.size()) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        Publish();
    }
}

}  // namespace Ulka::Shell

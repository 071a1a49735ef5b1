#pragma once
// The recent-file list of the File menu: at most 16 paths, newest first, kept in the settings
// section "Recent File List" as "File1".."File16". Names that are not UTF-8 are stored as their
// bytes so that they come back unchanged. Load reads the list and ties it to those settings: from
// then on each change is written at once, so that a run ended by a signal (a logout, a crash)
// loses nothing. A list never loaded writes nothing, as it would drop the stored entries.

#include <QObject>

#include <string>
#include <vector>

namespace Ulka::Shell {

class CProfile;

class CRecentFileList : public QObject {
    Q_OBJECT
public:
    explicit CRecentFileList(std::size_t capacity, QObject* parent = nullptr);

    void Load(CProfile& profile);
    void Save(CProfile& profile) const;

    // Puts the path at the top (moving it there if it is listed already).
    void Add(const std::wstring& path);
    void Remove(std::size_t index);
    const std::vector<std::wstring>& Entries() const { return entries_; }

signals:
    void Changed();

private:
    // After a change: into the settings once loaded, then the signal.
    void Publish();

    std::size_t capacity_;
    CProfile* store_ = nullptr;  // set by Load
    std::vector<std::wstring> entries_;
};

}  // namespace Ulka::Shell

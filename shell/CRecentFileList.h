#pragma once
// The recent-file list of the File menu: at most 16 paths, newest first, kept in the settings
// section "Recent File List" as "File1".."File16". Names that are not UTF-8 are stored as their
// bytes so that they come back unchanged. Loaded at start, saved at exit.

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
    std::size_t capacity_;
    std::vector<std::wstring> entries_;
};

}  // namespace Ulka::Shell

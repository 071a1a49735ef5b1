/*
 * Keeps generated trace files in one bench folder, named from size, seed, generator tag and a hash
 * of the needles. A file already there with exactly the right size is reused, and one of any other
 * size is deleted and generated again. Before generating, it checks available memory and free
 * disk. Needle places are cached in a side file that is written under a per-process name and then
 * renamed. PrepareTraceFile runs EnsureTraceFile, then WarmPageCache reads the file through once,
 * then CachedFraction counts with mincore how much of it stayed resident.
 */
#include "BenchFiles.h"

#include "BenchProcess.h"
#include "BenchReport.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Bench {

namespace {

// Part of every file name: files from an older generator are never reused by mistake.
constexpr const char* kGeneratorVersion = "g1";
constexpr uint64_t kMiB = 1024 * 1024;

// Blocks available to unprivileged users times the fragment size; 0 when statvfs fails, which
// EnsureTraceFile then reads as no room.
uint64_t FreeDiskBytes(const std::string& folder)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// 0 when /proc/meminfo has no such line, and EnsureTraceFile then skips its memory check.
uint64_t AvailableMemoryBytes()
{
    return ProcKibValue("/proc/meminfo", "MemAvailable");
}

// -1 for a missing path or anything but a regular file, so such a path never matches a requested
// size.
int64_t FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
}

// No needles gives an empty tag, so those files keep a name without the "-n" part.
std::string NeedleTag(const std::vector<TTraceNeedle>& needles)
{
    if (needles.empty())
        return "";
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over texts and fractions
    auto mix = [&hash](const void* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    };
    for (const TTraceNeedle& needle : needles) {
        // The terminating NUL is mixed in as well, so text boundaries count: needles "ab","c" hash
        // differently from "a","bc".
        mix(needle.text.data(), needle.text.size() + 1);
        mix(&needle.fraction, sizeof needle.fraction);
    }
    // "-n", 16 hex digits and the NUL take 19 bytes of the 24.
    char tag[24];
    std::snprintf(tag, sizeof tag, "-n%016llx", static_cast<unsigned long long>(hash));
    return tag;
}

// The needles' places are kept beside the file: finding them again means generating every block
// that holds one, which for a needle in most blocks costs seconds, nearly the whole file.
std::string PlacesPath(const std::string& path)
{
    return path + ".places";
}

// Reads up to count + 1 entries, so a file with too many entries fails the final size check just
// like one with too few; on false the caller locates the needles again.
bool ReadPlaces(const std::string& path, std::size_t count, std::vector<TNeedlePlace>& places)
{
    FILE* file = std::fopen(PlacesPath(path).c_str(), "r");
    if (!file)
        return false;
    places.clear();
    unsigned long long start = 0, end = 0, text = 0;
    while (places.size() <= count && std::fscanf(file, "%llu %llu %llu", &start, &end, &text) == 3)
        places.push_back({start, end, text});
    std::fclose(file);
    return places.size() == count;
}

void WritePlaces(const std::string& path, const std::vector<TNeedlePlace>& places)
{
    // Named per process and renamed when complete, as the file itself.
    const std::string partPath = PlacesPath(path) + ".part" + std::to_string(::getpid());
    FILE* file = std::fopen(partPath.c_str(), "w");
    if (!file)
        return;  // found again next time
    bool ok = true;
    for (const TNeedlePlace& place : places)
        ok = std::fprintf(file, "%llu %llu %llu\n", static_cast<unsigned long long>(place.lineStart),
                          static_cast<unsigned long long>(place.lineEnd),
                          static_cast<unsigned long long>(place.textPos)) > 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    // The finished file replaces the places file only when every write and the close succeeded;
    // otherwise the part file is removed and any older places file stays.
    if (!ok || std::rename(partPath.c_str(), PlacesPath(path).c_str()) != 0)
        std::remove(partPath.c_str());
}

}  // namespace

// The mkdir result is not checked; an existing folder is used as is.
std::string BenchFolder()
{
    const char* env = std::getenv("ULKA_BENCH_DIR");
    std::string folder = env && *env ? env : "/tmp/ulka-bench";
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

// Leading whitespace, a number with digits and dots, optional spaces, then a case-insensitive
// unit: "64 MiB" gives 67108864 and "1000" gives 1000.
bool ParseSize(const std::string& text, uint64_t& size)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const std::size_t digitsStart = i;
    // The run is handed to atof, which stops at a second dot, so "1.2.3" reads as 1.2.
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
        ++i;
    if (i == digitsStart)
        return false;
    const double number = std::atof(text.substr(digitsStart, i - digitsStart).c_str());
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string unit = text.substr(i);
    for (char& c : unit)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    double scale = 0;
    if (unit.empty() || unit == "B")
        scale = 1;
    else if (unit == "K" || unit == "KIB")
        scale = 1024;
    else if (unit == "M" || unit == "MIB")
        scale = kMiB;
    else if (unit == "G" || unit == "GIB")
        scale = 1024.0 * kMiB;
    // An unknown unit or a number of zero fails, so "0M" and "5T" both return false.
    if (scale == 0 || number <= 0)
        return false;
    // Rounded to the nearest byte: "1.5G" is 1.5 × 1073741824 = 1610612736.
    size = static_cast<uint64_t>(std::llround(number * scale));
    return true;
}

std::string FormatSize(uint64_t size)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(size);
    int unit = 0;
    // Divides by 1024 up to TiB at most; 1000 stays below 1024 and prints as "1000 B".
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // Whole values print with no decimals and others with one: 4294967296 gives "4 GiB", and
    // 1610612736 gives "1.5 GiB".
    if (value == std::floor(value))
        std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::vector<uint64_t> BenchSizes(const std::vector<uint64_t>& defaults)
{
    const char* env = std::getenv("ULKA_BENCH_SIZES");
    if (!env || !*env)
        return defaults;
    std::vector<uint64_t> sizes;
    std::string list = env;
    std::size_t from = 0;
    // The "<=" lets the last item after the final comma be parsed, so "64M,4G" gives two sizes and
    // a trailing comma gives an empty item that is reported on stderr.
    while (from <= list.size()) {
        std::size_t to = list.find(',', from);
        if (to == std::string::npos)
            to = list.size();
        uint64_t size = 0;
        if (ParseSize(list.substr(from, to - from), size))
            sizes.push_back(size);
        else
            std::fprintf(stderr, "ULKA_BENCH_SIZES: \"%s\" is not a size\n", list.substr(from, to - from).c_str());
        from = to + 1;
    }
    return sizes;
}

bool EnsureTraceFile(uint64_t size, uint64_t seed, const std::vector<TTraceNeedle>& needles,
                     TTraceFile& file, std::string& whyNot)
{
    const std::string folder = BenchFolder();
    file.size = size;
    file.path = folder + "/trace-" + std::to_string(size) + "-s" + std::to_string(seed) + "-" +
                kGeneratorVersion + NeedleTag(needles) + ".log";

    // Room to cache it: MemAvailable counts the page cache that could be dropped for it.
    const uint64_t memory = AvailableMemoryBytes();
    // The file plus a 512 MiB margin must fit: a 4 GiB file needs 4.5 GiB available.
    if (memory != 0 && memory < size + 512 * kMiB) {
        whyNot = "skipped: " + FormatSize(memory) + " of memory available, the file would not stay in the page cache";
        return false;
    }
    // An existing file of exactly this size is reused; its needle places come from the side file
    // or are located again and saved.
    if (FileSize(file.path) == static_cast<int64_t>(size)) {
        if (needles.empty()) {
            file.needles.clear();
        } else if (!ReadPlaces(file.path, needles.size(), file.needles)) {
            file.needles = LocateNeedles(size, seed, needles);
            WritePlaces(file.path, file.needles);
        }
        return true;
    }
    // A file of any other size is removed together with its places before the disk check and
    // generation.
    std::remove(file.path.c_str());
    std::remove(PlacesPath(file.path).c_str());
    const uint64_t freeDisk = FreeDiskBytes(folder);
    // The file plus 256 MiB must be free in the folder.
    if (freeDisk < size + 256 * kMiB) {
        whyNot = "skipped: only " + FormatSize(freeDisk) + " free in " + folder + ", " + FormatSize(size) +
                 " needed (set ULKA_BENCH_DIR to a roomier folder)";
        return false;
    }
    std::fprintf(stderr, "generating %s (%s), kept for later runs\n", file.path.c_str(), FormatSize(size).c_str());
    // GenerateTraceFile also fills file.needles, and those places are saved beside the file for
    // later runs.
    if (!GenerateTraceFile(file.path, size, seed, needles, &file.needles)) {
        whyNot = "skipped: could not write " + file.path;
        return false;
    }
    if (!needles.empty())
        WritePlaces(file.path, file.needles);
    return true;
}

bool WarmPageCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    static char buffer[1 << 20];
    ssize_t n;
    // An interrupted read is retried. The result is true only when the loop ended at end of file,
    // not on a read error.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    }
    ::close(fd);
    return n == 0;
}

double CachedFraction(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info {};
    double fraction = 0;
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        const std::size_t length = static_cast<std::size_t>(info.st_size);
        // Mapping reads nothing. mincore then reports one byte per page, with the low bit set when
        // the page is resident.
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
            // Pages rounded up: a 10 MiB file with 4096-byte pages has 2560 pages, and 2304 of
            // them cached gives 0.9.
            const std::size_t pages = (length + page - 1) / page;
            std::vector<unsigned char> resident(pages);
            if (::mincore(map, length, resident.data()) == 0) {
                std::size_t cached = 0;
                for (unsigned char r : resident)
                    cached += r & 1;
                fraction = static_cast<double>(cached) / static_cast<double>(pages);
            }
            ::munmap(map, length);
        }
    }
    ::close(fd);
    return fraction;
}

bool PrepareTraceFile(const std::string& name, uint64_t size, uint64_t seed,
                      const std::vector<TTraceNeedle>& needles, TTraceFile& file)
{
    std::string whyNot;
    if (!EnsureTraceFile(size, seed, needles, file, whyNot)) {
        PrintNote(name, whyNot);
        return false;
    }
    WarmPageCache(file.path);
    const double cached = CachedFraction(file.path);
    // Below 99 % only a note is printed; the file is still returned for timing.
    if (cached < 0.99)
        PrintNote(name, "only " + FormatValue(cached * 100) + " % of the file is in the page cache");
    return true;
}

}  // namespace Bench

/*
 * Reads the rest of a file into one buffer after asking the kernel for huge pages over that
 * buffer. AdviseHugePages trims the block to whole 2 MiB pages and passes only those to madvise.
 */
#include "util/LargeMemory.h"

#include <QFile>

#include <sys/mman.h>

#include <cstdint>

namespace vindera {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

} // namespace

void AdviseHugePages(void* block, std::size_t bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    // Rounds the start up and the end down to 2 MiB: a 4 MiB block at 0x201000 gives 0x400000 to
    // 0x600000, which is one huge page.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

bool ReadRestOfFile(QFile& file, QByteArray& bytes) {
    const qint64 size = std::max<qint64>(0, file.size() - file.pos());
    bytes = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
    AdviseHugePages(bytes.data(), static_cast<std::size_t>(size));
    const qint64 got = file.read(bytes.data(), size);
    if (got < 0)
        return false;
    bytes.truncate(static_cast<qsizetype>(got));
    bytes += file.readAll(); // a file that grew meanwhile
    return file.error() == QFileDevice::NoError;
}

} // namespace vindera
